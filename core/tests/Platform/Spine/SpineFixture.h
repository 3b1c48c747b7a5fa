// Small skeletons and atlases written by the tests, read through the runtime with a loader that
// notes what it is asked for.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Spine/Atlas.h"
#include "Platform/Spine/SkeletonData.h"
#include "Platform/Spine/SkeletonJson.h"
#include "Platform/Spine/TextureLoader.h"

namespace zav::Spine::Testing {

using Json = nlohmann::json;

// Hands out a distinct fake texture per page and notes every call.
class NotingLoader : public TextureLoader {
public:
    void load(AtlasPage& page, const std::string& path) override
    {
        loaded.push_back(path);
        page.texture = &textures[loaded.size() % 4];
    }
    void unload(void* texture) override { unloaded.push_back(texture); }

    std::vector<std::string> loaded;
    std::vector<void*> unloaded;
    int textures[4] = {};
};

// One 64 × 64 page: "body" upright, "head" stored turned.
inline const std::string kAtlas =
    "hero.png\n"
    "size: 64,64\n"
    "format: RGBA8888\n"
    "filter: Linear,Linear\n"
    "body\n"
    "  bounds: 0,0,32,16\n"
    "head\n"
    "  bounds: 32,0,16,24\n"
    "  rotate: 90\n";

// Bones root and child (10 along the root), slot "body" on the child showing a 40 × 8 region
// centred 20 along it, and the animations "idle" and "walk".
inline Json BaseSkeleton()
{
    return Json::parse(R"({
      "skeleton": {"spine": "4.2"},
      "bones": [{"name": "root"}, {"name": "child", "parent": "root", "x": 10, "length": 40}],
      "slots": [{"name": "body", "bone": "child", "attachment": "body"}],
      "skins": [{"name": "default", "attachments": {
        "body": {"body": {"x": 20, "width": 40, "height": 8}}}}],
      "animations": {
        "idle": {"bones": {"root": {"rotate": [{"value": 10}]}}},
        "walk": {"bones": {"root": {"rotate": [{"value": 50}], "translate": [{"x": 20, "y": -8}],
                                    "scale": [{"x": 3, "y": 1}]}},
                 "slots": {"body": {"rgba": [{"color": "FF000080"}]}}}
      }
    })");
}

struct Loaded {
    explicit Loaded(const Json& skeleton, const std::string& atlas_text = kAtlas)
        : atlas(std::make_shared<Atlas>(atlas_text.data(), atlas_text.size(), "images", &loader))
    {
        SkeletonJson reader(atlas.get());
        data = reader.readSkeletonData(skeleton.dump());
        error = reader.getError();
    }

    NotingLoader loader;
    std::shared_ptr<Atlas> atlas;
    std::shared_ptr<SkeletonData> data;
    std::string error;
};

}  // namespace zav::Spine::Testing
