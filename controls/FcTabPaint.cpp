// The tab control's painting: everything goes to the off-screen buffer, which is copied to the window in
// one step.
#include "controls/FcTabs.h"

#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/Text.h"

#include <algorithm>

namespace controls {

// Renders the tab control into FBuffer. Paint lays out, fills the background and hands over to
// DrawTabsAndCards. That method draws the back rows' tabs first, each back row's card when the
// walk drops to a lower row, then the selected tab and finally the row-0 card. A tab with a region
// gets its background, image, highlight bar and caption clipped to it, and is then outlined.
// Outlines, card frames and shadows are queued as codes in FLineOps and replayed by RunLineOps
// (called from DrawTab and DrawCard), which empties the queue. Rectangles are inclusive, hence the
// +1 on fills and line ends.
std::vector<std::string> FcTabCaptionLines(const std::string& caption);

namespace {

// Codes of the FLineOps queue: a flat pen change, a pen move, a line to the point, and the two
// shadow weights, which blend black into the pixels from the current pen position to the point.
enum : uint8_t { opFlatPen, opMove, opLine, opShadow30, opShadow15 };

// Pixel extent of s in the DC's selected font; a failed measurement counts as zero size rather
// than throwing.
win::TSize TextSize(win::HDC dc, const std::string& s) {
    win::SIZE z{0, 0};
    if (!win::GetTextExtentPoint32(dc, s.data(), int(s.size()), &z))
        return {0, 0};
    return {z.cx, z.cy};
}

// Inclusive coordinates: only an inverted rectangle is empty, so Left == Right still means a
// one-pixel-wide column.
bool RectEmpty(const TRect& r) { return r.Right < r.Left || r.Bottom < r.Top; }

} // namespace

void TFcCustomTabControl::Paint() {
    FPaintedOnce = true;
    // Layout is brought up to date before anything is measured or drawn.
    UpdateLayout();
    const int32_t w = GetWidth(), h = GetHeight();
    // The buffer follows the control's full size and is only reallocated when a dimension differs.
    if (FBuffer->GetWidth() != w || FBuffer->GetHeight() != h)
        FBuffer->SetSize(w, h);
    vcl::TCanvas* c = FBuffer->GetCanvas();
    const TRect r{0, 0, GetClientWidth(), GetClientHeight()};
    bool handled = false;
    // A DoPaintBackground handler that sets handled replaces both the parent-image copy and the
    // solid fill.
    DoPaintBackground(c, r, handled);
    if (!handled) {
        if (FTransparent)
            PaintParentImageOnCanvas(this, c, false);
        else {
            c->GetBrush()->SetStyle(vcl::bsSolid);
            c->GetBrush()->SetColor(FBackgroundColor);
            c->FillRect(r);
        }
    }
    PlaceButtons();
    DrawTabsAndCards(c);
    // Only the client area is copied, from the buffer's origin to the window's.
    win::BitBlt(GetCanvas()->GetHandle(), 0, 0, r.Right, r.Bottom, c->GetHandle(), 0, 0, win::SRCCOPY);
    // The hot-repaint flag lasts for this paint only; while it is set, DrawCard leaves out the
    // card shadow.
    FHotRepaintOnly = false;
}

void TFcCustomTabControl::DrawTabsAndCards(vcl::TCanvas* canvas) {
    const int32_t count = FTabs->Count();
    if (count > 0) {
        // first0 is the lowest index of a visible tab on row 0, or -1 when there is none.
        int32_t first0 = -1;
        for (int32_t i = 0; i < count && first0 < 0; ++i)
            if (FTabs->Items(i)->Visible && FTabs->Items(i)->Row == 0)
                first0 = i;
        // b is the tab just before first0, wrapping to the last index when first0 is 0 or absent,
        // so the walk below goes backwards and reaches first0 last.
        const int32_t b = first0 <= 0 ? count - 1 : first0 - 1;
        // c is the row whose card is still owed, starting at the back row.
        int32_t c = FRowCount - 1;
        for (int32_t n = 0; n < count; ++n) {
            // Wrapped index; the extra + count corrects C++'s negative remainder. Example: count
            // 5, first0 2, so b is 1, and n = 0..4 gives 1, 0, 4, 3, 2 ((1 - 3) % 5 is -2, plus 5
            // gives 3).
            const int32_t i = ((b - n) % count + count) % count;
            const TFcTabData* t = FTabs->Items(i);
            // The selected tab is skipped here and drawn after the loop so it overlaps its
            // neighbours.
            if (!t->Visible || i < FFirstShownTab || i == FTabIndex || !TabShown(i))
                continue;
            // Meeting a tab of a lower row first draws the owed card, so back rows' cards lie
            // under front rows' tabs; a jump over several rows draws only card c.
            if (c > 0 && t->Row < c) {
                DrawCard(canvas, c);
                c = t->Row;
            }
            DrawTab(canvas, i);
        }
        // Row 1's card is still owed when no unselected row-0 tab followed the row-1 tabs.
        if (c == 1)
            DrawCard(canvas, 1);
        if (FTabIndex >= 0 && FTabIndex >= FFirstShownTab && TabShown(FTabIndex))
            DrawTab(canvas, FTabIndex);
    }
    // Row 0's card is drawn last, also when there are no tabs.
    DrawCard(canvas, 0);
}

void TFcCustomTabControl::DrawTab(vcl::TCanvas* canvas, int32_t i) {
    const TRect r = TabRect(i);
    const win::HDC dc = canvas->GetHandle();
    win::RECT clip{};
    win::GetClipBox(dc, &clip);
    // Skipped when the tab rectangle lies wholly outside the DC's clip box; Right and Bottom count
    // as inside the tab.
    if (r.Right < clip.Left || r.Left >= clip.Right || r.Bottom < clip.Top || r.Top >= clip.Bottom)
        return;
    // Without a region, background and content are skipped but the outline is still drawn.
    if (win::HRGN rgn = TabRegion(i)) {
        // The buffer carries no clipping of its own: the tab's region clips its background and content and
        // is taken away again afterwards (the canvas keeps its objects selected throughout).
        if (win::SelectClipRgn(dc, rgn) == 0)
            throw vcl::Exception("Error saving device context");
        DrawTabBackground(canvas, i, r);
        DrawTabContent(canvas, i, r);
        if (win::SelectClipRgn(dc, nullptr) == 0)
            throw vcl::Exception("Error restoring device context");
    }
    const std::vector<TPoint> p = TabOutline(i);
    // Each style's outline has a fixed point count: 4 for double slant, 6 for round corners, 5 for
    // the others; any other count is an error rather than a wrong shape.
    const size_t expected = FTabStyle == tsDoubleSlant ? 4 : FTabStyle == tsRoundCorners ? 6 : 5;
    if (p.size() != expected)
        throw vcl::Exception("Incorrect number of points in tab shape");
    FLineOps.push_back({opFlatPen, {}});
    // Round corners: the segment between points 4 and 5 is drawn alone, then a path from point 4
    // back to 0; left tabs use the mirror, 1 to 0 alone and then 1 up to 5.
    if (FTabStyle == tsRoundCorners) {
        const int order[] = {4, 5, 4, 3, 2, 1, 0};
        const int mirror[] = {1, 0, 1, 2, 3, 4, 5};
        const int* o = FTabOrientation == toLeft ? mirror : order;
        FLineOps.push_back({opMove, p[size_t(o[0])]});
        FLineOps.push_back({opLine, p[size_t(o[1])]});
        FLineOps.push_back({opMove, p[size_t(o[2])]});
        for (int k = 3; k < 7; ++k)
            FLineOps.push_back({opLine, p[size_t(o[k])]});
    } else {
        FLineOps.push_back({opMove, p[0]});
        for (size_t k = 1; k < p.size(); ++k)
            FLineOps.push_back({opLine, p[k]});
    }
    // Replays and empties the queue, pen change included.
    RunLineOps(canvas);
}

void TFcCustomTabControl::DrawTabBackground(vcl::TCanvas* canvas, int32_t i, const TRect& r) {
    // Grown by one on the right and bottom because FillRect leaves those edges out while the tab
    // rectangle includes them.
    const TRect fill{r.Left, r.Top, r.Right + 1, r.Bottom + 1};
    bool handled = false;
    // A handler that sets handled takes over the whole fill, the selected tab's included.
    DoPaintTabBackground(canvas, i, fill, handled);
    if (handled)
        return;
    const TFcTabData* t = FTabs->Items(i);
    TColor face, unselected, shadow;
    // With coloured tabs the face, the unselected colour and the shadow (30 darker) all come from
    // the tab's own colour.
    if (FUseColoredTabs) {
        face = unselected = t->Color;
        shadow = DarkerColor(t->Color, 30);
    } else {
        face = GetColor();
        unselected = FTabColors->GetUnselected();
        shadow = FTabColors->GetShadow();
    }
    canvas->GetBrush()->SetStyle(vcl::bsSolid);
    if (i == FTabIndex) {
        canvas->GetBrush()->SetColor(face);
        canvas->FillRect(fill);
    } else if (FUseGradients && DisplayHasFullColor()) {
        switch (FTabOrientation) {
        case toTop:
            FillGradient(canvas, fill, gdVertical, unselected, shadow, 1);
            break;
        case toLeft:
            FillGradient(canvas, fill, gdHorizontal, unselected, shadow, 1);
            break;
        case toBottom:
            FillGradient(canvas, fill, gdVertical, shadow, unselected, 1);
            break;
        default:
            FillGradient(canvas, fill, gdHorizontal, shadow, unselected, 1);
        }
    } else {
        canvas->GetBrush()->SetColor(unselected);
        canvas->FillRect(fill);
    }
}

// ContentRect of a cut-corner tab: the cut corner's room on the side the text starts from.
TRect TFcCustomTabControl::CutCornerContentRect(TRect r) const {
    const int32_t s = FCutCornerSize;
    const bool top = FTabOrientation == toTop, bottom = FTabOrientation == toBottom;
    const bool left = FTabOrientation == toLeft, right = FTabOrientation == toRight;
    // Top and bottom strips. Example, horizontal text on a top tab with s 6 and r {0,0,80,24}:
    // inflating gives {9,1,71,23}, then Top + 3 gives {9,4,71,23}.
    if (HorizontalStrip()) {
        if (VerticalText()) {
            r = win::Inflate(r, -4, -1);
            if (top)
                r.Top += s + 3;
            else
                r.Bottom -= s + 3;
        } else {
            r = win::Inflate(r, -(s + 3), -1);
            if (top)
                r.Top += 3;
            else
                r.Bottom -= 3;
        }
        // Bottom tabs move down one pixel, as in ContentRect's finishHorz.
        if (bottom)
            r = win::Offset(r, 0, 1);
    } else {
        // Left and right strips: Left on left tabs, Right otherwise, loses 5, plus s + 3 along the
        // text for vertical text or s more for horizontal text.
        if (VerticalText()) {
            r = win::Inflate(r, -1, -(s + 3));
            if (left)
                r.Left += 5;
            else
                r.Right -= 5;
        } else {
            r = win::Inflate(r, -1, -4);
            if (left)
                r.Left += s + 5;
            else
                r.Right -= s + 5;
        }
        // Right tabs move right one pixel, as in ContentRect's finishVert.
        if (right)
            r = win::Offset(r, 1, 0);
    }
    return r;
}

// Insets the tab rectangle by tab style to the area for image and caption; the tab index is not
// used.
TRect TFcCustomTabControl::ContentRect(int32_t, const TRect& tab) {
    TRect r = tab;
    const bool top = FTabOrientation == toTop, bottom = FTabOrientation == toBottom;
    const bool left = FTabOrientation == toLeft, right = FTabOrientation == toRight;
    const bool horz = HorizontalStrip();
    // Height and width of the whole tab, taken before any inset; they feed SlantOverlap.
    const int32_t th = r.Bottom - r.Top, tw = r.Right - r.Left;
    // Common end for top and bottom strips: one pixel right and two off the outer edge; bottom
    // tabs then move down one.
    auto finishHorz = [&] {
        r = win::Offset(r, 1, 0);
        if (top)
            r.Top += 2;
        if (bottom) {
            r.Bottom -= 2;
            r = win::Offset(r, 0, 1);
        }
    };
    // The same for left and right strips, with the axes swapped.
    auto finishVert = [&] {
        r = win::Offset(r, 0, 1);
        if (left)
            r.Left += 2;
        if (right) {
            r.Right -= 2;
            r = win::Offset(r, 1, 0);
        }
    };
    switch (FTabStyle) {
    // Example, a top tab {0,0,100,20} with SlantOverlap giving 5: inset {1,1,99,19}, Right - 12
    // gives 87, shift 2 gives {3,1,89,19}, finishHorz {4,3,90,19}, final inset {5,4,89,18}.
    case tsSingleSlant:
        r = win::Inflate(r, -1, -1);
        if (horz) {
            r.Right -= 2 * SlantOverlap(th) + 2;
            r = win::Offset(r, 2, 0);
            finishHorz();
        } else {
            if (left) {
                r.Top += 2 * SlantOverlap(tw) + 2;
                r = win::Offset(r, 0, -2);
            } else {
                r.Bottom -= 2 * SlantOverlap(tw) + 2;
                r = win::Offset(r, 0, 2);
            }
            finishVert();
        }
        break;
    // Double slant: the rectangle first grows by one along the strip, then loses SlantOverlap at
    // both slanted ends; vertical tabs also gain 2 at the bottom.
    case tsDoubleSlant:
        if (horz) {
            r = win::Inflate(r, 1, -1);
            r.Left += SlantOverlap(th);
            r.Right -= SlantOverlap(th);
            finishHorz();
        } else {
            r = win::Inflate(r, -1, 1);
            r.Top += SlantOverlap(tw);
            r.Bottom -= SlantOverlap(tw);
            r.Bottom += 2;
            finishVert();
        }
        break;
    case tsCutCorner: r = CutCornerContentRect(r); break;
    // Round corners and any other style: a plain inset, 4 along the text direction and 2 across
    // it.
    default:
        r = VerticalText() ? win::Inflate(r, -2, -4) : win::Inflate(r, -4, -2);
    }
    // A final one-pixel inset for every style.
    return win::Inflate(r, -1, -1);
}

// The tab's image placed in the content rectangle cr by ImagePosition and its alignments; gives the rest of
// cr, where the caption goes.
TRect TFcCustomTabControl::DrawTabImage(vcl::TCanvas* canvas, int32_t i, const TRect& cr) {
    const TFcTabData* t = FTabs->Items(i);
    // With no DisabledIndex the ImageIndex decides; with one, the index that would be drawn for
    // the Enabled state decides. No image list means no image and no room taken.
    const bool hasImage = FImages && (t->DisabledIndex == -1 ? t->ImageIndex != -1
                                                             : (t->Enabled ? t->ImageIndex : t->DisabledIndex) != -1);
    const int32_t iw = hasImage ? FImages->GetWidth() : 0, ih = hasImage ? FImages->GetHeight() : 0;
    const int32_t m = hasImage ? FImageMargin : 0;
    // For the four side positions image and text split cr, with the margin between them only when
    // there is an image; other positions, such as ipStretch, leave both covering all of cr.
    TRect text = cr, image = cr;
    switch (FImagePosition) {
    case ipLeft:
        text.Left += iw + m;
        image.Right = image.Left + iw;
        break;
    case ipTop:
        text.Top += ih + m;
        image.Bottom = image.Top + ih;
        break;
    case ipRight:
        text.Right -= iw + m;
        image.Left = image.Right - iw;
        break;
    case ipBottom:
        text.Bottom -= ih + m;
        image.Top = image.Bottom - ih;
        break;
    default:
        break;
    }
    if (hasImage) {
        int32_t x = image.Left, y = image.Top;
        if (FImagePosition != ipStretch) {
            // Example: an image rectangle 40 wide, iw 16, centred, gives x + 12; ipStretch keeps
            // the top-left corner.
            if (FImageAlignment == haCenter)
                x += (image.Right - image.Left - iw) / 2;
            else if (FImageAlignment == haRight)
                x = image.Right - iw;
            if (FImageAlignmentVertical == vaCenter)
                y += (image.Bottom - image.Top - ih) / 2;
            else if (FImageAlignmentVertical == vaBottom)
                y = image.Bottom - ih;
        }
        // Without a disabled image the list draws ImageIndex with the Enabled flag; with one, the
        // chosen image is drawn as enabled.
        if (t->DisabledIndex == -1)
            FImages->Draw(canvas, x, y, t->ImageIndex, t->Enabled);
        else
            FImages->Draw(canvas, x, y, t->Enabled ? t->ImageIndex : t->DisabledIndex, true);
    }
    return text;
}

// The highlight bar of the selected or hot tab along its outer edge (hot: in the hot-track colour).
void TFcCustomTabControl::DrawHighlightBar(vcl::TCanvas* canvas, const TRect& tab, bool hotBar) {
    // Grown one pixel each way before being cut to the band.
    TRect g = win::Inflate(tab, 1, 1);
    // The band at the outer edge: 6 pixels for top and left tabs, 4 for bottom and right ones.
    switch (FTabOrientation) {
    case toTop:
        g.Bottom = g.Top + 6;
        break;
    case toLeft:
        g.Right = g.Left + 6;
        break;
    case toBottom:
        g.Top = g.Bottom - 4;
        break;
    default:
        g.Left = g.Right - 4;
    }
    TColor barColor = FTabColors->GetHighlightBar();
    if (hotBar) {
        if (FHotTrackColorType == htctActual)
            barColor = FHotTrackColor;
        else {
            const uint8_t hue = HueOfColor(FHotTrackColor);
            barColor = HSL240ToColor(uint8_t(hue < 120 ? hue + 120 : hue - 120), 240, 140);
        }
    }
    canvas->GetBrush()->SetStyle(vcl::bsSolid);
    canvas->GetBrush()->SetColor(barColor);
    canvas->FillRect(g);
}

void TFcCustomTabControl::DrawTabContent(vcl::TCanvas* canvas, int32_t i, const TRect& tab) {
    const TFcTabData* t = FTabs->Items(i);
    const TRect text = DrawTabImage(canvas, i, ContentRect(i, tab));

    // Colour, style and the bar.
    const bool hot = i == FHotTab && t->Enabled && FHotTrack;
    // Style codes passed to DoGetTextColor: 0 hot, 1 selected, 2 other, and 3 and 4 for the
    // disabled highlight and shadow below.
    TFcTextStyle style = 2;
    TColor color = FTextColors->GetUnselected();
    bool bar = false, hotBar = false;
    if (hot) {
        style = 0;
        color = FHotTrackStyle == htsText ? FHotTrackColor : FTextColors->GetSelected();
        // A hot tab gets the hot bar only with the tab hot-track style; the selected tab gets the
        // plain bar under the same style while hot tracking is on.
        hotBar = bar = FHotTrackStyle == htsTab;
    } else if (i == FTabIndex) {
        style = 1;
        color = FTextColors->GetSelected();
        bar = FHotTrack && FHotTrackStyle == htsTab;
    }
    // The bar goes after the image and before the caption, so the caption is written over it.
    if (bar)
        DrawHighlightBar(canvas, tab, hotBar);

    if (t->Enabled) {
        bool handled = false;
        // The handler may change color; its handled flag is not read.
        DoGetTextColor(i, style, color, handled);
        DrawCaption(canvas, i, text, color, 0, 0);
    } else {
        // Disabled captions are written twice: the highlight one pixel right and down, then the
        // shadow on top at the normal place.
        TColor hi = FTextColors->GetDisabledHighlight(), sh = FTextColors->GetDisabledShadow();
        bool handled = false;
        DoGetTextColor(i, 3, hi, handled);
        DrawCaption(canvas, i, text, hi, 1, 1);
        handled = false;
        DoGetTextColor(i, 4, sh, handled);
        DrawCaption(canvas, i, text, sh, 0, 0);
    }
}

// The caption's area narrowed across its lines by the text alignment; ext is the whole caption's extent.
TRect TFcCustomTabControl::AlignCaptionArea(TRect area, const win::TSize& ext) const {
    const bool rightTabs = FTabOrientation == toRight;
    if (!VerticalText()) {
        // Horizontal text: vertical alignment shrinks the area to the caption's height; centring
        // takes slack / 2 off each side, so an odd slack leaves one pixel over. Example: height
        // 30, ext.cy 13, slack 17: Top + 8, Bottom - 8, height 14.
        const int32_t slack = (area.Bottom - area.Top) - ext.cy;
        if (FTextAlignmentVertical == vaCenter) {
            area.Top += slack / 2;
            area.Bottom -= slack / 2;
        } else if (FTextAlignmentVertical == vaBottom)
            area.Top = area.Bottom - ext.cy;
    } else {
        // Vertical text aligns across the lines: Left on right tabs and Right on other tabs narrow
        // the area to the edge opposite where CaptionLineOrigin starts the lines; the other cases
        // need no narrowing, as lines already start at their edge.
        const int32_t slack = (area.Right - area.Left) - ext.cx;
        if (FTextAlignment == haCenter) {
            area.Left += slack / 2;
            area.Right -= slack / 2;
        } else if (rightTabs && FTextAlignment == haLeft)
            area.Right = area.Left + ext.cx;
        else if (!rightTabs && FTextAlignment == haRight)
            area.Left = area.Right - ext.cx;
    }
    return area;
}

// Where a caption line of size ls starts in the aligned area, after lines of thickness before: vertical
// text runs down on right tabs and up on the others.
TPoint TFcCustomTabControl::CaptionLineOrigin(const TRect& area, const win::TSize& ls, int32_t before) const {
    if (!VerticalText()) {
        // Horizontal text: lines stack downward from the top, each placed across by the horizontal
        // alignment.
        const int32_t slack = (area.Right - area.Left) - ls.cx;
        const int32_t off = FTextAlignment == haLeft ? 0 : FTextAlignment == haCenter ? slack / 2 : slack;
        return {area.Left + off, area.Top + before};
    }
    const int32_t slack = (area.Bottom - area.Top) - ls.cx;
    if (FTabOrientation == toRight) {
        const int32_t off = FTextAlignmentVertical == vaTop ? 0 : FTextAlignmentVertical == vaCenter ? slack / 2 : slack;
        return {area.Right - before, area.Top + off};
    }
    const int32_t off = FTextAlignmentVertical == vaTop ? slack : FTextAlignmentVertical == vaCenter ? slack / 2 : 0;
    return {area.Left + before, area.Bottom - off};
}

// The tab font underlined (bold for the current tab when bold), turned as the text is.
win::HFONT TFcCustomTabControl::CreateUnderlinedTabFont(bool bold) {
    // A copy, so FTabFont itself is not changed; the caller deletes the returned font.
    vcl::TFont f;
    f.Assign(FTabFont.get());
    vcl::TFontStyles st = f.GetStyle();
    if (bold)
        st.Include(vcl::fsBold);
    st.Include(vcl::fsUnderline);
    f.SetStyle(st);
    return CreateRotatedFont(&f, FontAngle());
}

// The focus rectangle around the aligned text area.
void TFcCustomTabControl::DrawCaptionFocus(win::HDC dc, const TRect& area) {
    // Widened by one pixel in x for top and bottom strips and in y for side strips; on
    // round-corner tabs the outer side is then pulled in, by 1 for top and bottom and by 2 for
    // left and right.
    TRect f = HorizontalStrip() ? win::Inflate(area, 1, 0) : win::Inflate(area, 0, 1);
    if (FTabStyle == tsRoundCorners) {
        switch (FTabOrientation) {
        case toTop:
            f.Top += 1;
            break;
        case toLeft:
            f.Left += 2;
            break;
        case toBottom:
            f.Bottom -= 1;
            break;
        default:
            f.Right -= 2;
        }
    }
    win::DrawFocusRect(dc, &f);
}

void TFcCustomTabControl::DrawCaption(vcl::TCanvas* canvas, int32_t i, TRect area, TColor color, int32_t dx,
                                      int32_t dy) {
    const TFcTabData* t = FTabs->Items(i);
    const win::HDC dc = canvas->GetHandle();
    const bool bold = FBoldCurrentTab && i == FTabIndex;
    // The tab font, bold for the current tab when asked, stays selected until RestoreTabFont at
    // the end, so every measurement below uses it.
    SelectTabFont(dc, bold);
    const bool vert = VerticalText();
    const bool rightTabs = FTabOrientation == toRight;
    // The area is aligned against the extent of the whole caption; each line is then placed inside
    // it.
    area = AlignCaptionArea(area, CaptionExtent(dc, t->Caption));
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, win::COLORREF(vcl::ColorToRGB(color)));

