/*
 * Turns an object kind into its name by using the enum's number as an index into a fixed table; a
 * number past the end fails a check and yields the same text as kind 0.
 */
#include "Code/80.Obj/00/NType.h"

#include <array>
#include <string_view>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/90.Utility/Check.h"

namespace zav {

std::wstring ntype2str(NType type)
{
    // Entries stand in the order of the NType values, 0 to 45, so a new kind needs its name at its
    // own position; growing the size without adding a name would leave an empty text there.
    static constexpr std::array<std::wstring_view, 46> names = {
        L"undefined",       L"all",           L"root",           L"axes",          L"empty",
        L"cg",              L"bg",            L"model",          L"face",          L"text",
        L"textbox",         L"button",        L"trackbar",       L"layout_box",    L"sound_effect",
        L"sound_voice",     L"sound_bgvoice", L"sound_sync",     L"sound_checker", L"movie",
        L"particle",        L"particle_maker", L"timer",         L"var_checker",   L"mask",
        L"nine_cg",         L"flow_cg",       L"sound_cg",       L"extern_spine_cg", L"light",
        L"tilemap",         L"tilemap_layer", L"tilemap_cg",     L"tilemap_char",  L"collider_rect",
        L"terrain",         L"state_loop",    L"sysCamera",      L"sysBacklog",    L"sysBacklogTextbox",
        L"sysBackgroundMusic", L"sysMouseCursor", L"sysSkybox",  L"variable",      L"screenspace",
        L"variable",
    };
    const auto index = static_cast<size_t>(type);
    // A kind cast from a raw number can exceed the table: 45 still finds the last entry, 46 goes
    // on to the check.
    if (index < names.size())
        return std::wstring(names[index]);
    CHECK(false, fmt::format(L"missing ntype: {}", index));
    return L"undefined";
}

}  // namespace zav
