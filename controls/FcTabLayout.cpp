// The tab control's geometry: tab sizes, rows, the tab area and cards, the strip-to-window mapping, the
// outlines and regions, hit testing, scrolling and the selection. Computed at the first paint after
// InvalidateTabs (UpdateLayout).
#include "controls/FcTabs.h"

#include "platform/vcl/ImgList.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/Text.h"

#include <algorithm>
#include <climits>

namespace controls {

namespace {

// Splits a caption into its lines at CR LF (empty lines count).
std::vector<std::string> CaptionLines(const std::string& caption) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Each pass takes the text up to the next CR LF, and the rest after the last pair is pushed at
    // the end. An empty caption therefore gives one empty line, and a trailing CR LF gives a final
    // empty line. For example, "a\r\n\r\nb" gives "a", "", "b".
    for (;;) {
        const size_t p = caption.find("\r\n", start);
        if (p == std::string::npos) {
            lines.push_back(caption.substr(start));
            return lines;
        }
        lines.push_back(caption.substr(start, p - start));
        // Skipping two characters steps over the whole CR LF pair, so a lone CR or LF stays inside
        // its line.
        start = p + 2;
    }
}

win::TSize Extent(win::HDC dc, const std::string& text) {
    win::SIZE s{0, 0};
    // If measuring fails, the text counts as 0 by 0 instead of whatever the call left in s.
    if (!win::GetTextExtentPoint32(dc, text.data(), int(text.size()), &s))
        return {0, 0};
    return {s.cx, s.cy};
}

// A memory DC to measure with.
struct MeasureDc {
    // A DC compatible with the screen is created here and deleted by the destructor. Copying is
    // deleted, so each handle is deleted by one owner only.
    MeasureDc() : Dc(win::CreateCompatibleDC(nullptr)) {}
    ~MeasureDc() { win::DeleteDC(Dc); }
    MeasureDc(const MeasureDc&) = delete;
    MeasureDc& operator=(const MeasureDc&) = delete;
    win::HDC Dc;
};

} // namespace

// Gives code outside this file the same CR LF splitting that measuring uses.
std::vector<std::string> FcTabCaptionLines(const std::string& caption) { return CaptionLines(caption); }

// ---- Fonts ---------------------------------------------------------------------------------------------

int32_t TFcCustomTabControl::FontAngle() const {
    // Horizontal text gets angle 0. Vertical text gets 270 on a right-hand strip and 90 everywhere
    // else; this is the value handed to CreateRotatedFont.
    if (FTextOrientation != orVertical)
        return 0;
    return FTabOrientation == toRight ? 270 : 90;
}

// Each call pushes one created font and the object it replaced. Calls must be paired with
// RestoreTabFont in last-in, first-out order on the same DC.
void TFcCustomTabControl::SelectTabFont(win::HDC dc, bool bold) {
    vcl::TFont font;
    font.Assign(FTabFont.get());
    if (bold) {
        vcl::TFontStyles st = font.GetStyle();
        st.Include(vcl::fsBold);
        font.SetStyle(st);
    }
    // The charset is set after copying FTabFont, so whatever charset the tab font carries is
    // replaced here.
    font.SetCharset(vcl::DEFAULT_CHARSET);
    win::HFONT f = CreateRotatedFont(&font, FontAngle());
    // Both stacks grow together, so RestoreTabFont can put back the earlier object before deleting
    // the font. That way the font is no longer selected into the DC when it is deleted.
    FFontStack.push_back(f);
    FFontRestore.push_back(win::SelectObject(dc, win::ToGdiObj(f)));
}

void TFcCustomTabControl::RestoreTabFont(win::HDC dc) {
    // A restore with nothing pushed does nothing.
    if (FFontStack.empty())
        return;
    win::SelectObject(dc, FFontRestore.back());
    win::DeleteObject(win::ToGdiObj(FFontStack.back()));
    FFontStack.pop_back();
    FFontRestore.pop_back();
}

// ---- Measuring -----------------------------------------------------------------------------------------

win::TSize TFcCustomTabControl::CaptionExtent(win::HDC dc, const std::string& caption) const {
    int32_t w = 0, h = 0;
    for (const std::string& line : CaptionLines(caption)) {
        // Accelerator marks are stripped before measuring, so they add no width.
        win::TSize s = Extent(dc, vcl::RemoveAccelChars(line, vcl::TAccelMarks::First));
        // A rotated font reports its extent across the text, so the sides are swapped to get
        // window width and height.
        if (VerticalText())
            std::swap(s.cx, s.cy);
        // Vertical lines stand side by side, so widths add and the height is the tallest line.
        // Horizontal lines stack, so heights add and the width is the widest line. Two lines
        // measuring 40x12 and 30x12 give 40x24 horizontally, and 24x40 when vertical.
        if (VerticalText()) {
            w += s.cx;
            h = std::max(h, s.cy);
        } else {
            w = std::max(w, s.cx);
            h += s.cy;
        }
    }
    return {w, h};
}

win::TSize TFcCustomTabControl::MinimumContent(win::HDC dc) {
    // The floor is the extent of "AAA" for round corners and "A" for other styles, swapped for
    // vertical text.
    const win::TSize a = Extent(dc, FTabStyle == tsRoundCorners ? "AAA" : "A");
    if (VerticalText())
        return {a.cy, a.cx};
    return {a.cx, a.cy};
}

