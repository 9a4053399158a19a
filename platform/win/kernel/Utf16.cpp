/*
 * Converts between UTF-8, UTF-16 and UTF-32 one code point at a time. DecodeUtf8At reads one UTF-8
 * sequence and both UTF-8 sources build on it, while Utf16ToUtf8 pairs surrogates and writes
 * through AppendUtf8. Malformed input becomes U+FFFD and conversion goes on, so no call fails.
 */
#include "platform/win/kernel/Utf16.h"

#include <cstdint>

namespace win {

namespace {

// The code point that starts at text[i], and how many bytes it takes (U+FFFD and one byte for a bad byte, an
// overlong form, a surrogate or a value past U+10FFFF).
char32_t DecodeUtf8At(const std::string& text, size_t i, size_t* length) {
    const size_t n = text.size();
    // cont also checks bounds, so a sequence cut short by the end of the text falls through to a
    // one-byte U+FFFD, as do lone continuation bytes and leads F8 to FF.
    auto cont = [&](size_t k) { return k < n && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80; };
    unsigned char c = static_cast<unsigned char>(text[i]);
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
        cp = c;
    } else if ((c & 0xE0) == 0xC0 && cont(i + 1)) {
        cp = ((c & 0x1Fu) << 6) | (text[i + 1] & 0x3Fu);
        len = 2;
        // An overlong form such as C0 80 decodes to 0 and becomes U+FFFD, still taking both bytes
        // since len is already 2.
        if (cp < 0x80)
            cp = 0xFFFD;
    } else if ((c & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
        cp = ((c & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu);
        len = 3;
        // Three-byte overlongs and the surrogates ED A0 80 to ED BF BF become one U+FFFD for all
        // three bytes.
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
    } else if ((c & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        cp = ((c & 0x07u) << 18) | ((text[i + 1] & 0x3Fu) << 12) | ((text[i + 2] & 0x3Fu) << 6) |
             (text[i + 3] & 0x3Fu);
        len = 4;
        // F4 90 80 80 gives 0x110000, past the last code point; leads F5 to F7 also reach here and
        // are rejected.
        if (cp < 0x10000 || cp > 0x10FFFF)
            cp = 0xFFFD;
    }
    *length = len;
    return char32_t(cp);
}

} // namespace

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    // Each sequence of n bytes gives at most n units, so the text's byte count is always enough.
    out.reserve(text.size());
    // len is set by each decode before the step and is at least 1, so the loop always advances.
    for (size_t i = 0, len = 0; i < text.size(); i += len) {
        uint32_t cp = DecodeUtf8At(text, i, &len);
        if (cp >= 0x10000) {
            // U+1F600 becomes 0xF600 here, then D83D and DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::u32string Utf8ToUtf32(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0, len = 0; i < text.size(); i += len)
        out += DecodeUtf8At(text, i, &len);
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        // Four bytes for U+10000 to U+10FFFF: U+1F600 gives F0 9F 98 80.
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    // One byte per unit is reserved; the string grows past that for non-ASCII text.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        // A high surrogate followed by a low one is joined and both units consumed: D83D DE00
        // gives U+1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

} // namespace win
