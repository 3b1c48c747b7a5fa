/*
 * Pins the number behind every named easing method at compile time and writes a method as its
 * script text. A changed number or a wider type fails the build here, before stored values can be
 * misread.
 */
#include "Code/88.Managers/TweenMgr/TweenMethod.h"

namespace zav {

// Saves store these numbers: never renumber.
static_assert(sizeof(TweenMethod) == 1);
static_assert(static_cast<int>(TweenMethod::Linear) == 1);
static_assert(static_cast<int>(TweenMethod::InQuad) == 2);
static_assert(static_cast<int>(TweenMethod::OutQuad) == 3);
static_assert(static_cast<int>(TweenMethod::InOutQuad) == 4);
static_assert(static_cast<int>(TweenMethod::InExpo) == 5);
static_assert(static_cast<int>(TweenMethod::OutExpo) == 6);
static_assert(static_cast<int>(TweenMethod::InOutExpo) == 7);
static_assert(static_cast<int>(TweenMethod::InCirc) == 8);
static_assert(static_cast<int>(TweenMethod::OutCirc) == 9);
static_assert(static_cast<int>(TweenMethod::InOutCirc) == 10);
static_assert(static_cast<int>(TweenMethod::InBack) == 11);
static_assert(static_cast<int>(TweenMethod::OutBack) == 12);
static_assert(static_cast<int>(TweenMethod::InOutBack) == 13);
static_assert(static_cast<int>(TweenMethod::InElastic) == 14);
static_assert(static_cast<int>(TweenMethod::OutElastic) == 15);
static_assert(static_cast<int>(TweenMethod::InOutElastic) == 16);
static_assert(static_cast<int>(TweenMethod::InBounce) == 17);
static_assert(static_cast<int>(TweenMethod::OutBounce) == 18);
static_assert(static_cast<int>(TweenMethod::InOutBounce) == 19);
// Number 20 has no name, so the list jumps from 19 to 21; closing the gap would shift this entry
// and the next.
static_assert(static_cast<int>(TweenMethod::NoApply) == 21);
static_assert(static_cast<int>(TweenMethod::unknown) == 22);

std::wstring to_string(const TweenMethod& value)
{
    // The signed step makes bytes from 128 up negative, so 200 is written as "a-56"; to_wstring
    // prints the number as digits, not as a character.
    const auto number = static_cast<int8_t>(static_cast<uint8_t>(value));
    return L"a" + std::to_wstring(number);
}

}  // namespace zav