win::TSize TFcCustomTabControl::ContentSize(win::HDC dc, int32_t i) {
    const TFcTabData* tab = FTabs->Items(i);
    // A hidden tab takes no space.
    if (!tab->Visible)
        return {0, 0};
    int32_t iw = 0, ih = 0;
    // An image counts only when an image list is set and the tab's ImageIndex is not -1.
    if (FImages && tab->ImageIndex != -1) {
        iw = FImages->GetWidth();
        ih = FImages->GetHeight();
    }
    const win::TSize t = CaptionExtent(dc, tab->Caption);
    win::TSize c;
    // Beside the caption, image and text widths add with FImageMargin between them. Above or
    // below, the heights add. With ipBack they overlap, so each side takes the larger. For
    // example, a 16x16 image on the left, margin 4 and text 50x13 give 70x16.
    switch (FImagePosition) {
    case ipLeft:
    case ipRight:
        c = {FImageMargin + iw + t.cx, std::max(ih, t.cy)};
        break;
    case ipTop:
    case ipBottom:
        c = {std::max(iw, t.cx), FImageMargin + ih + t.cy};
        break;
    case ipBack:
        c = {std::max(iw, t.cx), std::max(ih, t.cy)};
        break;
    default:
        c = t;
    }
    const win::TSize m = MinimumContent(dc);
    // The floor applies only to a side that no set TabWidth or TabHeight replaces.
    if (FTabWidth == 0)
        c.cx = std::max(c.cx, m.cx);
    if (FTabHeight == 0)
        c.cy = std::max(c.cy, m.cy);
    return c;
}

win::TSize TFcCustomTabControl::OuterSize(win::TSize c) const {
    // Frame space is added around the content according to the style. For a horizontal
    // double-slant tab with content 60x14 and FTabHeight 0, the result is 60+2+32+0+4 = 98 by 20.
    // In the single-slant case, 2*((h+6)/2) rounds h+6 down to an even number. Styles not listed,
    // round corners among them, add 16 along the text and 6 across it.
    const int32_t w = c.cx, h = c.cy, th = FTabHeight, s = FCutCornerSize;
    const bool horz = HorizontalStrip();
    switch (FTabStyle) {
    case tsSingleSlant:
        if (horz)
            return {w + 2 + 2 * ((h + 6) / 2) + th / 2 + 4, h + 6};
        return {w + 6, h + 2 + 2 * ((w + 6) / 2) + th / 2 + 4};
    case tsDoubleSlant:
        if (horz)
            return {w + 2 + 2 * (h + 2) + th + 4, h + 6};
        return {w + 6, h + 2 + 2 * (w + 2) + th + 4};
    case tsCutCorner:
        if (!VerticalText())
            return horz ? win::TSize{w + 8 + 2 * s, h + 7} : win::TSize{w + 7 + s, h + 10};
        return horz ? win::TSize{w + 10, h + 7 + s} : win::TSize{w + 7, h + 8 + 2 * s};
    default:
        return VerticalText() ? win::TSize{w + 6, h + 16} : win::TSize{w + 16, h + 6};
    }
}

// ---- Areas ---------------------------------------------------------------------------------------------

int32_t TFcCustomTabControl::SlantOverlap(int32_t thickness) const {
    // This is how far neighbouring tabs overlap along the strip. PlaceRows advances by v - o + 1,
    // so -1 leaves a two-pixel step: the next tab starts at v + 2. A single slant with thickness
    // 20 overlaps by 10, so the next tab starts at v - 9.
    if (FTabStyle == tsSingleSlant)
        return thickness / 2;
    if (FTabStyle == tsDoubleSlant)
        return thickness;
    return -1;
}

int32_t TFcCustomTabControl::TabAreaDepth() {
    const int32_t f = FFixedDimension;
    // With a card, the first row takes the full FFixedDimension and each further row adds
    // FFixedDimension minus FRowOverlap. For example, f 20, overlap 4 and 3 rows give 20 + 16*2 =
    // 52, plus 3 for round corners.
    if (FShowCard)
        return (FTabStyle == tsRoundCorners ? 3 : 0) + f + (f - FRowOverlap) * (FRowCount - 1);
    // Without a card, the tab area spans the whole control across the strip, using inclusive
    // coordinates. Round corners on the bottom or right take one pixel less.
    const int32_t d = HorizontalStrip() ? GetHeight() - 1 : GetWidth() - 1;
    const bool farSide = FTabOrientation == toBottom || FTabOrientation == toRight;
    return d - (FTabStyle == tsRoundCorners && farSide ? 1 : 0);
}

TRect TFcCustomTabControl::TabArea() {
    // Right and Bottom are inclusive, hence width - 1 and height - 1.
    const TRect b{0, 0, GetWidth() - 1, GetHeight() - 1};
    const int32_t d = TabAreaDepth();
    switch (FTabOrientation) {
    case toTop:
        // A top strip stops two pixels short of the right edge when the shadow is shown.
        return {0, 0, b.Right - (FShowShadow ? 2 : 0), d};
    case toLeft:
        return {0, 0, d, b.Bottom};
    case toBottom:
        return {0, b.Bottom - d, b.Right, b.Bottom};
    default:
        return {b.Right - d, 0, b.Right, b.Bottom};
    }
}

int32_t TFcCustomTabControl::StripLength() {
    const TRect a = TabArea();
    // The length along the strip does not depend on the depth, so it is unaffected by the row
    // count.
    return HorizontalStrip() ? a.Right - a.Left : a.Bottom - a.Top;
}

int32_t TFcCustomTabControl::ScrollButtonSize() {
    // The tab font is measured in a temporary DC and restored before the DC goes away.
    MeasureDc m;
    SelectTabFont(m.Dc, false);
    const win::TSize e = Extent(m.Dc, "A");
    RestoreTabFont(m.Dc);
    const int32_t a = e.cy + (VerticalText() ? 2 : 4);
    // A fixed size means a set TabHeight under horizontal text on a horizontal strip, or a set
    // TabWidth under vertical text on a vertical strip. The value depends on FFixedDimension as
    // last set by MeasureContents.
    const bool fixed =
        HorizontalStrip() ? (!VerticalText() && FTabHeight >= 1) : (VerticalText() && FTabWidth >= 1);
    // A fixed tab size makes the button at least FFixedDimension - 2; otherwise it is capped
    // there. For example, text height 13, horizontal text and FFixedDimension 20 give min(17, 18)
    // = 17.
    return fixed ? std::max(a, FFixedDimension - 2) : std::min(a, FFixedDimension - 2);
}

