// Vertical text: the Unicode vertical orientation of every code point, the characters that stay
// upright, and the vertical presentation forms of CJK punctuation and brackets.
#pragma once

#include <cstdint>

namespace zav::Formatter {

enum class VerticalOrientation : uint8_t { U = 1, R = 2, Tu = 3, Tr = 4 };

VerticalOrientation getVerticalOrientation(wchar_t ch);
// Rotated by 90 degrees in a column: orientation R or Tr, except ASCII letters, digits and space.
bool isRotatedInVerticalText(wchar_t ch);
// The mapped character, or ch itself when it has no vertical form.
wchar_t toVerticalForm(wchar_t ch);
wchar_t fromVerticalForm(wchar_t ch);

}  // namespace zav::Formatter