    // The underlined font for an accelerator, made on first need.
    win::HFONT underline = nullptr;
    // Created lazily, at most once per call, and shared by all lines; deleted once they are
    // written.
    auto underlined = [&]() {
        if (!underline)
            underline = CreateUnderlinedTabFont(bold);
        return underline;
    };

    int32_t before = 0;
    for (const std::string& line : FcTabCaptionLines(t->Caption)) {
        const size_t amp = line.find('&');
        // Lines are measured with the accelerator mark removed, so their placement matches what is
        // printed.
        win::TSize ls = TextSize(dc, vcl::RemoveAccelChars(line, vcl::TAccelMarks::First));
        const TPoint origin = CaptionLineOrigin(area, ls, before);
        // before grows by each line's height, giving the next line's offset across the text.
        before += ls.cy;
        int32_t x = origin.X + dx, y = origin.Y + dy;
        // The pieces: before the "&", the accelerator underlined, the rest.
        auto write = [&](const std::string& piece, win::HFONT font) {
            if (piece.empty())
                return;
            win::HGDIOBJ old = nullptr;
            if (font)
                old = win::SelectObject(dc, win::ToGdiObj(font));
            win::TextOut(dc, x, y, piece.data(), int(piece.size()));
            const win::TSize e = TextSize(dc, piece);
            if (font)
                win::SelectObject(dc, old);
            if (!vert)
                x += e.cx;
            else if (rightTabs)
                y += e.cx;
            else
                y -= e.cx;
        };
        // Only the first & in a line is treated: && prints one &, any other character after it is
        // underlined unless the font already is, and a & at the line's end prints nothing more.
        if (amp == std::string::npos) {
            write(line, nullptr);
        } else {
            write(line.substr(0, amp), nullptr);
            if (amp + 1 < line.size()) {
                if (line[amp + 1] == '&')
                    write("&", nullptr);
                else {
                    const bool already = FTabFont->GetStyle().Contains(vcl::fsUnderline);
                    write(line.substr(amp + 1, 1), already ? nullptr : underlined());
                }
                // The rest, further & marks included, is printed as it stands; substr at the end
                // gives an empty piece, which write skips.
                write(line.substr(amp + 2), nullptr);
            }
        }
    }
    if (underline)
        win::DeleteObject(win::ToGdiObj(underline));
    // Only the unshifted pass may draw the focus rectangle, so a disabled caption written twice
    // gets it once.
    if (dx == 0 && dy == 0 && FShowFocusRect && i == FTabIndex && Focused())
        DrawCaptionFocus(dc, area);
    RestoreTabFont(dc);
}