int32_t TFcCustomTabControl::CloseButtonSize() {
    // The close button takes no room when it is hidden or there are no tabs.
    return FShowCloseButton && FTabs->Count() > 0 ? ScrollButtonSize() : 0;
}

TRect TFcCustomTabControl::CardRect(int32_t n) {
    // The client rectangle is used once a handle exists, and the control bounds before that, both
    // inclusive.
    TRect c = HandleAllocated() ? TRect{0, 0, GetClientWidth() - 1, GetClientHeight() - 1}
                                : TRect{0, 0, GetWidth() - 1, GetHeight() - 1};
    // Without a card, the rectangle starts just past the tab area and reaches three pixels beyond
    // the other three edges.
    if (!FShowCard) {
        switch (FTabOrientation) {
        case toTop:
            return {c.Left - 3, c.Top + TabAreaDepth(), c.Right + 3, c.Bottom + 3};
        case toLeft:
            return {c.Left + TabAreaDepth(), c.Top - 3, c.Right + 3, c.Bottom + 3};
        case toBottom:
            return {c.Left - 3, c.Top - 3, c.Right + 3, c.Bottom - TabAreaDepth()};
        default:
            return {c.Left - 3, c.Top - 3, c.Right - TabAreaDepth(), c.Bottom + 3};
        }
    }
    // With no tabs, card n is the whole client rectangle.
    if (FTabs->Count() == 0)
        return c;
    // Card n belongs to row n. It steps in by dl = FFixedDimension - FRowOverlap per row, and its
    // ends shift by FRowIndent per row. For example, on top with 3 rows, indent 5, dl 16 and depth
    // 52: card 0 spans l..r-10 from t+52 to b, and card 1 spans l+5..r-5 from t+36 to b-16.
    const int32_t i = FRowIndent, dl = FFixedDimension - FRowOverlap, nn = FRowCount;
    const int32_t dn = TabAreaDepth() - n * dl;
    const int32_t l = c.Left, t = c.Top, r = c.Right, b = c.Bottom;
    const int32_t near = n * i, far = (nn - 1 - n) * i;
    const bool rev = FTabSequence == tsReverse;
    switch (FTabOrientation) {
    case toTop:
        return rev ? TRect{l + far, t + dn, r - near, b - n * dl} : TRect{l + near, t + dn, r - far, b - n * dl};
    case toLeft:
        return rev ? TRect{l + dn, t + near, r - n * dl, b - far} : TRect{l + dn, t + far, r - n * dl, b - near};
    case toBottom:
        return rev ? TRect{l + far, t + n * dl, r - near, b - dn} : TRect{l + near, t + n * dl, r - far, b - dn};
    default:
        return rev ? TRect{l + n * dl, t + far, r - dn, b - near} : TRect{l + n * dl, t + near, r - dn, b - far};
    }
}

TRect TFcCustomTabControl::ChildArea() {
    // With no card, children get a tiny rectangle outside the client area.
    if (!FShowCard)
        return {-2, -2, -1, -1};
    TRect r = CardRect(0);
    // How much the inner edges move depends on the frame mode. Without a frame, the card reaches
    // one pixel further right and down.
    if (!FShowCardFrame) {
        r.Right += 1;
        r.Bottom += 1;
    } else if (FShowFullFrame) {
        r.Left += 1;
        r.Top += 1;
        // The two-pixel shadow allowance applies only to a full frame on a top strip in the
        // standard sequence.
        if (FTabOrientation == toTop && FTabSequence == tsStandard && FShowShadow) {
            r.Right -= 2;
            r.Bottom -= 2;
        }
    } else {
        if (FTabOrientation != toRight)
            r.Top += 1;
        r.Right += 1;
        r.Bottom += 1;
    }
    return r;
}

// ---- Placement -----------------------------------------------------------------------------------------

void TFcCustomTabControl::PlaceRows(const std::vector<int32_t>& lengths, int32_t usable, int32_t rowsAllowed,
                                    int32_t& rowsUsed, bool store) {
    // Lays out the visible tabs in order along rows of length usable (standard sequence, X from Margin).
    // rowsAllowed < 0: no limit. rowsUsed comes back -1 when more rows are needed.
    const int32_t f = FFixedDimension, o = SlantOverlap(f), d = TabAreaDepth();
    // The last visible tab may take a row even when no rows are left, so an oversize final tab is
    // never the cause of failure.
    const int32_t last = LastVisibleTab();
    int32_t row = 0, x = FMargin;
    bool rowHasTab = false, forceBreak = false;
    const bool single = !FMultiLine;
    // Row 0 lies nearest the card, and each further row sits FFixedDimension - FRowOverlap further
    // away. With d 52, f 20 and overlap 4, rows 0, 1 and 2 start at y 32, 16 and 0. Nothing is
    // written on a counting pass (store false).
    auto place = [&](int32_t k, int32_t v) {
        if (!store)
            return;
        TFcTabData* t = FTabs->Items(k);
        const int32_t y = d - f - row * (f - FRowOverlap);
        t->RawRect = {x, y, x + v, y + f};
        t->Row = row;
    };
    for (int32_t k = 0; k < FTabs->Count(); ++k) {
        if (!FTabs->Items(k)->Visible)
            continue;
        // A tab is clipped to the usable length, less 4 for round corners, and never goes below
        // zero.
        const int32_t v = std::max(0, std::min(lengths[size_t(k)], usable - (FTabStyle == tsRoundCorners ? 4 : 0)));
        // In single-line mode every tab goes on row 0, whatever its length. In multi-line mode a
        // tab joins the current row only if its end stays below usable and no break is forced.
        if (single || (!forceBreak && x + v < usable)) {
            place(k, v);
            x += v - o + 1;
            rowHasTab = true;
            continue;
        }
        // A negative rowsAllowed means rows are unlimited.
        const bool roomForRow = rowsAllowed < 0 || row + 1 < rowsAllowed;
        if (!rowHasTab) {
            // An oversize tab on an empty row stays there alone.
            if (!roomForRow && k != last) {
                rowsUsed = -1;
                return;
            }
            place(k, v);
            x += v - o + 1;
            rowHasTab = true;
            // forceBreak sends the next tab to a new row, so the oversize tab keeps its row alone.
            forceBreak = true;
            continue;
        }
        if (!roomForRow) {
            rowsUsed = -1;
            return;
        }
        ++row;
        x = FMargin;
        // A new row's first tab that itself reaches usable also forces the following tab onto
        // another row.
        forceBreak = !(x + v < usable);
        place(k, v);
        x += v - o + 1;
        rowHasTab = true;
    }
    // x here is where a further tab would start.
    rowsUsed = row + 1;
    if (store && FTabSequence == tsReverse) {
        // The mirror image: tabs run leftwards from -Margin; then moved into positive coordinates.
        const int32_t shift = FMultiLine ? GetWidth() : x;
        for (int32_t k = 0; k < FTabs->Count(); ++k) {
            TFcTabData* t = FTabs->Items(k);
            if (!t->Visible)
                continue;
            const TRect r = t->RawRect;
            t->RawRect = {-r.Right + shift, r.Top, -r.Left + shift, r.Bottom};
        }
    }
}

