#include "Code/80.Obj/Text/Textbox/Format/FormatterVertical.h"

#include <algorithm>
#include <unordered_map>

namespace zav::Formatter {

namespace {

struct VerticalOrientationRange {
    uint32_t first;
    uint32_t last;
    uint8_t value;
};

constexpr VerticalOrientationRange kVerticalOrientationRanges[] = {
#include "Code/80.Obj/Text/Textbox/Format/VerticalOrientationRanges.inc"
};

constexpr wchar_t kVerticalFormPairs[][2] = {
    {L'\u3002', L'\uFE12'}, {L'\u3001', L'\uFE11'}, {L'\u002C', L'\uFE10'}, {L'\u003A', L'\uFE13'},
    {L'\u003B', L'\uFE14'}, {L'\u0021', L'\uFE15'}, {L'\u003F', L'\uFE16'}, {L'\u3016', L'\uFE17'},
    {L'\u3017', L'\uFE18'}, {L'\u2014', L'\uFE31'}, {L'\u2013', L'\uFE32'}, {L'\u005F', L'\uFE33'},
    {L'\u300C', L'\uFE41'}, {L'\u300D', L'\uFE42'}, {L'\u005B', L'\uFE47'}, {L'\u0028', L'\uFE35'},
    {L'\u0029', L'\uFE36'}, {L'\u007B', L'\uFE37'}, {L'\u007D', L'\uFE38'}, {L'\u3014', L'\uFE39'},
    {L'\u3015', L'\uFE3A'}, {L'\u3010', L'\uFE3B'}, {L'\u3011', L'\uFE3C'}, {L'\u300A', L'\uFE3D'},
    {L'\u300B', L'\uFE3E'}, {L'\u3008', L'\uFE3F'}, {L'\u3009', L'\uFE40'}, {L'\u300E', L'\uFE43'},
    {L'\u300F', L'\uFE44'}, {L'\u005D', L'\uFE48'},
};

const std::unordered_map<wchar_t, wchar_t>& VerticalFormMap(bool toVertical)
{
    static const auto maps = [] {
        std::pair<std::unordered_map<wchar_t, wchar_t>, std::unordered_map<wchar_t, wchar_t>> both;
        for (const auto& pair : kVerticalFormPairs) {
            both.first.emplace(pair[0], pair[1]);
            both.second.emplace(pair[1], pair[0]);
        }
        return both;
    }();
    return toVertical ? maps.first : maps.second;
}

}  // namespace

VerticalOrientation getVerticalOrientation(wchar_t ch)
{
    const uint32_t cp = static_cast<uint32_t>(ch);
    const auto* end = std::end(kVerticalOrientationRanges);
    const auto* found = std::upper_bound(std::begin(kVerticalOrientationRanges), end, cp,
                                         [](uint32_t value, const VerticalOrientationRange& range) {
                                             return value < range.first;
                                         });
    // Above the code space (a wchar_t can hold more): the file's default.
    if (found == std::begin(kVerticalOrientationRanges) || cp > (found - 1)->last)
        return VerticalOrientation::R;
    return static_cast<VerticalOrientation>((found - 1)->value);
}

bool isRotatedInVerticalText(wchar_t ch)
{
    if ((ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9') || ch == L' ')
        return false;
    const VerticalOrientation orientation = getVerticalOrientation(ch);
    return orientation == VerticalOrientation::R || orientation == VerticalOrientation::Tr;
}

wchar_t toVerticalForm(wchar_t ch)
{
    const auto& map = VerticalFormMap(true);
    const auto found = map.find(ch);
    return found == map.end() ? ch : found->second;
}

wchar_t fromVerticalForm(wchar_t ch)
{
    const auto& map = VerticalFormMap(false);
    const auto found = map.find(ch);
    return found == map.end() ? ch : found->second;
}

}  // namespace zav::Formatter
