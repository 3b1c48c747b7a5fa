// UTF-8 to UTF-32 conversion at the boundary between engine text (std::wstring) and files or libraries.
#pragma once

#include <string>
#include <string_view>

namespace zav::Utf8 {

// Appends one code point; a value that is not a code point becomes U+FFFD.
void Append(std::string& out, char32_t c);

// Engine text to UTF-8.
std::string Encode(std::wstring_view text);

// UTF-8 to engine text; false on malformed input (overlongs, surrogates, truncation, stray bytes).
bool Decode(std::string_view text, std::wstring& out);

// UTF-8 to engine text for messages (log entries, library and parser reasons): nothing is lost, each
// byte that is not part of a well-formed sequence becomes the four characters \xNN (upper-case hex).
// Data that is not a message uses Decode, which refuses such text.
std::wstring DecodeEscaped(std::string_view text);

// The byte offset of the first malformed sequence, by the rules of Decode; npos when there is none.
size_t FirstInvalid(std::string_view text);

}  // namespace zav::Utf8