// The outer size of a tab around content, a set TabWidth or TabHeight taking the place of its side.
win::TSize TFcCustomTabControl::TabOuterSize(win::TSize content) const {
    // A set width or height overrides the frame arithmetic entirely, including the slant
    // additions.
    win::TSize outer = OuterSize(content);
    if (FTabWidth > 0)
        outer.cx = FTabWidth;
    if (FTabHeight > 0)
        outer.cy = FTabHeight;
    return outer;
}

// Each visible tab's content size; FFixedDimension becomes the largest outer size across the strip, from
// contents raised to the minimum of the control's own font.
std::vector<win::TSize> TFcCustomTabControl::MeasureContents(win::HDC dc) {
    const int32_t count = FTabs->Count();
    const bool horz = HorizontalStrip();
    std::vector<win::TSize> content(size_t(count), win::TSize{0, 0});
    vcl::TFont plain;
    // The minimum comes from the control's own font, rotated like the tabs. That font is
    // deselected and deleted before the tab font goes in.
    plain.Assign(GetFont());
    win::HFONT f = CreateRotatedFont(&plain, FontAngle());
    win::HGDIOBJ old = win::SelectObject(dc, win::ToGdiObj(f));
    const win::TSize minimum = MinimumContent(dc);
    win::SelectObject(dc, old);
    win::DeleteObject(win::ToGdiObj(f));
    // Measuring uses the bold tab font when FBoldCurrentTab is set, so any tab can become current
    // without outgrowing its space.
    SelectTabFont(dc, FBoldCurrentTab);
    int32_t fixed = 0;
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
        if (!FTabs->Items(i)->Visible)
            continue;
        // The stored content keeps its own size. Only the copy used for FFixedDimension is raised
        // to the minimum.
        content[size_t(i)] = ContentSize(dc, i);
        win::TSize c = content[size_t(i)];
        c.cx = std::max(c.cx, minimum.cx);
        c.cy = std::max(c.cy, minimum.cy);
        const win::TSize outer = TabOuterSize(c);
        fixed = std::max(fixed, horz ? outer.cy : outer.cx);
        any = true;
    }
    // With no visible tab, FFixedDimension comes from the minimum alone.
    if (!any) {
        const win::TSize outer = TabOuterSize(minimum);
        fixed = horz ? outer.cy : outer.cx;
    }
    FFixedDimension = fixed;
    RestoreTabFont(dc);
    return content;
}

// The tabs' lengths along the strip: across-strip content raised to the largest of all visible tabs.
std::vector<int32_t> TFcCustomTabControl::PlacementLengths(const std::vector<win::TSize>& content) const {
    const int32_t count = FTabs->Count();
    const bool horz = HorizontalStrip();
    std::vector<int32_t> lengths(size_t(count), 0);
    int32_t across = 0;
    // Giving every tab the tallest tab's across-strip size matters for the slant styles, whose
    // length grows with that size. Content heights 14 and 16 both measure as 16.
    for (int32_t i = 0; i < count; ++i)
        if (FTabs->Items(i)->Visible)
            across = std::max(across, horz ? content[size_t(i)].cy : content[size_t(i)].cx);
    for (int32_t i = 0; i < count; ++i) {
        if (!FTabs->Items(i)->Visible)
            continue;
        win::TSize c = content[size_t(i)];
        (horz ? c.cy : c.cx) = across;
        const win::TSize outer = TabOuterSize(c);
        lengths[size_t(i)] = horz ? outer.cx : outer.cy;
    }
    return lengths;
}

// FRowCount of a multi-line control on a strip l long: a counting pass that grows the trial count until every
// tab has a row, at most one row per visible tab.
void TFcCustomTabControl::CountRows(const std::vector<int32_t>& lengths, int32_t l) {
    int32_t visible = 0;
    for (int32_t i = 0; i < FTabs->Count(); ++i)
        visible += FTabs->Items(i)->Visible ? 1 : 0;
    // FRowCount is set before each pass because PlaceRows reads it through TabAreaDepth.
    FRowCount = 1;
    if (!FMultiLine || visible == 0)
        return;
    int32_t trial = 1, usable = std::max(0, l - 2 * FMargin), used = -1;
    for (;;) {
        FRowCount = trial;
        // Once the trial reaches the number of visible tabs, the limit is lifted, so the loop ends
        // by then at the latest.
        PlaceRows(lengths, usable, trial >= visible ? -1 : trial, used, false);
        if (used >= 0)
            break;
        ++trial;
        // Each extra row shortens the usable length by one FRowIndent, matching the indent each
        // row is shifted by.
        usable = std::max(0, usable - FRowIndent);
    }
    FRowCount = std::max(1, used);
}

