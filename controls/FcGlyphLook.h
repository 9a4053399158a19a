// How a check box or a radio button draws its glyph. Four looks, chosen in this order: a custom strip when
// one is given, the visual style when themes are active, the marker bitmaps of the hot-track look, the
// classic frame. For the control's state the look answers the strip cell, the themed part and the classic
// frame state, so both controls share the order and the arithmetic; the marker colours stay each control's.
#pragma once

#include "platform/win/gdi/Edges.h"

#include <cstdint>

namespace controls {

enum class TFcGlyphKind { RadioButton, CheckBox };
enum class TFcGlyphLookKind { Strip, Themed, Markers, Classic };

// The state a glyph shows. Check: 0 unchecked, 1 checked, 2 grayed (a check box only).
struct TFcGlyphState {
    int32_t Check = 0;
    bool Enabled = true;
    bool Pressed = false;
    bool Hot = false;
};

class TFcGlyphLook {
public:
    TFcGlyphLook(TFcGlyphKind kind, bool customStrip, bool themesEnabled, bool hotTrack);

    TFcGlyphLookKind Look() const { return FLook; }
    // The cells of a custom strip: one row of check states each for enabled, pressed and disabled.
    static int32_t StripCells(TFcGlyphKind kind) { return 3 * CheckStates(kind); }
    int32_t StripCell(const TFcGlyphState& state) const;
    // The visual style's part (a TThemedButton code).
    int ThemePart(const TFcGlyphState& state) const;
    // Whether the themed glyph is drawn over the parent's image (a check box) or over the control's colour.
    bool ThemedOverParent() const { return FKind == TFcGlyphKind::CheckBox; }
    // The DrawFrameControl flags of the classic look.
    win::UINT ClassicState(const TFcGlyphState& state) const;

private:
    static int32_t CheckStates(TFcGlyphKind kind) { return kind == TFcGlyphKind::CheckBox ? 3 : 2; }
    // 0 normal, 1 hot, 2 pressed, 3 disabled: the order of the theme's states and of the strip's rows.
    static int32_t Row(const TFcGlyphState& state);

    TFcGlyphKind FKind;
    TFcGlyphLookKind FLook;
};

} // namespace controls