// A line of the card's frame from x1 to x2 (inclusive) at y, and one from y1 to y2 at x; nothing when empty.
void TFcCustomTabControl::AddHLine(int32_t x1, int32_t x2, int32_t y) {
    // LineTo leaves the end point out, hence x2 + 1 to include x2; x1 == x2 still gives one pixel.
    if (x2 < x1)
        return;
    FLineOps.push_back({opMove, {x1, y}});
    FLineOps.push_back({opLine, {x2 + 1, y}});
}

void TFcCustomTabControl::AddVLine(int32_t x, int32_t y1, int32_t y2) {
    // Same for a vertical line; y2 + 1 includes y2.
    if (y2 < y1)
        return;
    FLineOps.push_back({opMove, {x, y1}});
    FLineOps.push_back({opLine, {x, y2 + 1}});
}

// The card's frame (left l, top t, right r, bottom b) when the selected tab stands on it: the edge along the
// strip leaves the tab's foot open; a full frame adds the other three edges.
void TFcCustomTabControl::FrameBesideSelectedTab(int32_t l, int32_t t, int32_t r, int32_t b) {
    // a and z, the outline's first and last points, bound the tab's foot; the strip edge is drawn
    // up to each and the pixels between stay open. Round corners narrow the gap by one at each
    // end. Example, top tab, a.X 20, z.X 80, round corners: lines l..21 and 79..r at t, leaving
    // 22..78 open.
    const std::vector<TPoint> p = TabOutline(FTabIndex);
    TPoint a = p.front(), z = p.back();
    const int32_t round = FTabStyle == tsRoundCorners ? 1 : 0;
    const bool full = FShowFullFrame;
    switch (FTabOrientation) {
    case toTop: {
        const int32_t lo = std::min(a.X, z.X) + round, hi = std::max(a.X, z.X) - round;
        AddHLine(l, lo, t);
        AddHLine(hi, r, t);
        break;
    }
    case toBottom: {
        // Without a full frame the bottom, left and right edges sit one pixel outside the card, as
        // in DrawCard's single edge.
        const int32_t y = full ? b : b + 1;
        const int32_t lo = std::min(a.X, z.X) + round, hi = std::max(a.X, z.X) - round;
        AddHLine(l, lo, y);
        AddHLine(hi, r, y);
        break;
    }
    case toLeft: {
        const int32_t x = full ? l : l - 1;
        const int32_t lo = std::min(a.Y, z.Y) + round, hi = std::max(a.Y, z.Y) - round;
        AddVLine(x, t, lo);
        AddVLine(x, hi, b);
        break;
    }
    default: {
        const int32_t x = full ? r : r + 1;
        const int32_t lo = std::min(a.Y, z.Y) + round, hi = std::max(a.Y, z.Y) - round;
        AddVLine(x, t, lo);
        AddVLine(x, hi, b);
    }
    }
    // A full frame adds the three edges that do not face the strip.
    if (full) {
        if (FTabOrientation != toTop)
            AddHLine(l, r, t);
        if (FTabOrientation != toLeft)
            AddVLine(l, t, b);
        if (FTabOrientation != toBottom)
            AddHLine(l, r, b);
        if (FTabOrientation != toRight)
            AddVLine(r, t, b);
    }
}