// AlignTabs: every row of a multi-line control on a strip l long ends at the same place, its tabs grown
// in their order along the strip (leftwards in the reverse sequence).
void TFcCustomTabControl::AlignRows(int32_t l) {
    for (int32_t r = 0; r < FRowCount; ++r) {
        std::vector<int32_t> members;
        for (int32_t i = 0; i < FTabs->Count(); ++i)
            if (FTabs->Items(i)->Visible && FTabs->Items(i)->Row == r)
                members.push_back(i);
        if (members.empty())
            continue;
        int32_t lo = INT_MAX, hi = INT_MIN;
        for (int32_t i : members) {
            lo = std::min(lo, FTabs->Items(i)->RawRect.Left);
            hi = std::max(hi, FTabs->Items(i)->RawRect.Right);
        }
        // span is the row's current extent, plus 4 for round corners. spare is what remains of the
        // strip after the margins and the indents.
        const int32_t span = hi - lo + (FTabStyle == tsRoundCorners ? 4 : 0);
        const int32_t spare = l - 2 * FMargin - (FRowCount - 1) * FRowIndent - span;
        if (spare < 1)
            continue;
        const int32_t n = int32_t(members.size());
        if (FTabSequence == tsReverse)
            std::reverse(members.begin(), members.end());
        int32_t moved = 0;
        for (int32_t j = 0; j < n; ++j) {
            // The spare length is shared out evenly, and the remainder goes to the first tabs. For
            // example, 10 over 3 tabs gives 4, 3 and 3. moved carries the growth of earlier tabs,
            // so each later tab shifts by that amount before it grows.
            const int32_t grow = spare / n + (j < spare % n ? 1 : 0);
            TRect& rr = FTabs->Items(members[size_t(j)])->RawRect;
            if (FTabSequence == tsReverse) {
                rr.Right -= moved;
                rr.Left -= moved + grow;
            } else {
                rr.Left += moved;
                rr.Right += moved + grow;
            }
            moved += grow;
        }
    }
}

void TFcCustomTabControl::ComputeLayout() {
    const bool horz = HorizontalStrip();
    MeasureDc m;
    // Measuring must come first: it sets FFixedDimension, which the button sizes and the depth
    // read.
    const std::vector<int32_t> lengths = PlacementLengths(MeasureContents(m.Dc));
    const int32_t l = StripLength();
    CountRows(lengths, l);
    int32_t usable = l - 2 * FMargin;
    if (FMultiLine)
        usable -= (FRowCount - 1) * FRowIndent;
    else {
        // Single-line mode reserves the close button and both scroll buttons before it is known
        // whether scrolling is needed.
        if (FShowCloseButton)
            usable -= CloseButtonSize() + 2;
        usable -= 2 * ScrollButtonSize() + 2;
    }
    usable = std::max(0, usable);
    int32_t used = 0;
    PlaceRows(lengths, usable, -1, used, true);
    // Rows are aligned only when tab length along the strip is automatic, that is, when no
    // TabWidth or TabHeight fixes it.
    const bool automatic = horz ? FTabWidth == 0 : FTabHeight == 0;
    if (FAlignTabs && FMultiLine && automatic)
        AlignRows(l);
}

// ---- Mapping, outlines, regions ------------------------------------------------------------------------

int32_t TFcCustomTabControl::FirstVisibleTab() const {
    for (int32_t i = 0; i < FTabs->Count(); ++i)
        if (FTabs->Items(i)->Visible)
            return i;
    // -1 means no tab is visible.
    return -1;
}

int32_t TFcCustomTabControl::LastVisibleTab() const {
    for (int32_t i = FTabs->Count() - 1; i >= 0; --i)
        if (FTabs->Items(i)->Visible)
            return i;
    return -1;
}

int32_t TFcCustomTabControl::ScrollOffset() {
    // An out-of-range first shown tab means no scroll.
    if (FFirstShownTab < 0 || FFirstShownTab >= FTabs->Count())
        return 0;
    const TRect& r = FTabs->Items(FFirstShownTab)->RawRect;
    const int32_t extra = FMargin + (FTabStyle == tsRoundCorners ? 2 : 0);
    // The offset puts the first shown tab at the margin, plus 2 for round corners. For example, a
    // Left of 130 with margin 4 gives 126, and x = 130 then maps to a.Left + 4. In the reverse
    // sequence the right edge is used, so x - o is at most zero.
    return FTabSequence == tsReverse ? r.Right + extra : r.Left - extra;
}

TPoint TFcCustomTabControl::StripToWindow(TPoint p) {
    const TRect a = TabArea();
    const int32_t o = ScrollOffset(), x = p.X, y = p.Y;
    // Strip x runs along the strip and y runs across it. On a left strip the standard sequence
    // climbs from the bottom, and on a bottom strip y is mirrored. The reverse sequence anchors at
    // the far end of the area.
    if (FTabSequence == tsStandard) {
        switch (FTabOrientation) {
        case toTop:
            return {a.Left + x - o, a.Top + y};
        case toLeft:
            return {a.Left + y, a.Bottom + o - x};
        case toBottom:
            return {a.Left + x - o, a.Bottom - y};
        default:
            return {a.Right - y, a.Top + x - o};
        }
    }
    switch (FTabOrientation) {
    case toTop:
        return {a.Right + x - o, a.Top + y};
    case toLeft:
        return {a.Left + y, a.Top + o - x};
    case toBottom:
        return {a.Right + x - o, a.Bottom - y};
    default:
        return {a.Right - y, a.Bottom + x - o};
    }
}

TRect TFcCustomTabControl::StripRectToWindow(const TRect& r) {
    const TPoint p = StripToWindow({r.Left, r.Top}), q = StripToWindow({r.Right, r.Bottom});
    // The mapping can flip axes, so the corners are sorted back into Left <= Right and Top <=
    // Bottom.
    return {std::min(p.X, q.X), std::min(p.Y, q.Y), std::max(p.X, q.X), std::max(p.Y, q.Y)};
}

