/*
 * Keeps one table of caption strings: twelve rows of IKWordCount entries, with row language - 1
 * holding that language, so English is row 0 and msUser row 11. The table is built on first use
 * from the English list and the included translated rows, and the msUser row stays empty until
 * IKSetWordText fills it. IKGetWordText reads an entry and falls back to English for an empty one.
 * For msSystem it picks the row from IKUserPrimaryLanguage, which reads the locale environment
 * variables. IKFillWordTable rewrites the built-in rows and leaves msUser alone.
 */
#include "imaging/core/IKCaptions.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace imaging {

namespace {

// There is one row for each TMsgLanguage from msEnglish to msUser; msSystem has no row of its own
// and is resolved to one of them.
constexpr int32_t CaptionsRows = 12;

using TCaptionsTable = std::array<std::string, CaptionsRows * IKWordCount>;

// Declared ahead because its definition comes after the public functions, in a second anonymous
// namespace, while CaptionsTable below already calls it.
void FillCaptions(TCaptionsTable& table);

// Filled at its first use, not before main (a tool that shows no caption never pays for the 12 rows of
// strings); the application may change msUser entries afterwards.
TCaptionsTable& CaptionsTable() {
    // A function-local static is initialised once, at the first call, and the language guarantees
    // this even when several threads make that first call together. Entries FillCaptions never
    // writes (the whole msUser row) start as empty strings.
    static TCaptionsTable table = [] {
        TCaptionsTable filled;
        FillCaptions(filled);
        return filled;
    }();
    return table;
}

// Entry w is the English caption of word w; FillCaptions copies this list into row 0, which is
// also the fallback for every empty entry.
const char* const CaptionsEnglish[IKWordCount] = {"Preview",
                                                  "Original",
                                                  "Result",
                                                  "OK",
                                                  "Cancel",
                                                  "Lock preview",
                                                  "Copy Result to Original",
                                                  "Contrast",
                                                  "Brightness",
                                                  "Hue",
                                                  "Saturation",
                                                  "Value",
                                                  "Base color",
                                                  "New color",
                                                  "Luminosity",
                                                  "Red",
                                                  "Green",
                                                  "Blue",
                                                  "Filter values",
                                                  "Presets",
                                                  "Divisor",
                                                  "Load",
                                                  "Save",
                                                  "Equalization",
                                                  "Threshold",
                                                  "Equalize",
                                                  "Histogram",
                                                  "Gray",
                                                  "Light",
                                                  "Left",
                                                  "Top",
                                                  "Width",
                                                  "Height",
                                                  "Color",
                                                  "Original image quantity",
                                                  "Lens",
                                                  "Refraction",
                                                  "Parameters Preview",
                                                  "Quality",
                                                  "DCT method",
                                                  "Smoothing factor",
                                                  "Gray scale",
                                                  "Optimal Huffman",
                                                  "Original size",
                                                  "Compressed size",
                                                  "Advanced",
                                                  "Progressive",
                                                  "Compression",
                                                  "Image index",
                                                  "Photometric",
                                                  "Scanned document info",
                                                  "Name",
                                                  "Description",
                                                  "Page name",
                                                  "Page number",
                                                  "of",
                                                  "Horiz. Position (inch)",
                                                  "Vert. Position (inch)",
                                                  "Colors",
                                                  "Transparent",
                                                  "Transparent color",
                                                  "Interlaced",
                                                  "Background",
                                                  "Horiz. Position",
                                                  "Vert. Position",
                                                  "Delay time",
                                                  "Filter",
                                                  "Wave",
                                                  "Amplitude",
                                                  "Wave length",
                                                  "Phase",
                                                  "Reflective",
                                                  "User filter",
                                                  "Morphing filters",
                                                  "Window size",
                                                  "Maximum",
                                                  "Minimum",
                                                  "Opening",
                                                  "Closing",
                                                  "Rotate",
                                                  "Flip",
                                                  "Horizontal",
                                                  "Vertical",
                                                  "Frequency domain image",
                                                  "Select the region to clean",
                                                  "Clear",
                                                  "Reset",
                                                  "Animate",
                                                  "Load filter",
                                                  "Save filter",
                                                  "Bump map",
                                                  "Print",
                                                  "Margins",
                                                  "inches",
                                                  "Right",
                                                  "Bottom",
                                                  "Position",
                                                  "Size",
                                                  "Normal",
                                                  "Fit to page",
                                                  "Stretch to page",
                                                  "Specified size",
                                                  "Gamma correction",
                                                  "Value",
                                                  "Print Setup",
                                                  "Left Margin",
                                                  "Top Margin",
                                                  "Right Margin",
                                                  "Bottom Margin",
                                                  "Location/size",
                                                  "Top Left",
                                                  "Top Center",
                                                  "Top Right",
                                                  "Center Left",
                                                  "Center",
                                                  "Center Right",
                                                  "Bottom Left",
                                                  "Bottom Center",
                                                  "Bottom Right",
                                                  "Close",
                                                  "Apply",
                                                  "Measure Units",
                                                  "Units",
                                                  "Rate"};

// The rows msItalian..msPolish.
#include "imaging/core/IKCaptionsText.inc"

} // namespace