void TFcCustomTabControl::DrawCard(vcl::TCanvas* canvas, int32_t row) {
    const TRect card = CardRect(row);
    // An inverted card rectangle gets neither fill nor frame.
    if (RectEmpty(card))
        return;
    TRect fill = card;
    // With the card shown the fill also covers the inclusive right and bottom edges.
    if (FShowCard) {
        fill.Right += 1;
        fill.Bottom += 1;
    }
    bool handled = false;
    DoPaintCardBackground(canvas, row, fill, handled);
    if (!handled) {
        canvas->GetBrush()->SetStyle(vcl::bsSolid);
        // Coloured tabs give the card the selected tab's colour; with no selection it takes the
        // control colour.
        canvas->GetBrush()->SetColor(FUseColoredTabs && FTabIndex >= 0 ? FTabs->Items(FTabIndex)->Color
                                                                         : GetColor());
        canvas->FillRect(fill);
    }
    if (!FShowCardFrame)
        return;
    const int32_t l = card.Left, t = card.Top;
    // The shadow is drawn only for top tabs in standard sequence with ShowShadow; the frame then
    // shrinks by 2 on the right and bottom to leave room for it.
    const bool shadow = FTabOrientation == toTop && FTabSequence == tsStandard && FShowShadow;
    const int32_t r = shadow ? card.Right - 2 : card.Right, b = shadow ? card.Bottom - 2 : card.Bottom;
    FLineOps.push_back({opFlatPen, {}});
    // The gap for the selected tab appears only on row 0's card and only when that tab is shown
    // and lies on row 0.
    const bool selShown = row == 0 && FTabIndex >= 0 && FTabIndex >= FFirstShownTab && TabShown(FTabIndex) &&
                          FTabs->Items(FTabIndex)->Row == 0;
    if (selShown) {
        FrameBesideSelectedTab(l, t, r, b);
    } else if (FShowFullFrame) {
        AddHLine(l, r, t);
        AddVLine(l, t, b);
        AddHLine(l, r, b);
        AddVLine(r, t, b);
    } else {
        // Otherwise only the edge along the strip, one pixel outside the card for left, bottom and
        // right tabs.
        switch (FTabOrientation) {
        case toTop:
            AddHLine(l, r, t);
            break;
        case toLeft:
            AddVLine(l - 1, t, b);
            break;
        case toBottom:
            AddHLine(l, r, b + 1);
            break;
        default:
            AddVLine(r + 1, t, b);
        }
    }
    // Left out during a hot-track-only repaint.
    if (shadow && !FHotRepaintOnly) {
        // The two-pixel strip right of and below the frame: 30/255 black next to it, 15/255 outside.
        FLineOps.push_back({opMove, {r + 1, t + 1}});
        FLineOps.push_back({opShadow30, {r + 1, b + 1}});
        FLineOps.push_back({opShadow30, {l + 1, b + 1}});
        FLineOps.push_back({opMove, {r + 2, t + 2}});
        FLineOps.push_back({opShadow15, {r + 2, b + 2}});
        FLineOps.push_back({opShadow15, {l + 2, b + 2}});
    }
    RunLineOps(canvas);
}

