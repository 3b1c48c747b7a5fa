// Settings values the engine cannot start with: each is one error naming the settings file, the
// key, its value and what is used instead, and the start goes on with that; where nothing can
// stand in, the same text is the one reason the start stops.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "Code/90.Utility/Vector.h"

namespace zav {

class SettingsFallback {
public:
    // The render size when Width and Height give none.
    static constexpr int kFallbackWidth = 1280;
    static constexpr int kFallbackHeight = 720;
    // The largest side without a graphics context to ask.
    static constexpr int kLargestSideUnknown = 16384;

    // Width and Height of settings when both are whole numbers from 1 to the largest side a render
    // target can have; nothing otherwise.
    static std::optional<CoreMath::Vector2i> ReadRenderSize(const pugi::xml_node& settings);
    // ReadRenderSize, or the fallback size with one error.
    static CoreMath::Vector2i RenderSize(const pugi::xml_node& settings);

    // The value of a file setting (a file below folder, e.g. "Scripts/"). A value that leaves the
    // game folder is one error; the game's own settings file then gives the value, or nothing when
    // its value leaves the game too: the caller cannot start, and the text is the core's reason
    // (CoreMgr::StopStart; an error without a core).
    static std::optional<std::wstring> FileSetting(const pugi::xml_node& settings, std::wstring_view key,
                                                   std::wstring_view folder);
    // A window key (WindowSizeAdjustable, WindowSizeAllowFreeRatio, WindowBorderless, UseVSync): true
    // for "true" or "True", false for "false" or "False", whenEmpty without a value. Any other text
    // reads as false, with one warning naming the key and the words it takes.
    static bool WindowSwitch(const pugi::xml_node& settings, std::wstring_view key, bool whenEmpty);
    // Whether folder + value stays inside the game folder.
    static bool StaysInGame(std::wstring_view folder, std::wstring_view value);
    // The file the settings were read from, as the errors name it.
    static std::wstring FileName();
};

}  // namespace zav
