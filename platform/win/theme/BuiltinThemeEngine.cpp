// The built-in engine: every themed part the program uses, drawn by one recipe in the colours of a scheme.
#include "platform/win/theme/BuiltinTheme.h"

#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/Text.h"
#include "platform/win/theme/UxTheme.h"

#include <algorithm>
#include <cctype>

namespace win {

namespace {

// Class names are matched without regard to case by comparing upper-cased copies.
std::string BuiltinUpper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// Fills with the DC's background colour: no brush is made for each of a gradient's rows.
void BuiltinFill(HDC dc, const TRect& r, COLORREF c) {
    // ETO_OPAQUE with an empty string fills r with the background colour and draws no text. The
    // previous colour is restored afterwards, so the DC's state is unchanged.
    COLORREF old = SetBkColor(dc, c);
    ExtTextOut(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
    SetBkColor(dc, old);
}

bool BuiltinIntersect(TRect* out, const TRect& a, const TRect& b) {
    *out = Intersect(a, b);
    // True when the two rectangles overlap, with the overlap written to *out.
    return !out->IsEmpty();
}

// Rectangles beyond the coordinate space of the GDI (27 bits) are refused: their arithmetic could overflow.
bool BuiltinSaneRect(const TRect& r) {
    // The limit is 2^27, and every side of r must lie strictly within plus or minus that value.
    constexpr int32_t limit = 1 << 27;
    return win::Contains(TRect{-limit + 1, -limit + 1, limit - 1, limit - 1}, r);
}

// The scheme's colours are copied once, at construction. Most methods first map (class, part,
// state) through BuiltinFindState and refuse combinations the table lacks. Drawing, regions and
// the content rect are all derived from that one part record.
class BuiltinThemeEngine final : public IThemeEngine {
public:
    explicit BuiltinThemeEngine(ThemeScheme scheme) : FScheme(scheme), FColors(BuiltinSchemeColors(scheme)) {}

    int FindClass(const std::string& name) override {
        // "toolbar" and "TOOLBAR" both find bcToolBar. An unknown name gives -1.
        std::string key = BuiltinUpper(name);
        for (int i = 0; i < bcCount; ++i)
            if (BuiltinUpper(BuiltinClassName(i)) == key)
                return i;
        return -1;
    }

    std::string ClassName(int cls) override { return BuiltinClassName(cls); }

    HRESULT ThemeName(std::string* file, std::string* color, std::string* size) override {
        *file = "Luna.msstyles";
        *color = FScheme == tsOlive ? "HomeStead" : FScheme == tsSilver ? "Metallic" : "NormalColor";
        *size = "NormalSize";
        return S_OK;
    }

    bool IsPartDefined(int cls, int part, int state) override {
        BuiltinPart p;
        BuiltinState s;
        return BuiltinFindState(cls, part, state, &p, &s);
    }

    HRESULT DrawBackground(int cls, HDC dc, int part, int state, const TRect& rect, const TRect* clip) override {
        BuiltinPart p;
        BuiltinState s;
        if (!BuiltinFindState(cls, part, state, &p, &s) || !BuiltinSaneRect(rect))
            return E_INVALIDARG;
        // The paint is cut to the rect, and also to the clip when one is given. A clip that misses
        // the rect draws nothing yet still succeeds.
        TRect limit = rect;
        if (clip && !BuiltinIntersect(&limit, rect, *clip))
            return S_OK;
        // Pieces are filled in the shape's order, so later ones (rings, border, glyph) overpaint
        // the face.
        for (const BuiltinPaint& paint : BuiltinBuildShape(FColors, p, s, rect).Paint) {
            TRect r;
            if (BuiltinIntersect(&r, paint.Rect, limit))
                BuiltinFill(dc, r, paint.Color);
        }
        return S_OK;
    }

    HRESULT DrawText(int cls, HDC dc, int part, int state, const std::string& text, DWORD flags, DWORD,
                     const TRect& rect) override {
        BuiltinPart p;
        BuiltinState s;
        if (!BuiltinFindState(cls, part, state, &p, &s))
            return E_INVALIDARG;
        COLORREF oldColor = SetTextColor(dc, BuiltinTextColor(FColors, s.Visual));
        int oldMode = SetBkMode(dc, TRANSPARENT);
        TRect r = rect;
        // DT_CALCRECT is stripped so the call always draws. r is a copy, so the caller's rect is
        // left unchanged.
        win::DrawText(dc, text.c_str(), int(text.size()), &r, flags & ~DT_CALCRECT);
        SetBkMode(dc, oldMode);
        SetTextColor(dc, oldColor);
        return S_OK;
    }

    // The content lies Margin pixels inside every side: bounds {0, 0, 20, 10} with a margin of 2
    // give {2, 2, 18, 8}.
    HRESULT ContentRect(int cls, HDC, int part, int state, const TRect& bounds, TRect* content) override {
        BuiltinPart p;
        BuiltinState s;
        if (!BuiltinFindState(cls, part, state, &p, &s) || !BuiltinSaneRect(bounds))
            return E_INVALIDARG;
        *content = {bounds.Left + p.Margin, bounds.Top + p.Margin, bounds.Right - p.Margin,
                    bounds.Bottom - p.Margin};
        return S_OK;
    }

    HRESULT PartSize(int cls, HDC, int part, int state, const TRect* rect, int kind, TSize* size) override {
        BuiltinPart p;
        BuiltinState s;
        if (!BuiltinFindState(cls, part, state, &p, &s))
            return E_INVALIDARG;
        // Every part fills the rect it is drawn in; a part with a size of its own reports it as its true one.
        bool stretches = p.TrueSize.cx == 0;
        // TS_MIN gives the smallest size, and TS_DRAW with a rect gives that rect's size. Anything
        // else, TS_TRUE included, gives the fixed size, or the smallest one for a stretching part,
        // so toolbar part 2 reports {12, 12}.
        if (kind == TS_MIN)
            *size = p.MinSize;
        else if (kind == TS_DRAW && rect)
            *size = {rect->Width(), rect->Height()};
        else
            *size = stretches ? p.MinSize : p.TrueSize;
        return S_OK;
    }

    HRESULT BackgroundRegion(int cls, HDC, int part, int state, const TRect& rect, HRGN* region) override {
        BuiltinPart p;
        BuiltinState s;
        if (!BuiltinFindState(cls, part, state, &p, &s) || !BuiltinSaneRect(rect))
            return E_INVALIDARG;
        // The region is the union of the shape's cover rectangles, and an empty cover gives an
        // empty region. The caller owns *region.
        HRGN result = CreateRectRgn(0, 0, 0, 0);
        HRGN piece = CreateRectRgn(0, 0, 0, 0);
        for (const TRect& r : BuiltinBuildShape(FColors, p, s, rect).Cover) {
            SetRectRgn(piece, r.Left, r.Top, r.Right, r.Bottom);
            CombineRgn(result, result, piece, RGN_OR);
        }
        DeleteObject(piece);
        *region = result;
        return S_OK;
    }

    HRESULT DrawEdge(int cls, HDC dc, int part, int state, const TRect& dest, UINT edge, UINT flags,
                     TRect* content) override {
        BuiltinPart p;
        BuiltinState s;
        // Part 0 asks for a plain edge and needs state 0. Any other part must be in the table.
        if (part != 0 && !BuiltinFindState(cls, part, state, &p, &s))
            return E_INVALIDARG;
        if ((part == 0 && state != 0) || !BuiltinSaneRect(dest))
            return E_INVALIDARG;
        // Each ring drawn takes one pixel off every flagged side. EDGE_RAISED with BF_RECT on {0,
        // 0, 10, 10} leaves {2, 2, 8, 8} as the content.
        TRect r = dest;
        // The outer ring first, then the inner one; raised rings are light at the top and left.
        struct Ring {
            UINT Raised, Sunken;
            COLORREF Light, Dark;
        } rings[] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, FColors.SeparatorLight, FColors.MenuBorder},
                     {BDR_RAISEDINNER, BDR_SUNKENINNER, FColors.BarLight, FColors.SeparatorDark}};
        for (const Ring& ring : rings) {
            if (!(edge & (ring.Raised | ring.Sunken)))
                continue;
            // When both bits of a ring are set, the raised colours win.
            bool raised = edge & ring.Raised;
            COLORREF topLeft = raised ? ring.Light : ring.Dark, bottomRight = raised ? ring.Dark : ring.Light;
            if (flags & BF_LEFT)
                BuiltinFill(dc, {r.Left, r.Top, r.Left + 1, r.Bottom}, topLeft);
            if (flags & BF_TOP)
                BuiltinFill(dc, {r.Left, r.Top, r.Right, r.Top + 1}, topLeft);
            if (flags & BF_RIGHT)
                BuiltinFill(dc, {r.Right - 1, r.Top, r.Right, r.Bottom}, bottomRight);
            if (flags & BF_BOTTOM)
                BuiltinFill(dc, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, bottomRight);
            r = {r.Left + ((flags & BF_LEFT) ? 1 : 0), r.Top + ((flags & BF_TOP) ? 1 : 0),
                 r.Right - ((flags & BF_RIGHT) ? 1 : 0), r.Bottom - ((flags & BF_BOTTOM) ? 1 : 0)};
        }
        // BF_MIDDLE fills whatever the rings leave with the menu background.
        if ((flags & BF_MIDDLE) && !r.IsEmpty())
            BuiltinFill(dc, r, FColors.MenuBackground);
        if (content)
            *content = r;
        return S_OK;
    }

