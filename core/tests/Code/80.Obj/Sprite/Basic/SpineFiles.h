// The skeletal sprite's test files, written under Data/Images/: "bar", a 40 × 8 bar (top half red,
// bottom half blue) on the root, with the animations "swing" (0 to 90 degrees over 1 s), "idle"
// (0 degrees) and "walk" (40 degrees).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "Support/PngFiles.h"
#include "Support/TempGameDir.h"

namespace zav::Testing {

inline const Rgba kRed{255, 0, 0, 255};
inline const Rgba kBlue{0, 0, 255, 255};

inline nlohmann::json BarSkeleton(const std::string& region = "bar")
{
    using Json = nlohmann::json;
    Json json = Json::parse(R"({
      "bones": [{"name": "root"}],
      "slots": [{"name": "bar", "bone": "root", "attachment": "bar"}],
      "skins": [{"name": "default", "attachments": {"bar": {"bar": {"x": 20, "width": 40, "height": 8}}}}],
      "animations": {
        "swing": {"bones": {"root": {"rotate": [{"time": 0, "value": 0}, {"time": 1, "value": 90}]}}},
        "idle": {"bones": {"root": {"rotate": [{"value": 0}]}}},
        "walk": {"bones": {"root": {"rotate": [{"value": 40}]}}}
      }
    })");
    json["skins"][0]["attachments"]["bar"]["bar"]["path"] = region;
    return json;
}

// bar.png, bar.atlas and bar.json.
inline void WriteBar(const TempGameDir& game)
{
    game.Write("Data/Images/bar.png", PngBytes(40, 8, [](int, int y) { return y < 4 ? kRed : kBlue; }));
    game.Write("Data/Images/bar.atlas", "bar.png\nsize: 40,8\nbar\n  bounds: 0,0,40,8\n");
    game.Write("Data/Images/bar.json", BarSkeleton().dump());
}

}  // namespace zav::Testing