// The entry sits at index (language - 1) * IKWordCount + word; for msGerman (3) and word 5 that is
// 2 * 124 + 5 = 253. A change to a built-in row lasts only until IKFillWordTable runs again, while
// msUser entries keep what is set here.
void IKSetWordText(TMsgLanguage language, uint8_t word, const std::string& text) {
    if (language < msEnglish || language > msUser || word >= IKWordCount)
        return;
    CaptionsTable()[size_t((language - 1) * IKWordCount + word)] = text;
}

// Only the first non-empty variable counts, even when its code is unknown, so LC_ALL=C gives 9
// without LANG being read.
int32_t IKUserPrimaryLanguage() {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string locale;
    for (const char* n : names)
        if (const char* v = std::getenv(n); v && *v) {
            locale = v;
            break;
        }
    // The code is the text before the first '_', '.' or '@': "de_DE.UTF-8" gives "de" and so 7.
    // With none of them, npos makes substr keep the whole text; an empty locale gives an empty
    // code that matches nothing and ends at 9. Matching is case-sensitive.
    std::string lang = locale.substr(0, locale.find_first_of("_.@"));
    static const struct {
        const char* Code;
        int32_t Id;
    } ids[] = {{"de", 7},  {"el", 8},  {"en", 9},  {"es", 10}, {"fr", 12}, {"it", 16},
               {"nl", 19}, {"pl", 21}, {"pt", 22}, {"ru", 25}, {"sv", 29}};
    for (const auto& e : ids)
        if (lang == e.Code)
            return e.Id;
    return 9;
}

// A word at or above IKWordCount gives an empty string for every language.
std::string IKGetWordText(uint8_t word, TMsgLanguage language) {
    if (word >= IKWordCount)
        return {};
    const auto& table = CaptionsTable();
    // Only the ids with a case below choose their own row; any other id, including the 9, 21 and
    // 29 that IKUserPrimaryLanguage can return, selects the English row. This path returns the
    // entry as it stands, without the empty-entry fallback used for named languages.
    if (language == msSystem) {
        TMsgLanguage row = msEnglish;
        switch (IKUserPrimaryLanguage()) {
        case 7:
            row = msGerman;
            break;
        case 8:
            row = msGreek;
            break;
        case 10:
            row = msSpanish;
            break;
        case 12:
            row = msFrench;
            break;
        case 16:
            row = msItalian;
            break;
        case 19:
            row = msDutch;
            break;
        case 22:
            row = msPortuguese;
            break;
        case 25:
            row = msRussian;
            break;
        default:
            break;
        }
        return table[size_t((row - 1) * IKWordCount + word)];
    }
    // Values above msUser are read as English. msSystem has already returned, so language - 1
    // below is never negative.
    if (language > msUser)
        language = msEnglish;
    const std::string& text = table[size_t((language - 1) * IKWordCount + word)];
    // An empty entry, such as any msUser word that was never set, falls back to index word, which
    // is the English text in row 0.
    return text.empty() ? table[size_t(word)] : text;
}

// Rewrites row 0 and the translated rows. msUser entries survive because FillCaptions never writes
// row 11.
void IKFillWordTable() {
    FillCaptions(CaptionsTable());
}

namespace {

// Row 0 comes from CaptionsEnglish, then rows msItalian - 1 through msPolish - 1 come from
// CaptionsTranslatedRows, whose first index counts from msItalian (0 for Italian, 9 for Polish).
void FillCaptions(TCaptionsTable& table) {
    for (int32_t w = 0; w < IKWordCount; ++w)
        table[size_t(w)] = CaptionsEnglish[w];
    for (int32_t row = msItalian; row <= msPolish; ++row)
        for (int32_t w = 0; w < IKWordCount; ++w)
            table[size_t((row - 1) * IKWordCount + w)] = CaptionsTranslatedRows[row - msItalian][w];
}

} // namespace

} // namespace imaging