    bool PartiallyTransparent(int cls, int part, int state) override {
        BuiltinPart p;
        BuiltinState s;
        return BuiltinFindState(cls, part, state, &p, &s) && BuiltinPartiallyTransparent(p.Look);
    }

    HRESULT Color(int cls, int part, int state, int property, COLORREF* color) override {
        BuiltinPart p;
        BuiltinState s;
        if (!BuiltinFindState(cls, part, state, &p, &s)) {
            // Colours are the theme's for every part and state of a class it has.
            p = BuiltinPart{};
            s = BuiltinState{};
        }
        COLORREF from = 0, to = 0;
        BuiltinFaceColors(FColors, p.Look, s.Visual, &from, &to);
        // The fill colour is the mean of the face gradient's two ends. A normal blue frame runs
        // from (221, 236, 254) to (129, 169, 226), giving (175, 202, 240).
        COLORREF face = RGB(uint8_t((GetRValue(from) + GetRValue(to)) / 2),
                            uint8_t((GetGValue(from) + GetGValue(to)) / 2),
                            uint8_t((GetBValue(from) + GetBValue(to)) / 2));
        switch (property) {
        case TMT_BORDERCOLOR: *color = BuiltinBorderColor(FColors, s.Visual); return S_OK;
        case TMT_FILLCOLOR: *color = face; return S_OK;
        case TMT_TEXTCOLOR: *color = BuiltinTextColor(FColors, s.Visual); return S_OK;
        case TMT_COLOR:
            // TMT_COLOR is answered only for part 1 of bcButton.
            if (cls == bcButton && part == 1) {
                *color = face;
                return S_OK;
            }
            return E_FAIL;
        default: return E_FAIL;
        }
    }

private:
    ThemeScheme FScheme;
    BuiltinColors FColors;
};

} // namespace

std::shared_ptr<IThemeEngine> CreateBuiltinThemeEngine(ThemeScheme scheme) {
    // The classic scheme is drawn in the blue colours.
    return std::make_shared<BuiltinThemeEngine>(scheme == tsClassic ? tsBlue : scheme);
}

} // namespace win
