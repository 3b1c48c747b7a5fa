// The kind of a scene object. Saves store the number, so the values are fixed; logs use ntype2str.
#pragma once

#include <cstdint>
#include <string>

namespace zav {

enum class NType : uint8_t {
    undefined = 0,
    all = 1,  // the wildcard of the object lookups
    root = 2,
    axes = 3,
    empty = 4,
    cg = 5,
    bg = 6,
    model = 7,
    face = 8,
    text = 9,
    textbox = 10,
    button = 11,
    trackbar = 12,
    layout_box = 13,
    sound_effect = 14,
    sound_voice = 15,
    sound_bgvoice = 16,
    sound_sync = 17,
    sound_checker = 18,
    movie = 19,
    particle = 20,
    particle_maker = 21,
    timer = 22,
    var_checker = 23,
    mask = 24,
    nine_cg = 25,
    flow_cg = 26,
    sound_cg = 27,
    extern_spine_cg = 28,
    light = 29,
    tilemap = 30,
    tilemap_layer = 31,
    tilemap_cg = 32,
    tilemap_char = 33,
    collider_rect = 34,
    terrain = 35,
    state_loop = 36,
    sysCamera = 37,
    sysBacklog = 38,
    sysBacklogTextbox = 39,
    sysBackgroundMusic = 40,
    sysMouseCursor = 41,
    sysSkybox = 42,
    variable = 43,
    screenspace = 44,
    screen = 45,  // the root screen space; printed as "variable" like 43
};

// The kind's built-in name; "undefined" for 0 and, after a failed check, for a value past the table.
std::wstring ntype2str(NType type);

}  // namespace zav