namespace {
TRect StripTabRect(const TFcTabData* t, int32_t rowIndent, bool reverse, bool roundSelected) {
    TRect r = t->RawRect;
    // Each row is shifted by its row number times the indent, leftwards in the reverse sequence.
    const int32_t shift = t->Row * rowIndent * (reverse ? -1 : 1);
    r.Left += shift;
    r.Right += shift;
    // A selected round-corner tab grows two pixels on both ends and on the side away from the
    // card.
    if (roundSelected) {
        r.Left -= 2;
        r.Right += 2;
        r.Top -= 2;
    }
    return r;
}
} // namespace

TRect TFcCustomTabControl::TabRect(int32_t i) {
    const bool roundSel = FTabStyle == tsRoundCorners && i == FTabIndex;
    return StripRectToWindow(StripTabRect(FTabs->Items(i), FRowIndent, FTabSequence == tsReverse, roundSel));
}

std::vector<TPoint> TFcCustomTabControl::TabOutline(int32_t i) {
    const bool roundSel = FTabStyle == tsRoundCorners && i == FTabIndex;
    const TRect s = StripTabRect(FTabs->Items(i), FRowIndent, FTabSequence == tsReverse, roundSel);
    // The outline is built in strip coordinates, with the card side at bs, and then mapped point
    // by point.
    const int32_t lf = s.Left, t = s.Top, r = s.Right, bs = s.Bottom, c = FCutCornerSize;
    std::vector<TPoint> pts;
    switch (FTabStyle) {
    case tsSingleSlant:
        // Single slant: a 2-pixel chamfer top left and a right side slanting across the full
        // thickness. Double slant slants both sides. Cut corner cuts FCutCornerSize at top right.
        // The other styles have 2-pixel chamfers on both top corners.
        pts = {{lf, bs}, {lf, t + 2}, {lf + 2, t}, {r - (bs - t), t}, {r, bs}};
        break;
    case tsDoubleSlant:
        pts = {{lf, bs}, {lf + (bs - t), t}, {r - (bs - t), t}, {r, bs}};
        break;
    case tsCutCorner:
        pts = {{lf, bs}, {lf, t}, {r - c, t}, {r, t + c}, {r, bs}};
        break;
    default:
        pts = {{lf, bs}, {lf, t + 2}, {lf + 2, t}, {r - 2, t}, {r, t + 2}, {r, bs}};
    }
    for (TPoint& p : pts)
        p = StripToWindow(p);
    return pts;
}

win::HRGN TFcCustomTabControl::TabRegion(int32_t i) {
    // Regions are cached by window rectangle. UpdateLayout clears the cache, because the
    // rectangles change with the layout.
    const TRect key = TabRect(i);
    if (win::HRGN found = FRegionCache->Find(key))
        return found;
    const std::vector<TPoint> pts = TabOutline(i);
    std::vector<win::POINT> raw;
    for (const TPoint& p : pts)
        raw.push_back({p.X, p.Y});
    win::HRGN rgn = win::CreatePolygonRgn(raw.data(), int(raw.size()), win::ALTERNATE);
    if (!rgn)
        return nullptr;
    win::RECT box{};
    // The existing comment already covers this; only built regions that cover pixels reach the
    // cache.
    if (win::GetRgnBox(rgn, &box) == win::NULLREGION) {
        // A degenerate outline (a tab squeezed to nothing) covers no pixel: no region.
        win::DeleteObject(win::ToGdiObj(rgn));
        return nullptr;
    }
    FRegionCache->Add(key, rgn);
    return rgn;
}

// ---- Scrolling -----------------------------------------------------------------------------------------

bool TFcCustomTabControl::ScrollersNeeded() {
    if (FMultiLine)
        return false;
    // The test uses the unscrolled layout: the tab furthest along the strip is compared with the
    // room left after margins and the close button. In the reverse sequence that is the first
    // visible tab, whose mirrored raw edges are largest.
    const int32_t a1 = StripLength() - 2 * FMargin - CloseButtonSize();
    const int32_t k = FTabSequence == tsStandard ? LastVisibleTab() : FirstVisibleTab();
    return k >= 0 && FTabs->Items(k)->RawRect.Right > a1;
}

bool TFcCustomTabControl::TabShown(int32_t i) {
    if (i < 0 || i >= FTabs->Count() || !FTabs->Items(i)->Visible)
        return false;
    if (!FScrollersShown)
        return true;
    // The room left when the scroll buttons are shown also deducts both buttons.
    const int32_t a2 = StripLength() - 2 * ScrollButtonSize() - 2 * FMargin - CloseButtonSize();
    const int32_t o = ScrollOffset();
    const TRect& r = FTabs->Items(i)->RawRect;
    if (FTabSequence == tsStandard)
        return r.Left >= o && r.Right - o <= a2;
    return o >= r.Right && o - r.Left <= a2;
}

void TFcCustomTabControl::ScrollTabsForward() {
    const int32_t last = LastVisibleTab();
    // Nothing happens when already at the end, when no tab is visible, or when the last visible
    // tab is already shown.
    if (FFirstShownTab >= FTabs->Count() - 1 || last < 0 || TabShown(last))
        return;
    const int32_t old = FFirstShownTab;
    for (int32_t i = old + 1; i < FTabs->Count(); ++i) {
        // TabShown reads the offset from FFirstShownTab, so each candidate is set first and then
        // tested. If none passes, the old value is put back.
        FFirstShownTab = i;
        if (TabShown(i)) {
            LayoutChanged();
            return;
        }
    }
    FFirstShownTab = old;
}

void TFcCustomTabControl::ScrollTabsBack() {
    const int32_t first = FirstVisibleTab();
    // This mirrors ScrollTabsForward, stepping towards index 0.
    if (FFirstShownTab <= 0 || first < 0 || TabShown(first))
        return;
    const int32_t old = FFirstShownTab;
    for (int32_t i = old - 1; i >= 0; --i) {
        FFirstShownTab = i;
        if (TabShown(i)) {
            LayoutChanged();
            return;
        }
    }
    FFirstShownTab = old;
}

