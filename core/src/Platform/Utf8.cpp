/*
 * Converts between UTF-8 bytes and wide text holding one code point per character. Encoding goes
 * through Append, which replaces values it cannot encode. The three reading functions step through
 * the text with DecodeAt and differ only in what they do when it reports 0: Decode gives up,
 * DecodeEscaped writes the byte out in hex, and FirstInvalid returns the position.
 */
#include "Platform/Utf8.h"

namespace zav::Utf8 {

void Append(std::string& out, char32_t c)
{
    // Surrogates are refused as well as values past the last code point. The replacement then
    // takes the three-byte branch below.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // U+20AC gives E2 82 AC: the top four bits go in the lead byte, then six bits in each
        // following byte.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string Encode(std::wstring_view text)
{
    std::string out;
    // One byte per character is the least needed; text beyond ASCII makes the string grow.
    out.reserve(text.size());
    for (wchar_t c : text)
        Append(out, static_cast<char32_t>(c));
    return out;
}

namespace {

// The length of the well-formed sequence at i, with its code point in c; 0 when it is malformed.
size_t DecodeAt(std::string_view text, size_t i, char32_t& c)
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    // The number of continuation bytes, and below it the smallest code point that needs such a
    // length.
    int extra;
    char32_t minimum;
    if (b0 < 0x80) {
        c = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1; c = b0 & 0x1F; minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2; c = b0 & 0x0F; minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3; c = b0 & 0x07; minimum = 0x10000;
    } else {
        // A continuation byte in lead position, or F8 and above.
        return 0;
    }
    // The lead byte needs extra more bytes after it, so exactly extra bytes left is still one
    // short.
    if (text.size() - i <= static_cast<size_t>(extra))
        return 0;
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80. c has been written by
    // now, so callers use it only when the length is not 0.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return static_cast<size_t>(extra) + 1;
}

}  // namespace

// On false, out keeps the characters decoded before the malformed sequence.
bool Decode(std::string_view text, std::wstring& out)
{
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        const size_t length = DecodeAt(text, i, c);
        if (length == 0)
            return false;
        out.push_back(static_cast<wchar_t>(c));
        i += length;
    }
    return true;
}

std::wstring DecodeEscaped(std::string_view text)
{
    static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        const size_t length = DecodeAt(text, i, c);
        if (length != 0) {
            out.push_back(static_cast<wchar_t>(c));
            i += length;
            continue;
        }
        // Only one byte is consumed, so decoding resumes at the very next: E2 82 41 becomes
        // \xE2\x82A.
        const auto byte = static_cast<unsigned char>(text[i]);
        out += L"\\x";
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0F]);
        ++i;
    }
    return out;
}

// Gives the offset of the sequence's lead byte, not of the byte that broke it: 41 E2 82 yields 1.
size_t FirstInvalid(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        const size_t length = DecodeAt(text, i, c);
        if (length == 0)
            return i;
        i += length;
    }
    return std::string_view::npos;
}

}  // namespace zav::Utf8
