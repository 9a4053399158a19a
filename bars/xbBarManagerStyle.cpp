// The manager's look: its effective style and painter family, the metrics it caches from the painter, the
// Flat brushes, the bar font, the redraw lock and the refreshes after image-list changes.
#include "bars/xbBarDraw.h"
#include "bars/xbBarItem.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarPopupMenu.h"
#include "bars/xbBarShadow.h"
#include "bars/xbBarToolbar.h"
#include "bars/xbBars.h"
#include "bars/xbDockControl.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"
#include "bars/xbBarUtils.h"
#include "lookandfeel/lkLookAndFeels.h"
#include "lookandfeel/xbOffice11.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/Fonts.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/MulDiv.h"
#include "platform/win/user/Metrics.h"

namespace bars {

// Resolves the bar style to paint with and keeps everything derived from it current: the painter
// class, the grip, separator, button and arrow metrics it reports, the Flat and themed brushes,
// the bar font, the redraw lock and item glyphs. ReapplyStyle drives the style path. It refreshes
// the theme flag, picks the painter, caches its metrics, rebuilds the themed brush and makes each
// open toolbar window take the new look. RefreshGDIObjects rebuilds the brushes and repaints docks
// and bars. Image-list notifications refresh only the items that use the changed list, and they do
// so inside the redraw lock.
TxbBarManagerStyle TxbBarManager::GetEffectiveStyle() const {
    if (FStyle != bmsUseLookAndFeel)
        return FStyle;
    // A native look-and-feel gives bmsXP only while themes are active. FThemeActive is refreshed
    // in ReapplyStyle. Without an active theme the kind mapping below decides.
    if (FLookAndFeel->GetNativeStyle() && FThemeActive)
        return bmsXP;
    // The kinds do not map by name: lfFlat gives bmsEnhanced and lfUltraFlat gives bmsFlat.
    switch (FLookAndFeel->GetKind()) {
    case lookandfeel::lfFlat: return bmsEnhanced;
    case lookandfeel::lfStandard: return bmsStandard;
    case lookandfeel::lfUltraFlat: return bmsFlat;
    case lookandfeel::lfOffice11: return bmsOffice11;
    }
    // Any kind not listed above falls back to the standard style.
    return bmsStandard;
}

TxbBarItemControlPainterClass TxbBarManager::GetPainterClass() {
    // The look-and-feel object does not exist yet while the constructor takes its first painter: the
    // stored style decides then.
    const TxbBarManagerStyle style = FLookAndFeel ? GetEffectiveStyle() : FStyle;
    switch (style) {
    case bmsFlat: return FlatPainter();
    // A stored bmsXP with no active theme paints with the Enhanced painter, so the style degrades
    // when theming is off.
    case bmsXP: return FThemeActive ? XPPainter() : EnhancedPainter();
    case bmsEnhanced: return EnhancedPainter();
    case bmsOffice11: return Office11Painter();
    default: return StandardPainter();
    }
}

void TxbBarManager::ReapplyStyle() {
    // The previous flag is saved and restored rather than cleared, so a nested call leaves the
    // outer call's flag in place.
    const bool was = FStyleChanging;
    FStyleChanging = true;
    // Must come before GetPainterClass, which reads FThemeActive both to resolve the effective
    // style and to choose between the XP and Enhanced painters.
    FThemeActive = lookandfeel::AreThemesAvailable(lookandfeel::XPBarStyleElements);
    FPainterClass = GetPainterClass();
    FGripIndent = FPainterClass->GetGripIndent();
    FGripSize = FPainterClass->GetGripSize();
    FMenuSeparatorIndent = FPainterClass->GetMenuSeparatorIndent();
    // Depends on FPainterClass being set just above; UpdateSizeMetrics returns without doing
    // anything while it is null.
    UpdateSizeMetrics();
    // Released and recreated because FThemeActive may have changed. With theming off, the brush is
    // left null.
    ReleaseThemeBrush();
    CreateThemeBrush();
    // Every open toolbar window takes the new look.
    if (FBars && !IsDestroying())
        for (int32_t i = 0; i < FBars->GetCount(); ++i)
            if (TxbBarControl* window = FBars->GetItem(i)->GetControl())
                window->RefreshLook();
    NotifyCustomizingForm(GetCustomizingFormSeam().RefreshStyle);
    FStyleChanging = was;
}

void TxbBarManager::UpdateSizeMetrics() {
    if (!FPainterClass)
        return;
    // Example: large icons with no large image list give 32. A large list 24 pixels wide gives 24,
    // and the button width is then 24 plus the painter's width indent.
    FImageSize = 16;
    if (FLargeIcons)
        FImageSize = UsesLargeImages() ? FLargeImages->GetWidth() : 32;
    FButtonWidth = FImageSize + FPainterClass->GetButtonWidthIndent();
    FButtonHeight = FImageSize + FPainterClass->GetButtonHeightIndent();
    // The painter computes the arrow width from a snapshot of the manager's current brushes and
    // flags.
    FArrowWidth = FPainterClass->GetButtonArrowWidth(MakePaintManager());
}

// Builds a value snapshot for painters. BarBitmap is null when no backgrounds object exists.
TxbPaintManager TxbBarManager::MakePaintManager() const {
    TxbPaintManager m;
    m.FlatFaceBrush = GetFlatFaceBrush();
    m.FlatCheckedBrush = GetFlatCheckedBrush();
    m.FlatPressedBrush = GetFlatPressedBrush();
    m.FlatSelectedBrush = GetFlatSelectedBrush();
    m.FlatBorderBrush = GetFlatBorderBrush();
    m.ThemedBarBrush = GetThemedBarBrush();
    m.BarBitmap = GetBackgrounds() ? GetBackgrounds()->GetBar() : nullptr;
    m.ButtonArrowWidth = GetButtonArrowWidth();
    m.LargeButtonArrowWidth = GetLargeButtonArrowWidth();
    m.LargeIcons = GetLargeIcons();
    m.ThemeActive = GetThemeActive();
    m.FormActive = GetFormActive();
    return m;
}

// ---- Brushes ------------------------------------------------------------------------------------------------

namespace {

// Converts the system colour to RGB, applies map to each channel and narrows each result to a
// byte. The capture-less lambdas below convert to this function pointer.
vcl::TColor MapChannels(vcl::TColor systemColor, int32_t (*map)(int32_t)) {
    const win::COLORREF c = win::COLORREF(vcl::ColorToRGB(systemColor));
    return vcl::TColor(win::RGB(uint8_t(map(win::GetRValue(c))), uint8_t(map(win::GetGValue(c))),
                                uint8_t(map(win::GetBValue(c)))));
}

win::HBRUSH SolidBrush(vcl::TColor color) { return win::CreateSolidBrush(win::COLORREF(color)); }

// Resetting the handle to null makes a second release harmless and lets callers test for a live
// brush.
void FreeBrush(win::HBRUSH& brush) {
    if (brush)
        win::DeleteObject(brush);
    brush = nullptr;
}

} // namespace

vcl::TColor TxbBarManager::FlatBorderColor() {
    // Darkens each channel to 80%. Example: 128 becomes MulDiv(128, 8, 10) = 102.
    return GetRealColor(MapChannels(vcl::clBtnShadow, [](int32_t c) { return win::MulDiv(c, 8, 10); }));
}

vcl::TColor TxbBarManager::FlatFaceColor() {
    // Moves each channel 16% of the way toward white. Example: 192 becomes 192 + MulDiv(63, 16,
    // 100) = 202.
    return GetRealColor(MapChannels(vcl::clBtnFace, [](int32_t c) { return c + win::MulDiv(255 - c, 16, 100); }));
}

vcl::TColor TxbBarManager::FlatCheckedColor() { return GetRealColor(lookandfeel::GetBlendedSystemColor(11, 9, 73)); }

vcl::TColor TxbBarManager::FlatPressedColor() { return GetRealColor(lookandfeel::GetBlendedSystemColor(14, 44, 40)); }

vcl::TColor TxbBarManager::FlatSelectedColor() {
    return GetRealColor(lookandfeel::GetBlendedSystemColor(-2, 30, 72));
}

// Overwrites the handles without freeing them, so ReleaseBrushes must run first, as
// RefreshGDIObjects does.
void TxbBarManager::CreateBrushes() {
    FFlatBorderBrush = SolidBrush(FlatBorderColor());
    FFlatFaceBrush = SolidBrush(FlatFaceColor());
    FFlatCheckedBrush = SolidBrush(FlatCheckedColor());
    FFlatPressedBrush = SolidBrush(FlatPressedColor());
    // The selected colour is kept as a colour as well as a brush.
    FFlatSelectedColor = FlatSelectedColor();
    FFlatSelectedBrush = SolidBrush(FFlatSelectedColor);
}

void TxbBarManager::ReleaseBrushes() {
    FreeBrush(FFlatBorderBrush);
    FreeBrush(FFlatFaceBrush);
    FreeBrush(FFlatCheckedBrush);
    FreeBrush(FFlatPressedBrush);
    FreeBrush(FFlatSelectedBrush);
}

void TxbBarManager::CreateThemeBrush() {
    // The themed toolbar's fill colour, while the toolbar visual style is in force.
    if (FThemeActive)
        FThemedBarBrush = win::CreateSolidBrush(GetThemedToolbarFillColor());
}

void TxbBarManager::ReleaseThemeBrush() { FreeBrush(FThemedBarBrush); }

void TxbBarManager::RefreshGDIObjects() {
    ReleaseBrushes();
    CreateBrushes();
    ReleaseThemeBrush();
    CreateThemeBrush();
    // Runs before the docks and bars are refreshed, so the invalidated windows repaint with the
    // updated colours.
    lookandfeel::UpdateOffice11Colors();
    RefreshDocksAndBars();
}

void TxbBarManager::RefreshDocksAndBars() {
    if (IsDestroying())
        return;
    // Iterates over a copy of the list, so docks that register or unregister during Changed or
    // Invalidate do not disturb the loop.
    for (TxbDockControl* dock : std::vector<TxbDockControl*>(FDockControls)) {
        dock->Changed();
        dock->ClearBackgroundCache();
        // Windows without a handle have nothing to invalidate; they paint fresh once created.
        if (dock->HandleAllocated())
            dock->Invalidate();
    }
    // Each open toolbar takes its frame, layout and shadow again in the new colours.
    for (int32_t i = 0; FBars && i < FBars->GetCount(); ++i) {
        TxbBarControl* window = FBars->GetItem(i)->GetControl();
        if (!window || !window->HandleAllocated())
            continue;
        // UpdateFrame may destroy the window, so the watch is checked before the shadow is
        // touched.
        const vcl::TAliveWatch alive = window->AliveWatch();
        window->UpdateFrame();
        if (alive.Alive() && window->GetShadow())
            window->GetShadow()->RebuildParts();
    }
}

// ---- Fonts --------------------------------------------------------------------------------------------------

void TxbBarManager::FontChanged(vcl::TObject*) {
    // A font change made by anyone other than TakeSystemFont stops the manager from following the
    // system menu font.
    if (!FTakingSystemFont)
        FUseSystemFont = false;
    if (FScaled) {
        win::NONCLIENTMETRICS metrics;
        if (win::SystemParametersInfo(win::SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
            // OnChange is detached during SetHeight so that setting the height does not re-enter
            // FontChanged, then it is restored.
            auto callback = std::move(FFont->OnChange);
            FFont->OnChange = nullptr;
            FFont->SetHeight(metrics.lfMenuFont.lfHeight);
            FFont->OnChange = std::move(callback);
        }
    }
    CreateBarFontHandle(FFont.get(), FFontHandle, FScaled);
    // Bars and popup menus without a font of their own follow.
    if (FBars)
        for (int32_t i = 0; i < FBars->GetCount(); ++i)
            FBars->GetItem(i)->ManagerFontChanged();
    // Iterates over a copy of the popup list, since a popup's font change may alter the list.
    for (TxbBarPopupMenu* popup : std::vector<TxbBarPopupMenu*>(FPopupMenus))
        popup->ManagerFontChanged();
}

void TxbBarManager::TakeSystemFont() {
    win::NONCLIENTMETRICS metrics;
    // If the system metrics cannot be read, the current font stays as it is.
    if (!win::SystemParametersInfo(win::SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        return;
    // Following the system font replaces the whole font with the menu font. A scaled custom font
    // takes only the menu font's height.
    if (FUseSystemFont) {
        const bool was = FTakingSystemFont;
        // The flag lets FontChanged tell this change apart from a user change, so FUseSystemFont
        // survives.
        FTakingSystemFont = true;
        FFont->SetHandle(win::CreateFontIndirectA(&metrics.lfMenuFont));
        FTakingSystemFont = was;
    } else if (FScaled) {
        FFont->SetHeight(metrics.lfMenuFont.lfHeight);
    }
}

// ---- Redraw lock and image-list refreshes -------------------------------------------------------------------

void TxbBarManager::SetRedrawLocked(bool value) {
    // Setting the same value again sends nothing.
    if (!vcl::SetIfChanged(FRedrawLocked, value))
        return;
    for (TxbDockControl* dock : std::vector<TxbDockControl*>(FDockControls))
        if (dock->GetVisible() && dock->HandleAllocated())
            win::SendMessage(dock->GetHandle(), win::WM_SETREDRAW, value ? 0 : 1, 0);
    if (FBars)
        for (int32_t i = 0; i < FBars->GetCount(); ++i)
            FBars->GetItem(i)->SetRedrawLocked(value);
    // Locking ends here. An unlock during destruction skips the relayout and repaint.
    if (value || IsDestroying())
        return;
    // Released: the docks lay themselves out again and repaint their frames.
    for (TxbDockControl* dock : std::vector<TxbDockControl*>(FDockControls))
        if (dock->GetVisible()) {
            dock->UpdateLayout();
            if (dock->HandleAllocated()) {
                // RDW_FRAME also repaints the non-client frame, which the unlocked period may have
                // left stale.
                win::RedrawWindow(dock->GetHandle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_FRAME);
            }
        }
}

void TxbBarManager::RefreshItemsUnderLock(const std::function<void(TxbBarItem*)>& refresh) {
    // Refreshes are skipped while loading or destroying, when items may not be complete.
    if (IsLoading() || IsDestroying())
        return;
    // The earlier lock state is restored rather than plain false, so a call made while already
    // locked leaves the lock on.
    const bool was = FRedrawLocked;
    SetRedrawLocked(true);
    // Unlocking sends WM_SETREDRAW and redraws, which may throw: it runs as the closing step.
    vcl::TryFinally(
        [&] {
            // Iterates over a copy of FItems, so a refresh that adds or removes items does not
            // disturb the loop.
            for (TxbBarItem* item : std::vector<TxbBarItem*>(FItems))
                refresh(item);
        },
        [&] { SetRedrawLocked(was); });
}

void TxbBarManager::ImageListChanged(vcl::TChangeLink* link) {
    // The normal and disabled lists both affect only items with an image index of 0 or more.
    if (link == FImagesLink.get() || link == FDisabledImagesLink.get()) {
        RefreshItemsUnderLock([](TxbBarItem* item) {
            if (item->GetImageIndex() >= 0)
                item->GlyphChanged();
        });
    } else if (link == FLargeImagesLink.get() || link == FDisabledLargeImagesLink.get()) {
        RefreshItemsUnderLock([](TxbBarItem* item) {
            // Large lists refresh only the items that draw from them.
            if (item->UsesLargeImages())
                item->GlyphChanged();
        });
    } else if (link == FHotImagesLink.get()) {
        RefreshItemsUnderLock([](TxbBarItem* item) {
            if (item->UsesHotImages())
                item->GlyphChanged();
        });
    }
}

} // namespace bars