bool TFcCustomTabControl::UpRightScrollsForward() const {
    // This decides which way the scroller's up or right arrow scrolls, from the sequence and
    // whether the strip is on the right.
    return FTabSequence == tsStandard ? FTabOrientation != toRight : FTabOrientation == toRight;
}

void TFcCustomTabControl::PlaceButtons() {
    const TRect a = TabArea();
    const int32_t k = CloseButtonSize(), m = FMargin;
    const bool rev = FTabSequence == tsReverse;
    if (FScrollersShown)
        NeedScroller();
    if (FScroller) {
        const int32_t s = ScrollButtonSize();
        const bool vert = !HorizontalStrip();
        // The two buttons share one pixel, so the pair is 2s - 1 long.
        const int32_t w = vert ? s : 2 * s - 1, h = vert ? 2 * s - 1 : s;
        FScroller->SetOrientation(vert ? orVertical : orHorizontal);
        // A scroller that is not needed is moved to negative coordinates just outside the control,
        // not resized.
        if (!FScrollersShown) {
            FScroller->SetBounds(-FScroller->GetWidth(), -FScroller->GetHeight(), FScroller->GetWidth(),
                                 FScroller->GetHeight());
        } else {
            // With a close button, the scroller sits beyond it by the margin plus 2.
            const int32_t c = FShowCloseButton ? k + m + 2 : m;
            int32_t x = 0, y = 0;
            switch (FTabOrientation) {
            case toTop:
                x = rev ? a.Left + c : a.Right - (2 * s - 1) - 1 + (FShowShadow ? 0 : 2) - c;
                y = a.Bottom - s - 2;
                break;
            case toLeft:
                x = a.Right - s - 2;
                y = rev ? a.Bottom - (2 * s - 1) + 1 - c : a.Top + c;
                break;
            case toBottom:
                x = rev ? a.Left + c : a.Right - (2 * s - 1) + 1 - c;
                y = a.Top + 2;
                break;
            default:
                x = a.Left + 2;
                y = rev ? a.Top + c : a.Bottom - (2 * s - 1) + 1 - c;
            }
            FScroller->SetBounds(x, y, w, h);
            FScroller->SetVisible(true);
            FScroller->Invalidate();
        }
    }
    // During loading the close button is not created or placed.
    if (FShowCloseButton && !GetComponentState().Contains(vcl::csLoading)) {
        NeedCloseButton();
        int32_t x = 0, y = 0;
        switch (FTabOrientation) {
        case toTop:
            x = rev ? a.Left + m : a.Right - k - m - 1 + (FShowShadow ? 0 : 2);
            y = a.Bottom - k - 2;
            break;
        case toLeft:
            x = a.Right - k - 2;
            y = rev ? a.Bottom - k - m + 1 : a.Top + m;
            break;
        case toBottom:
            x = rev ? a.Left + m : a.Right - k - m + 1;
            y = a.Top + 2;
            break;
        default:
            x = a.Left + 2;
            y = rev ? a.Top + m : a.Bottom - k - m + 1;
        }
        FCloseButton->SetBounds(x, y, k, k);
        FCloseButton->SetVisible(true);
    }
}

// ---- Hit testing and selection -------------------------------------------------------------------------

int32_t TFcCustomTabControl::TabAtPos(int32_t x, int32_t y) {
    const int32_t count = FTabs->Count();
    if (count == 0 || FFirstShownTab < 0)
        return -1;
    auto hit = [&](int32_t i) {
        if (!TabShown(i))
            return false;
        const TRect r = TabRect(i);
        // check-conventions: allow(rect-test) the right and bottom edges count as inside here
        if (x < r.Left || x > r.Right || y < r.Top || y > r.Bottom)
            return false;
        win::HRGN rgn = TabRegion(i);
        // The bounding rectangle cheaply rules out most points; the region then decides within the
        // slanted or chamfered outline.
        return rgn && win::PtInRegion(rgn, x, y);
    };
    // The selected tab is tested first, so where it overlaps a neighbour (slants, an enlarged
    // round-corner selection) it wins.
    if (FTabIndex >= 0 && FTabIndex < count && hit(FTabIndex))
        return FTabIndex;
    // The others are tried from FFirstShownTab onwards, wrapping round past the last index.
    for (int32_t n = 0; n < count; ++n) {
        const int32_t i = (FFirstShownTab + n) % count;
        if (i != FTabIndex && hit(i))
            return i;
    }
    return -1;
}

bool TFcCustomTabControl::CanChange(int32_t newIndex) {
    if (FTabs->Count() == 0 || newIndex < 0 || newIndex >= FTabs->Count())
        return false;
    const TFcTabData* t = FTabs->Items(newIndex);
    // Disabled tabs may be chosen while designing. DoChanging can clear result to veto, and it is
    // only asked about a real change.
    bool result = t->Visible && (t->Enabled || GetComponentState().Contains(vcl::csDesigning));
    if (result && newIndex != FTabIndex)
        DoChanging(newIndex, result);
    return result;
}

void TFcCustomTabControl::SetTabIndex(int32_t value) {
    // While loading, the raw value is stored with no check and no events.
    if (GetComponentState().Contains(vcl::csLoading)) {
        FTabIndex = value;
        return;
    }
    ApplyTabIndex(value);
}

void TFcCustomTabControl::StoreTabIndex(int32_t value) {
    // Out-of-range values become -1. Unlike ApplyTabIndex, no CanChange or DoChange runs here.
    if (value < 0 || value >= FTabs->Count())
        value = -1;
    if (vcl::SetIfChanged(FTabIndex, value))
        LayoutChanged();
}

