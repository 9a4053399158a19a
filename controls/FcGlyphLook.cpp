/*
 * Turns a check box's or radio button's state into what each look draws. The constructor fixes the
 * look by precedence: strip, then themes, then hot-track markers, then classic. Row ranks disabled
 * over pressed over hot and feeds both the strip cell and the themed part. The classic look builds
 * its DrawFrameControl flags straight from the state.
 */
#include "controls/FcGlyphLook.h"

#include "controls/FcThemeServices.h"

namespace controls {

TFcGlyphLook::TFcGlyphLook(TFcGlyphKind kind, bool customStrip, bool themesEnabled, bool hotTrack)
    : FKind(kind), FLook(customStrip     ? TFcGlyphLookKind::Strip
                         : themesEnabled ? TFcGlyphLookKind::Themed
                         : hotTrack      ? TFcGlyphLookKind::Markers
                                         : TFcGlyphLookKind::Classic) {}

int32_t TFcGlyphLook::Row(const TFcGlyphState& state) {
    if (!state.Enabled)
        return 3;
    if (state.Pressed)
        return 2;
    return state.Hot ? 1 : 0;
}

int32_t TFcGlyphLook::StripCell(const TFcGlyphState& state) const {
    // A strip has no hot row: hot shows as normal.
    static constexpr int32_t StripRow[] = {0, 0, 1, 2};
    // Example: a disabled, checked check box is row 3 and strip row 2, so its cell is 2 * 3 + 1 =
    // 7.
    return StripRow[Row(state)] * CheckStates(FKind) + state.Check;
}

int TFcGlyphLook::ThemePart(const TFcGlyphState& state) const {
    // Four states per check state, in the order of Row.
    const int first =
        FKind == TFcGlyphKind::CheckBox ? tbCheckBoxUncheckedNormal : tbRadioButtonUncheckedNormal;
    // Example: a hot, checked radio button is the first part + 4 * 1 + 1.
    return first + 4 * state.Check + Row(state);
}

win::UINT TFcGlyphLook::ClassicState(const TFcGlyphState& state) const {
    win::UINT flags = FKind == TFcGlyphKind::CheckBox ? win::DFCS_BUTTONCHECK
                                                      : win::DFCS_BUTTONRADIO | win::DFCS_TRANSPARENT;
    if (state.Check == 1)
        flags |= win::DFCS_CHECKED;
    else if (state.Check == 2)
        flags |= win::DFCS_CHECKED | win::DFCS_BUTTON3STATE;
    if (state.Pressed)
        flags |= win::DFCS_PUSHED;
    if (!state.Enabled)
        flags |= win::DFCS_INACTIVE;
    return flags;
}

} // namespace controls
