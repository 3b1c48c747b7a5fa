#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "Platform/Utf8.h"

namespace zav {
namespace {

// The offset of the first bad sequence, Decode refusing exactly the texts that have one, and the
// form for messages keeping every byte of them.
TEST(Utf8, FirstInvalidNamesTheSequenceDecodeRefuses)
{
    constexpr size_t none = std::string_view::npos;
    const struct {
        std::string text;
        size_t first_invalid;
        std::wstring escaped;
    } cases[] = {
        {"", none, L""},
        {"plain ascii", none, L"plain ascii"},
        {"\xE3\x81\x82\xF0\x9F\x98\x80", none, L"\u3042\U0001F600"},  // a three- and a four-byte sequence
        {"ab\xC0\x80", 2, L"ab\\xC0\\x80"},                           // overlong
        {"a\xED\xA0\x80", 1, L"a\\xED\\xA0\\x80"},                    // surrogate
        {"\xF4\x90\x80\x80", 0, L"\\xF4\\x90\\x80\\x80"},             // above U+10FFFF
        {"ok\xE3\x81", 2, L"ok\\xE3\\x81"},                           // truncated at the end
        {"\x80", 0, L"\\x80"},                                        // stray continuation byte
        {"x\xE3\x41\x82", 1, L"x\\xE3A\\x82"},                        // continuation byte missing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8::FirstInvalid(c.text), c.first_invalid) << c.text;
        std::wstring out;
        EXPECT_EQ(Utf8::Decode(c.text, out), c.first_invalid == none) << c.text;
        EXPECT_EQ(Utf8::DecodeEscaped(c.text), c.escaped) << c.text;
    }
}

}  // namespace
}  // namespace zav