void TFcCustomTabControl::ApplyTabIndex(int32_t value) {
    // Clearing the selection needs no permission and fires no change events.
    if (value < 0 || value >= FTabs->Count()) {
        FTabIndex = -1;
        LayoutChanged();
        if (FCloseButton && FCloseButton->GetVisible())
            FCloseButton->Invalidate();
        return;
    }
    // FSkipCanChange lets EnsureValidSelection move the selection without asking again.
    const bool allowed = value == FTabIndex || FSkipCanChange || CanChange(value);
    if (allowed) {
        const int32_t old = FTabIndex;
        bool changed = old != value;
        FTabIndex = value;
        if (!FScrollersShown) {
            const int32_t row = FTabs->Items(value)->Row;
            // In multi-line mode the selected tab's row is moved next to the card.
            if (FMultiLine && row != 0) {
                BringRowToCard(row);
                changed = true;
            }
        } else if (value < FFirstShownTab) {
            FFirstShownTab = value;
            changed = true;
        } else {
            while (FFirstShownTab < FTabIndex && !TabShown(FTabIndex)) {
                ++FFirstShownTab;
                changed = true;
            }
        }
        if (changed) {
            LayoutChanged();
            if (FScroller)
                FScroller->Invalidate();
        }
        // Change events fire only when the index really changed. The designer is told only after
        // the first paint.
        if (old != value) {
            DoChange();
            if (GetComponentState().Contains(vcl::csDesigning) && FPaintedOnce)
                NotifyDesignerModified(this);
        }
    }
    // The close button is repainted even when the change was refused.
    if (FCloseButton && FCloseButton->GetVisible())
        FCloseButton->Invalidate();
}

void TFcCustomTabControl::BringRowToCard(int32_t s) {
    if (!FMultiLine)
        return;
    int32_t m = 0;
    for (int32_t i = 0; i < FTabs->Count(); ++i)
        if (FTabs->Items(i)->Visible)
            m = std::max(m, FTabs->Items(i)->Row);
    std::vector<std::pair<int32_t, int32_t>> across(size_t(m + 1), {0, 0});
    std::vector<bool> seen(size_t(m + 1), false);
    for (int32_t i = 0; i < FTabs->Count(); ++i) {
        const TFcTabData* t = FTabs->Items(i);
        // Each row's across-strip position is taken from its first visible tab.
        if (t->Visible && !seen[size_t(t->Row)]) {
            seen[size_t(t->Row)] = true;
            across[size_t(t->Row)] = {t->RawRect.Top, t->RawRect.Bottom};
        }
    }
    for (int32_t i = 0; i < FTabs->Count(); ++i) {
        TFcTabData* t = FTabs->Items(i);
        if (!t->Visible)
            continue;
        // Rows are rotated so row s becomes 0. For example, with m 2 and s 1, row 1 becomes 0, row
        // 2 becomes 1 and row 0 becomes 2. Only Top and Bottom change; StripTabRect applies the
        // new row's indent.
        const int32_t row = (t->Row + m - s + 1) % (m + 1);
        t->Row = row;
        t->RawRect.Top = across[size_t(row)].first;
        t->RawRect.Bottom = across[size_t(row)].second;
    }
}

void TFcCustomTabControl::EnsureValidSelection() {
    const int32_t count = FTabs->Count();
    if (FTabIndex >= count) {
        // The tabs went away under the selection.
        if (count == 0) {
            ApplyTabIndex(-1);
            return;
        }
    }
    if (FTabIndex < 0 || FirstVisibleTab() < 0)
        return;
    // start clamps a selection past the end to the last tab.
    const int32_t start = std::min(FTabIndex, count - 1);
    int32_t found = -1;
    // The search goes forward from start, then backward; CanChange may call DoChanging for each
    // candidate. For example, with selection 3 refused: 4 if allowed, otherwise 2. If none is
    // allowed, found stays -1 and the selection is cleared.
    for (int32_t i = start; i < count && found < 0; ++i)
        if (CanChange(i))
            found = i;
    for (int32_t i = start - 1; i >= 0 && found < 0; --i)
        if (CanChange(i))
            found = i;
    if (found == FTabIndex)
        return;
    FSkipCanChange = true;
    ApplyTabIndex(found);
    FSkipCanChange = false;
}

void TFcCustomTabControl::UpdateLayout() {
    if (!FLayoutDirty)
        return;
    // The flag is cleared before the work starts.
    FLayoutDirty = false;
    ComputeLayout();
    // Cached regions belong to the old rectangles.
    FRegionCache->Clear();
    FScrollersShown = ScrollersNeeded();
    if (FScrollersShown) {
        const int32_t count = FTabs->Count(), old = FFirstShownTab;
        // The search for the first shown tab goes forward from the old value, then backward, and
        // finally falls back to the first visible tab.
        int32_t i = std::max(0, old);
        bool ok = false;
        for (; i < count; ++i) {
            FFirstShownTab = i;
            if (TabShown(i)) {
                ok = true;
                break;
            }
        }
        for (i = std::min(old, count) - 1; !ok && i >= 0; --i) {
            FFirstShownTab = i;
            if (TabShown(i))
                ok = true;
        }
        if (!ok)
            FFirstShownTab = std::max(0, FirstVisibleTab());
    } else {
        FFirstShownTab = std::max(0, FirstVisibleTab());
    }
    // The selection is checked after the visible range is settled, because ApplyTabIndex may move
    // that range.
    EnsureValidSelection();
    AlignChildren();
}

void TFcCustomTabControl::AlignChildren() {
    // Children are realigned only when the child area differs from the one AlignControls last
    // recorded.
    if (ChildArea() != FLastClientRect)
        Realign();
}

void TFcCustomTabControl::AlignControls(vcl::TControl* control, TRect& rect) {
    // Buttons are placed before the child area is computed, and the base class aligns children
    // inside that area.
    PlaceButtons();
    rect = ChildArea();
    FLastClientRect = rect;
    vcl::TCustomControl::AlignControls(control, rect);
}

} // namespace controls