void TFcCustomTabControl::RunLineOps(vcl::TCanvas* canvas) {
    // The parent image is only rendered when the queue holds a shadow op.
    bool anyShadow = false;
    for (const LineOp& op : FLineOps)
        anyShadow |= op.Code == opShadow30 || op.Code == opShadow15;
    std::unique_ptr<vcl::TBitmap> parent;
    if (anyShadow) {
        parent = std::make_unique<vcl::TBitmap>();
        parent->SetSize(GetWidth(), GetHeight());
        // Shadows blend against a control-sized copy of the parent's image, what lies behind the
        // control, not against the buffer's current pixels.
        PaintParentImageOnCanvas(this, parent->GetCanvas(), false);
    }
    // The last move, line or shadow end point, where the next shadow segment starts.
    TPoint pen{0, 0};
    for (const LineOp& op : FLineOps) {
        switch (op.Code) {
        case opFlatPen:
            canvas->GetPen()->SetStyle(vcl::psSolid);
            canvas->GetPen()->SetWidth(1);
            canvas->GetPen()->SetColor(FlatShade());
            break;
        case opMove:
            canvas->MoveTo(op.P.X, op.P.Y);
            pen = op.P;
            break;
        case opLine:
            canvas->LineTo(op.P.X, op.P.Y);
            pen = op.P;
            break;
        default: {
            const uint8_t weight = op.Code == opShadow30 ? 30 : 15;
            // A shadow segment covers every pixel from the pen to the point, both ends included;
            // for an axis-parallel segment such as (r+1, t+1) to (r+1, b+1) that is the whole
            // column. A segment off both axes gets only its first row and column.
            const int32_t x1 = std::min(pen.X, op.P.X), x2 = std::max(pen.X, op.P.X);
            const int32_t y1 = std::min(pen.Y, op.P.Y), y2 = std::max(pen.Y, op.P.Y);
            for (int32_t y = y1; y <= y2; ++y)
                for (int32_t x = x1; x <= x2; ++x) {
                    if (x1 != x2 && y1 != y2 && !(x == x1 || y == y1))
                        continue;
                    const TColor under = parent->GetCanvas()->GetPixel(x, y);
                    canvas->SetPixel(x, y, BlendColors(vcl::clBlack, under, weight));
                }
            // The pen moves to the segment end so a following line or shadow continues from there.
            canvas->MoveTo(op.P.X, op.P.Y);
            pen = op.P;
        }
        }
    }
    // Emptied so the next replay runs only newly queued ops.
    FLineOps.clear();
}

} // namespace controls
