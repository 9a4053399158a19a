// The control set's classes for layout files: class names, enumeration names and property tables with the
// defaults (a fresh object's values) and storage rules of each class.
#include "controls/FcRegister.h"
#include "controls/FcButton.h"
#include "controls/FcComboBox.h"
#include "controls/FcCommon.h"
#include "controls/FcFrameController.h"
#include "controls/FcLabel.h"
#include "controls/FcListView.h"
#include "controls/FcPageControl.h"
#include "controls/FcPanel.h"
#include "controls/FcRadioCheck.h"
#include "controls/FcTables.h"
#include "controls/FcTabs.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/TypInfo.h"

namespace controls {

void RegisterEditTables(); // FcEditTables.cpp

namespace {

// Registers the name lists of the enumerations used across the control set. RegisterControlClasses
// calls this right after the vcl classes and before any class table. The panel-only enumerations
// are registered in RegisterPanels instead.
void RegisterEnumerations() {
    // Each list is tied to its type by the template argument, so one prefix can serve several
    // enumerations. "ts" starts the names of TTextStyle, TFcTabSequence and TFcTabStyle, yet no
    // name appears in two of those lists.
    vcl::RegisterEnumNames<TFrameStyleEx>({"fsNone", "fsFlat", "fsGroove", "fsBump", "fsLowered", "fsButtonDown",
                                           "fsRaised", "fsButtonUp", "fsStatus", "fsPopup", "fsFlatBold",
                                           "fsFlatRounded"});
    vcl::RegisterEnumNames<TSide>({"sdLeft", "sdTop", "sdRight", "sdBottom"});
    vcl::RegisterEnumNames<TFramingPreference>({"fpCustomFraming", "fpXPThemes"});
    vcl::RegisterEnumNames<TTextStyle>({"tsNormal", "tsRaised", "tsRecessed", "tsShadow"});
    // TAlignmentVertical and TFcVerticalAlignment, registered below, list the same three positions
    // under different prefixes ("av" here, "va" there), so a name from one list is not a name of
    // the other.
    vcl::RegisterEnumNames<TAlignmentVertical>({"avTop", "avCenter", "avBottom"});
    vcl::RegisterEnumNames<TOrientation>({"orHorizontal", "orVertical"});
    vcl::RegisterEnumNames<TFcHotTrackColorType>({"htctComplement", "htctActual"});
    vcl::RegisterEnumNames<TFcAboutInfo>({"fcAbout"});
    vcl::RegisterEnumNames<TFcPathType>({"ptIniFile", "ptRegistry"});
    vcl::RegisterEnumNames<TFcRegKey>({"hkeyClassesRoot", "hkeyCurrentUser", "hkeyLocalMachine", "hkeyUsers",
                                       "hkeyPerformanceData", "hkeyCurrentConfig", "hkeyDynData"});
    vcl::RegisterEnumNames<TFcRegAccessKey>({"keyQueryValue", "keySetValue", "keyCreateSubKey",
                                             "keyEnumerateSubKeys", "keyNotify", "keyCreateLink", "keyRead",
                                             "keyWrite", "keyExecute", "keyAllAccess"});
    vcl::RegisterEnumNames<TFcHotTrackStyle>({"htsTab", "htsText"});
    vcl::RegisterEnumNames<TFcHorizontalAlignment>({"haLeft", "haCenter", "haRight"});
    vcl::RegisterEnumNames<TFcVerticalAlignment>({"vaTop", "vaCenter", "vaBottom"});
    vcl::RegisterEnumNames<TFcImagePosition>({"ipLeft", "ipTop", "ipRight", "ipBottom", "ipBack", "ipStretch"});
    vcl::RegisterEnumNames<TFcTabOrientation>({"toTop", "toLeft", "toBottom", "toRight"});
    vcl::RegisterEnumNames<TFcTabSequence>({"tsStandard", "tsReverse"});
    vcl::RegisterEnumNames<TFcLVHeaderSortDisplayMode>(
        {"hsdmNone", "hsdmLeftAlign", "hsdmRightOfText", "hsdmRightAlign"});
    vcl::RegisterEnumNames<TFcTabStyle>({"tsSingleSlant", "tsDoubleSlant", "tsCutCorner", "tsRoundCorners"});
}

// TFcFrameController's table derives from vcl::TComponent, so it is a component rather than a
// windowed control. RegisterRegIniFile runs just before this in RegisterControlClasses.
void RegisterFrameController() {
    // Every class registered in this file passes its own C++ type name as the class name.
    vcl::RegisterClass<TFcFrameController>("TFcFrameController");
    using C = TFcFrameController;
    // Looked up once per function. It is passed as the last argument of the colour-valued rows
    // only; rows such as FlatButtons or FrameSides get no identifier map.
    const vcl::TIdentMap* colors = vcl::ColorIdents();
    // DefineClassProperties takes the class and its base. Each Property row gives the published
    // name, getter and setter, and a Stored call attaches a storage rule to the row just before
    // it. Here About and Color carry rules; the other rows carry none of their own.
    vcl::DefineClassProperties<C, vcl::TComponent>()
        .Property("About", &C::GetAbout, &C::SetAbout)
        .Stored(&TablesNever<C>)
        .Property("Color", &C::GetColor, &C::SetColor, colors)
        .Stored(&C::IsColorStored)
        .Property("DisabledColor", &C::GetDisabledColor, &C::SetDisabledColor, colors)
        .Property("FlatButtonColor", &C::GetFlatButtonColor, &C::SetFlatButtonColor, colors)
        .Property("FlatButtons", &C::GetFlatButtons, &C::SetFlatButtons)
        .Property("FocusColor", &C::GetFocusColor, &C::SetFocusColor, colors)
        .Property("FrameColor", &C::GetFrameColor, &C::SetFrameColor, colors)
        .Property("FrameHotColor", &C::GetFrameHotColor, &C::SetFrameHotColor, colors)
        .Property("FrameHotStyle", &C::GetFrameHotStyle, &C::SetFrameHotStyle)
        .Property("FrameHotTrack", &C::GetFrameHotTrack, &C::SetFrameHotTrack)
        .Property("FrameSides", &C::GetFrameSides, &C::SetFrameSides)
        .Property("FrameStyle", &C::GetFrameStyle, &C::SetFrameStyle)
        .Property("FrameVisible", &C::GetFrameVisible, &C::SetFrameVisible)
        .Property("FramingPreference", &C::GetFramingPreference, &C::SetFramingPreference)
        .Property("ParentColor", &C::GetParentColor, &C::SetParentColor)
        .Property("RegIniFile", &C::GetRegIniFile, &C::SetRegIniFile);
}

// TFcRegIniFile also derives from vcl::TComponent. Its four data rows carry no storage rule, so
// About is the only row with one.
void RegisterRegIniFile() {
    vcl::RegisterClass<TFcRegIniFile>("TFcRegIniFile");
    using C = TFcRegIniFile;
    vcl::DefineClassProperties<C, vcl::TComponent>()
        .Property("About", &C::GetAbout, &C::SetAbout)
        .Stored(&TablesNever<C>)
        .Property("Path", &C::GetPath, &C::SetPath)
        .Property("PathType", &C::GetPathType, &C::SetPathType)
        .Property("RegKey", &C::GetRegKey, &C::SetRegKey)
        .Property("RegAccess", &C::GetRegAccess, &C::SetRegAccess);
}

// TFcButton's table derives from vcl::TWinControl. RegisterControlClasses defines it before
// RegisterBitBtn, whose table names TFcButton as its base.
void RegisterButton() {
    vcl::RegisterClass<TFcButton>("TFcButton");
    using C = TFcButton;
    const vcl::TIdentMap* colors = vcl::ColorIdents();
    // The event rows cast the member pointer to vcl::TNotifyEvent C::*. If the field is declared
    // in a base class, &C::OnMouseEnter has that base as its class type, and the cast turns it
    // into a pointer into C to match the table's class.
    vcl::DefineClassProperties<C, vcl::TWinControl>()
        .Property("About", &C::GetAbout, &C::SetAbout)
        .Stored(&TablesNever<C>)
        .Property("Alignment", &C::GetAlignment, &C::SetAlignment)
        .Property("AlignmentVertical", &C::GetAlignmentVertical, &C::SetAlignmentVertical)
        .Property("AllowAllUp", &C::GetAllowAllUp, &C::SetAllowAllUp)
        .Property("Cancel", &C::GetCancel, &C::SetCancel)
        .Property("Caption", &C::GetCaption, &C::SetCaption)
        .Property("Default", &C::GetDefault, &C::SetDefault)
        .Property("Down", &C::GetDown, &C::SetDown)
        .Property("DropDownOnEnter", &C::GetDropDownOnEnter, &C::SetDropDownOnEnter)
        .Property("GroupIndex", &C::GetGroupIndex, &C::SetGroupIndex)
        .Property("HighlightColor", &C::GetHighlightColor, &C::SetHighlightColor, colors)
        .Property("HotTrack", &C::GetHotTrack, &C::SetHotTrack)
        .Property("HotTrackColor", &C::GetHotTrackColor, &C::SetHotTrackColor, colors)
        .Property("HotTrackColorType", &C::GetHotTrackColorType, &C::SetHotTrackColorType)
        .Property("LightTextStyle", &C::GetLightTextStyle, &C::SetLightTextStyle)
        .Property("ModalResult", &C::GetModalResult, &C::SetModalResult)
        .Property("ShowDownPattern", &C::GetShowDownPattern, &C::SetShowDownPattern)
        .Property("ShowFocusRect", &C::GetShowFocusRect, &C::SetShowFocusRect)
        .Property("TextHighlightColor", &C::GetTextHighlightColor, &C::SetTextHighlightColor, colors)
        .Property("TextShadowColor", &C::GetTextShadowColor, &C::SetTextShadowColor, colors)
        .Property("TextShadowDepth", &C::GetTextShadowDepth, &C::SetTextShadowDepth)
        .Property("TextStyle", &C::GetTextStyle, &C::SetTextStyle)
        .Property("ThemeAware", &C::GetThemeAware, &C::SetThemeAware)
        .Event("OnMouseEnter", static_cast<vcl::TNotifyEvent C::*>(&C::OnMouseEnter))
        .Event("OnMouseLeave", static_cast<vcl::TNotifyEvent C::*>(&C::OnMouseLeave));
}

// TFcBitBtn extends TFcButton's table and repeats Cancel, Caption, Default and ModalResult, each
// now with a storage rule. Cancel, Default, ModalResult, Glyph and NumGlyphs are written only when
// IsCustomKind holds; Caption only when IsCaptionStored holds.
void RegisterBitBtn() {
    vcl::RegisterClass<TFcBitBtn>("TFcBitBtn");
    using C = TFcBitBtn;
    vcl::DefineClassProperties<C, TFcButton>()
        .Property("Cancel", &C::GetCancel, &C::SetCancel)
        .Stored(&C::IsCustomKind)
        .Property("Caption", &C::GetCaption, &C::SetCaption)
        .Stored(&C::IsCaptionStored)
        .Property("Default", &C::GetDefault, &C::SetDefault)
        .Stored(&C::IsCustomKind)
        .Property("ModalResult", &C::GetModalResult, &C::SetModalResult)
        .Stored(&C::IsCustomKind)
        .Property("DisabledIndex", &C::GetDisabledIndex, &C::SetDisabledIndex)
        .Property("Glyph", &C::GetGlyph, &C::SetGlyph)
        .Stored(&C::IsCustomKind)
        .Property("ImageIndex", &C::GetImageIndex, &C::SetImageIndex)
        .Property("Images", &C::GetImages, &C::SetImages)
        .Property("Kind", &C::GetKind, &C::SetKind)
        .Property("Layout", &C::GetLayout, &C::SetLayout)
        .Property("Margin", &C::GetMargin, &C::SetMargin)
        .Property("NumGlyphs", &C::GetNumGlyphs, &C::SetNumGlyphs)
        .Stored(&C::IsCustomKind)
        .Property("Spacing", &C::GetSpacing, &C::SetSpacing);
}

// Shared by TFcRadioButton and TFcCheckBox, so both publish these rows. The parameter's type means
// any table passed here derives from vcl::TWinControl. The caller creates the table and may chain
// more rows onto it afterwards, as RegisterRadioCheck does for the check box.
template <class C> void DefineGlyphButtonProperties(vcl::TClassProperties<C, vcl::TWinControl>& t) {
    const vcl::TIdentMap* colors = vcl::ColorIdents();
    // Checked is stored only when C::IsCheckedStored holds, but the check box declares Checked
    // again afterwards.
    t.Property("About", &C::GetAbout, &C::SetAbout)
        .Stored(&TablesNever<C>)
        .Property("Alignment", &C::GetAlignment, &C::SetAlignment)
        .Property("AlignmentVertical", &C::GetAlignmentVertical, &C::SetAlignmentVertical)
        .Property("Caption", &C::GetCaption, &C::SetCaption)
        .Property("Checked", &C::GetChecked, &C::SetChecked)
        .Stored(&C::IsCheckedStored)
        .Property("CustomGlyphs", &C::GetCustomGlyphs, &C::SetCustomGlyphs)
        .Property("DisabledColor", &C::GetDisabledColor, &C::SetDisabledColor, colors)
        .Property("FrameColor", &C::GetFrameColor, &C::SetFrameColor, colors)
        .Property("FrameController", &C::GetFrameController, &C::SetFrameController)
        .Property("HighlightColor", &C::GetHighlightColor, &C::SetHighlightColor, colors)
        .Property("HotTrack", &C::GetHotTrack, &C::SetHotTrack)
        .Property("HotTrackColor", &C::GetHotTrackColor, &C::SetHotTrackColor, colors)
        .Property("HotTrackColorType", &C::GetHotTrackColorType, &C::SetHotTrackColorType)
        .Property("LightTextStyle", &C::GetLightTextStyle, &C::SetLightTextStyle)
        .Property("TabOnEnter", &C::GetTabOnEnter, &C::SetTabOnEnter)
        .Property("TextHighlightColor", &C::GetTextHighlightColor, &C::SetTextHighlightColor, colors)
        .Property("TextShadowColor", &C::GetTextShadowColor, &C::SetTextShadowColor, colors)
        .Property("TextShadowDepth", &C::GetTextShadowDepth, &C::SetTextShadowDepth)
        .Property("TextStyle", &C::GetTextStyle, &C::SetTextStyle)
        .Property("ThemeAware", &C::GetThemeAware, &C::SetThemeAware)
        .Property("Transparent", &C::GetTransparent, &C::SetTransparent)
        .Property("TransparentColor", &C::GetTransparentColor, &C::SetTransparentColor, colors)
        .Property("UseCustomGlyphs", &C::GetUseCustomGlyphs, &C::SetUseCustomGlyphs)
        .Property("WinMaskColor", &C::GetWinMaskColor, &C::SetWinMaskColor, colors)
        .Event("OnMouseEnter", static_cast<vcl::TNotifyEvent C::*>(&C::OnMouseEnter))
        .Event("OnMouseLeave", static_cast<vcl::TNotifyEvent C::*>(&C::OnMouseLeave));
}

// Each class is registered by name before its table is filled. The radio button's table lives in
// its own block so the check box can reuse the name t.
void RegisterRadioCheck() {
    vcl::RegisterClass<TFcRadioButton>("TFcRadioButton");
    {
        vcl::TClassProperties<TFcRadioButton, vcl::TWinControl> t;
        DefineGlyphButtonProperties(t);
    }
    vcl::RegisterClass<TFcCheckBox>("TFcCheckBox");
    using C = TFcCheckBox;
    vcl::TClassProperties<C, vcl::TWinControl> t;
    DefineGlyphButtonProperties(t);
    // The check box adds AllowGrayed and State. It then declares Checked a second time, now paired
    // with TablesNever in place of the IsCheckedStored rule from the shared rows.
    t.Property("AllowGrayed", &C::GetAllowGrayed, &C::SetAllowGrayed)
        .Property("State", &C::GetState, &C::SetState)
        .Property("Checked", &C::GetChecked, &C::SetChecked)
        .Stored(&TablesNever<C>);
}

// Shared by TFcPanel and TFcGroupBox, whose tables derive from vcl::TCustomPanel. Besides the
// border and colour rows, it publishes the docking rows DockSite and ShowDockClientCaptions and
// three events, including OnPaint.
template <class C> void DefinePanelProperties(vcl::TClassProperties<C, vcl::TCustomPanel>& t) {
    const vcl::TIdentMap* colors = vcl::ColorIdents();
    t.Property("About", &C::GetAbout, &C::SetAbout)
        .Stored(&TablesNever<C>)
        .Property("BorderColor", &C::GetBorderColor, &C::SetBorderColor, colors)
        .Property("BorderInner", &C::GetBorderInner, &C::SetBorderInner)
        .Property("BorderOuter", &C::GetBorderOuter, &C::SetBorderOuter)
        .Property("BorderSides", &C::GetBorderSides, &C::SetBorderSides)
        .Property("FlatColor", &C::GetFlatColor, &C::SetFlatColor, colors)
        .Property("FlatColorAdjustment", &C::GetFlatColorAdjustment, &C::SetFlatColorAdjustment)
        .Property("FrameController", &C::GetFrameController, &C::SetFrameController)
        .Property("Transparent", &C::GetTransparent, &C::SetTransparent)
        .Property("DockSite", &C::GetDockSite, &C::SetDockSite)
        .Property("ShowDockClientCaptions", &C::GetShowDockClientCaptions, &C::SetShowDockClientCaptions)
        .Event("OnMouseEnter", static_cast<vcl::TNotifyEvent C::*>(&C::OnMouseEnter))
        .Event("OnMouseLeave", static_cast<vcl::TNotifyEvent C::*>(&C::OnMouseLeave))
        .Event("OnPaint", static_cast<vcl::TNotifyEvent C::*>(&C::OnPaint));
}

// The grid-style and group-box-style enumerations are registered here rather than in
// RegisterEnumerations, ahead of the two panel classes. Both lists start with "gs" but share no
// name.
void RegisterPanels() {
    vcl::RegisterEnumNames<TFcGridStyle>({"gsDots", "gsDottedLines", "gsSolidLines"});
    vcl::RegisterEnumNames<TFcGroupBoxStyle>({"gsStandard", "gsCustom", "gsTopLine", "gsFlat"});
    // Obtained once and shared by both class blocks below.
    const vcl::TIdentMap* colors = vcl::ColorIdents();
    vcl::RegisterClass<TFcPanel>("TFcPanel");
    {
        using C = TFcPanel;
        vcl::TClassProperties<C, vcl::TCustomPanel> t;
        DefinePanelProperties(t);
        // Only TFcPanel publishes the grid rows, the border highlight and shadow colours, and
        // UseDockManager. The group box adds only GroupStyle and ThemeAware to the shared rows.
        t.Property("AlignmentVertical", &C::GetAlignmentVertical, &C::SetAlignmentVertical)
            .Property("BorderHighlight", &C::GetBorderHighlight, &C::SetBorderHighlight, colors)
            .Property("BorderShadow", &C::GetBorderShadow, &C::SetBorderShadow, colors)
            .Property("GridColor", &C::GetGridColor, &C::SetGridColor, colors)
            .Property("GridStyle", &C::GetGridStyle, &C::SetGridStyle)
            .Property("GridXSize", &C::GetGridXSize, &C::SetGridXSize)
            .Property("GridYSize", &C::GetGridYSize, &C::SetGridYSize)
            .Property("ShowGrid", &C::GetShowGrid, &C::SetShowGrid)
            .Property("UseDockManager", &C::GetUseDockManager, &C::SetUseDockManager);
    }
    vcl::RegisterClass<TFcGroupBox>("TFcGroupBox");
    using C = TFcGroupBox;
    vcl::TClassProperties<C, vcl::TCustomPanel> t;
    DefinePanelProperties(t);
    t.Property("GroupStyle", &C::GetGroupStyle, &C::SetGroupStyle)
        .Property("ThemeAware", &C::GetThemeAware, &C::SetThemeAware);
}

// Defines the tables for the two colour sets first, then the common tab control table, and finally
// TFcTabControl's own rows. Of these four classes only TFcTabControl is registered by name;
// TFcTabColors, TFcTextColors and TFcCustomTabControl get tables only.
void RegisterTabControl() {
    const vcl::TIdentMap* colors = vcl::ColorIdents();
    {
        using C = TFcTabColors;
        // TFcTabColors derives from vcl::TPersistent and is reached through the TabColors row
        // below, which has a getter and no setter. Its three colours are the rows of this table.
        vcl::DefineClassProperties<C, vcl::TPersistent>()
            .Property("HighlightBar", &C::GetHighlightBar, &C::SetHighlightBar, colors)
            .Property("Shadow", &C::GetShadow, &C::SetShadow, colors)
            .Property("Unselected", &C::GetUnselected, &C::SetUnselected, colors);
    }
    {
        using C = TFcTextColors;
        // TFcTextColors likewise backs the getter-only TextColors row.
        vcl::DefineClassProperties<C, vcl::TPersistent>()
            .Property("DisabledHighlight", &C::GetDisabledHighlight, &C::SetDisabledHighlight, colors)
            .Property("DisabledShadow", &C::GetDisabledShadow, &C::SetDisabledShadow, colors)
            .Property("Selected", &C::GetSelected, &C::SetSelected, colors)
            .Property("Unselected", &C::GetUnselected, &C::SetUnselected, colors);
    }
    vcl::RegisterClass<TFcTabControl>("TFcTabControl");
    // What every tab control publishes; the tab control adds its tab names, the page control its pages.
    using C = TFcCustomTabControl;
    // The base is vcl::TWinControl. Each event row casts to its own handler type: plain
    // vcl::TNotifyEvent for OnChange and OnTabClick, and tab-specific types for OnChanging,
    // OnClose and the painting events.
    vcl::DefineClassProperties<C, vcl::TWinControl>()
        .Property("About", &C::GetAbout, &C::SetAbout)
        .Stored(&TablesNever<C>)
        .Property("AlignTabs", &C::GetAlignTabs, &C::SetAlignTabs)
        .Property("AllowTabDragging", &C::GetAllowTabDragging, &C::SetAllowTabDragging)
        .Property("BackgroundColor", &C::GetBackgroundColor, &C::SetBackgroundColor, colors)
        .Property("BoldCurrentTab", &C::GetBoldCurrentTab, &C::SetBoldCurrentTab)
        .Property("CutCornerSize", &C::GetCutCornerSize, &C::SetCutCornerSize)
        .Property("FlatColor", &C::GetFlatColor, &C::SetFlatColor, colors)
        .Property("FlatColorAdjustment", &C::GetFlatColorAdjustment, &C::SetFlatColorAdjustment)
        .Property("HotTrack", &C::GetHotTrack, &C::SetHotTrack)
        .Property("HotTrackColor", &C::GetHotTrackColor, &C::SetHotTrackColor, colors)
        .Property("HotTrackColorType", &C::GetHotTrackColorType, &C::SetHotTrackColorType)
        .Property("HotTrackStyle", &C::GetHotTrackStyle, &C::SetHotTrackStyle)
        .Property("ImageAlignment", &C::GetImageAlignment, &C::SetImageAlignment)
        .Property("ImageAlignmentVertical", &C::GetImageAlignmentVertical, &C::SetImageAlignmentVertical)
        .Property("ImageMargin", &C::GetImageMargin, &C::SetImageMargin)
        .Property("ImagePosition", &C::GetImagePosition, &C::SetImagePosition)
        .Property("Margin", &C::GetMargin, &C::SetMargin)
        .Property("MultiLine", &C::GetMultiLine, &C::SetMultiLine)
        .Property("ParentBackgroundColor", &C::GetParentBackgroundColor, &C::SetParentBackgroundColor)
        .Property("RowIndent", &C::GetRowIndent, &C::SetRowIndent)
        .Property("RowOverlap", &C::GetRowOverlap, &C::SetRowOverlap)
        .Property("ShowCardFrame", &C::GetShowCardFrame, &C::SetShowCardFrame)
        .Property("ShowCloseButton", &C::GetShowCloseButton, &C::SetShowCloseButton)
        .Property("ShowFocusRect", &C::GetShowFocusRect, &C::SetShowFocusRect)
        .Property("ShowFullFrame", &C::GetShowFullFrame, &C::SetShowFullFrame)
        .Property("ShowShadow", &C::GetShowShadow, &C::SetShowShadow)
        .Property("TabColors", &C::GetTabColors)
        .Property("TabHeight", &C::GetTabHeight, &C::SetTabHeight)
        .Property("TabHints", &C::GetTabHints, &C::SetTabHints)
        .Property("TabIndex", &C::GetTabIndex, &C::SetTabIndex)
        .Property("TabOrientation", &C::GetTabOrientation, &C::SetTabOrientation)
        .Property("TabSequence", &C::GetTabSequence, &C::SetTabSequence)
        .Property("TabStyle", &C::GetTabStyle, &C::SetTabStyle)
        .Property("TabWidth", &C::GetTabWidth, &C::SetTabWidth)
        .Property("TextAlignment", &C::GetTextAlignment, &C::SetTextAlignment)
        .Property("TextAlignmentVertical", &C::GetTextAlignmentVertical, &C::SetTextAlignmentVertical)
        .Property("TextColors", &C::GetTextColors)
        .Property("TextOrientation", &C::GetTextOrientation, &C::SetTextOrientation)
        .Property("Transparent", &C::GetTransparent, &C::SetTransparent)
        .Property("UseColoredTabs", &C::GetUseColoredTabs, &C::SetUseColoredTabs)
        .Property("UseGradients", &C::GetUseGradients, &C::SetUseGradients)
        .Event("OnChange", static_cast<vcl::TNotifyEvent C::*>(&C::OnChange))
        .Event("OnChanging", static_cast<TFcTabChangingEvent C::*>(&C::OnChanging))
        .Event("OnClose", static_cast<TFcTabCloseEvent C::*>(&C::OnClose))
        .Event("OnGetTextColor", static_cast<TFcGetTextColorEvent C::*>(&C::OnGetTextColor))
        .Event("OnPaintBackground", static_cast<TFcPaintBackgroundEvent C::*>(&C::OnPaintBackground))
        .Event("OnPaintCardBackground", static_cast<TFcPaintCardBackgroundEvent C::*>(&C::OnPaintCardBackground))
        .Event("OnPaintTabBackground", static_cast<TFcPaintTabBackgroundEvent C::*>(&C::OnPaintTabBackground))
        .Event("OnTabClick", static_cast<vcl::TNotifyEvent C::*>(&C::OnTabClick));
    // TFcTabControl's table names TFcCustomTabControl as its base, so it comes after the table
    // above. It adds only Tabs, read and written through GetTabNames and SetTabNames.
    vcl::DefineClassProperties<TFcTabControl, TFcCustomTabControl>().Property(
        "Tabs", &TFcTabControl::GetTabNames, &TFcTabControl::SetTabNames);
}

// TFcListView's table derives from vcl::TCustomListView. It is kept in a named variable because
// AddFramedControlRows is called in the middle: first the rows chained on table, then that call,
// then the rows chained on its result.
void RegisterListView() {
    vcl::RegisterClass<TFcListView>("TFcListView");
    using C = TFcListView;
    const vcl::TIdentMap* colors = vcl::ColorIdents();
    auto table = vcl::DefineClassProperties<C, vcl::TCustomListView>();
    // Color reads through GetNormalColor but writes through SetColor, and is stored only when
    // IsColorStored holds. DisabledColor is stored under IsFrameSettingStored.
    table
        .Property("About", &C::GetAbout, &C::SetAbout)
        .Stored(&TablesNever<C>)
        .Property("AlphaSortAll", &C::GetAlphaSortAll, &C::SetAlphaSortAll)
        .Property("Color", &C::GetNormalColor, &C::SetColor, colors)
        .Stored(&C::IsColorStored)
        .Property("DisabledColor", &C::GetDisabledColor, &C::SetDisabledColor, colors)
        .Stored(&C::IsFrameSettingStored)
        .Property("EditOnRowClick", &C::GetEditOnRowClick, &C::SetEditOnRowClick)
        .Property("FillLastColumn", &C::GetFillLastColumn, &C::SetFillLastColumn);
    // AddFramedControlRows gets the same colour map as the rows above. The header rows and the
    // events follow it.
    AddFramedControlRows(table, colors)
        .Property("HeaderDefaultDrawing", &C::GetHeaderDefaultDrawing, &C::SetHeaderDefaultDrawing)
        .Property("HeaderSortDisplayMode", &C::GetHeaderSortDisplayMode, &C::SetHeaderSortDisplayMode)
        .Event("OnCheckStateChange", static_cast<TFcLVCheckStateChange C::*>(&C::OnCheckStateChange))
        .Event("OnCheckStateChanging", static_cast<TFcLVCheckStateChanging C::*>(&C::OnCheckStateChanging))
        .Event("OnItemContextMenu", static_cast<TFcLVOnItemContextMenuEvent C::*>(&C::OnItemContextMenu))
        .Event("OnMouseEnter", static_cast<vcl::TNotifyEvent C::*>(&C::OnMouseEnter))
        .Event("OnMouseLeave", static_cast<vcl::TNotifyEvent C::*>(&C::OnMouseLeave));
}

// TFcComboBox follows the list view's pattern. Its table derives from vcl::TCustomComboBox, Color
// pairs GetNormalColor with SetColor under IsColorStored, and AddFramedControlRows sits between
// the two groups of rows.
void RegisterComboBox() {
    vcl::RegisterClass<TFcComboBox>("TFcComboBox");
    using C = TFcComboBox;
    const vcl::TIdentMap* colors = vcl::ColorIdents();
    auto table = vcl::DefineClassProperties<C, vcl::TCustomComboBox>();
    // DisabledColor, FlatButtonColor and FlatButtons all share the IsFrameSettingStored rule.
    table
        .Property("About", &C::GetAbout, &C::SetAbout)
        .Stored(&TablesNever<C>)
        .Property("AllowEdit", &C::GetAllowEdit, &C::SetAllowEdit)
        .Property("AutoComplete", &C::GetAutoComplete, &C::SetAutoComplete)
        .Property("BeepOnInvalidKey", &C::GetBeepOnInvalidKey, &C::SetBeepOnInvalidKey)
        .Property("Color", &C::GetNormalColor, &C::SetColor, colors)
        .Stored(&C::IsColorStored)
        .Property("DisabledColor", &C::GetDisabledColor, &C::SetDisabledColor, colors)
        .Stored(&C::IsFrameSettingStored)
        .Property("DropDownWidth", &C::GetDropDownWidth, &C::SetDropDownWidth)
        .Property("FlatButtonColor", &C::GetFlatButtonColor, &C::SetFlatButtonColor, colors)
        .Stored(&C::IsFrameSettingStored)
        .Property("FlatButtons", &C::GetFlatButtons, &C::SetFlatButtons)
        .Stored(&C::IsFrameSettingStored);
    // ItemHeight goes through GetItemHeightValue and SetItemHeightValue. The events after it all
    // use vcl::TNotifyEvent apart from OnDeleteItem.
    AddFramedControlRows(table, colors)
        .Property("ItemHeight", &C::GetItemHeightValue, &C::SetItemHeightValue)
        .Property("KeepSearchCase", &C::GetKeepSearchCase, &C::SetKeepSearchCase)
        .Property("ReadOnly", &C::GetReadOnly, &C::SetReadOnly)
        .Property("TabOnEnter", &C::GetTabOnEnter, &C::SetTabOnEnter)
        .Property("Text", &C::GetText, &C::SetText)
        .Event("OnDeleteItem", static_cast<TFcDeleteComboItemEvent C::*>(&C::OnDeleteItem))
        .Event("OnMatch", static_cast<vcl::TNotifyEvent C::*>(&C::OnMatch))
        .Event("OnMouseEnter", static_cast<vcl::TNotifyEvent C::*>(&C::OnMouseEnter))
        .Event("OnMouseLeave", static_cast<vcl::TNotifyEvent C::*>(&C::OnMouseLeave))
        .Event("OnNotInList", static_cast<vcl::TNotifyEvent C::*>(&C::OnNotInList))
        .Event("OnSelEndCancel", static_cast<vcl::TNotifyEvent C::*>(&C::OnSelEndCancel))
        .Event("OnSelEndOk", static_cast<vcl::TNotifyEvent C::*>(&C::OnSelEndOk));
}

} // namespace

// Registers every class, enumeration and property table of the control set. Callers may call it
// any number of times.
void RegisterControlClasses() {
    // A function-local static is initialized once, and C++ makes that initialization thread-safe,
    // so the lambda runs only on the first call and later calls return at once. If a registration
    // throws, the static stays uninitialized and the next call runs the whole sequence again,
    // including the steps that had already succeeded.
    static const bool done = [] {
        // The vcl classes come first, before any table that names a vcl base such as
        // vcl::TComponent or vcl::TWinControl. The enumerations follow, before any class table.
        vcl::RegisterVclClasses();
        RegisterEnumerations();
        RegisterPanels();
        RegisterRegIniFile();
        RegisterFrameController();
        // RegisterButton comes before RegisterBitBtn, whose table names TFcButton as its base.
        // RegisterRegIniFile likewise precedes RegisterFrameController.
        RegisterButton();
        RegisterListView();
        RegisterBitBtn();
        RegisterComboBox();
        RegisterRadioCheck();
        RegisterTabControl();
        // RegisterEditTables is declared at the top of this file; the page control and label
        // tables come from the included headers.
        RegisterEditTables();
        RegisterPageControlTables();
        RegisterLabelTables();
        // The value only gives the static an initializer; the cast to void below keeps it from
        // counting as unused.
        return true;
    }();
    (void)done;
}

} // namespace controls
