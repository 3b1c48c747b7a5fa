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
        // Noted before the texture is chosen, so the size used as an index below already counts
        // this page.
        loaded.push_back(path);
        // The first page gets textures[1], the next two get 2 and 3, and the fourth wraps round to
        // textures[0]. Up to four pages can be told apart by pointer; a fifth shares the address
        // of the first.
        page.texture = &textures[loaded.size() % 4];
    }
    // Nothing is freed, because the pointers handed out by load point into this object. A test can
    // compare them with the textures it saw on the pages.
    void unload(void* texture) override { unloaded.push_back(texture); }

    std::vector<std::string> loaded;
    std::vector<void*> unloaded;
    // Only the addresses are used as texture handles here, so they stay valid just as long as the
    // loader does.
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
    // Parsed afresh on each call, so a test can change its copy without touching another's. In the
    // setup pose the region spans 0 to 40 along the child, which is 10 to 50 along the root. Keys
    // without a time count as time 0 in Spine's format, so each animation holds one constant pose.
    // The slot colour FF000080 is red with alpha 128/255, about 0.5.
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

// The base atlas and three sequence frames, flame08 to flame10.
inline const std::string kFullAtlas = kAtlas +
                                      "flame08\n  bounds: 0,32,8,8\n"
                                      "flame09\n  bounds: 8,32,8,8\n"
                                      "flame10\n  bounds: 16,32,8,8\n";

// One of every part an export can hold: bones root, upper, lower (noScale), target
// (onlyTranslation) and tail (skin-required); slots body, arm, rail and mask; each constraint kind,
// a second skin listed before the default one, each attachment kind, an event and one animation
// "all" with one timeline of each kind.
inline Json FullSkeleton()
{
    // Use it with kFullAtlas: the sequence starts at 8 with two digits and three frames, so it
    // asks for flame08, flame09 and flame10. The linked mesh names no skin, so its parent is in
    // the default skin, which is listed later; it can be resolved only after the skins are read.
    // The mask has 19 numbers for 3 vertices, more than 6, so it is weighted: two vertices on bone
    // 0, and one shared half and half by bones 0 and 1. The draw order key moves body two places,
    // giving arm, rail, body, mask.
    return Json::parse(R"({
      "skeleton": {"hash": "h4sh", "spine": "4.2.40", "x": -5, "y": -6, "width": 70, "height": 80,
                   "referenceScale": 50, "fps": 24, "images": "./images/", "audio": ""},
      "bones": [
        {"name": "root"},
        {"name": "upper", "parent": "root", "length": 20, "color": "989898FF"},
        {"name": "lower", "parent": "upper", "x": 20, "length": 20, "inherit": "noScale"},
        {"name": "target", "parent": "root", "x": 30, "y": 10, "inherit": "onlyTranslation"},
        {"name": "tail", "parent": "root", "skin": true}
      ],
      "slots": [
        {"name": "body", "bone": "root", "attachment": "body"},
        {"name": "arm", "bone": "lower", "dark": "102030", "blend": "screen", "attachment": "mesh"},
        {"name": "rail", "bone": "root", "attachment": "rail"},
        {"name": "mask", "bone": "root", "attachment": "mask"}
      ],
      "ik": [{"name": "arm", "bones": ["upper", "lower"], "target": "target", "bendPositive": false,
              "mix": 0.5, "softness": 2, "stretch": true, "uniform": true}],
      "transform": [{"name": "follow", "order": 2, "bones": ["tail"], "target": "target", "rotation": 15,
                     "mixX": 0.25, "local": true, "relative": true}],
      "path": [{"name": "rail", "order": 3, "bones": ["tail"], "target": "rail", "positionMode": "fixed",
                "spacingMode": "proportional", "rotateMode": "chainScale"}],
      "physics": [{"name": "spring", "order": 4, "bone": "tail", "skin": true, "x": 1, "fps": 30, "mass": 2,
                   "gravityGlobal": true, "mixGlobal": true}],
      "skins": [
        {"name": "armour", "bones": ["tail"], "physics": ["spring"], "attachments": {
          "body": {"body": {"path": "head", "width": 16, "height": 24}},
          "arm": {"linked": {"type": "linkedmesh", "parent": "mesh", "path": "head"}}}},
        {"name": "default", "attachments": {
          "body": {"body": {"width": 40, "height": 8},
                   "flame": {"path": "flame", "width": 10, "height": 10,
                             "sequence": {"count": 3, "start": 8, "digits": 2, "setup": 1}}},
          "arm": {"mesh": {"type": "mesh", "path": "body", "uvs": [0, 0, 1, 0, 1, 1],
                           "vertices": [0, 0, 10, 0, 10, 10], "triangles": [0, 1, 2], "hull": 3}},
          "rail": {"rail": {"type": "path", "closed": true, "constantSpeed": false, "lengths": [10, 20],
                            "vertexCount": 6, "vertices": [0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5]}},
          "mask": {"mask": {"type": "clipping", "end": "arm", "vertexCount": 3,
                            "vertices": [1, 0, 0, 0, 1, 1, 0, 10, 0, 1, 2, 0, 5, 5, 0.5, 1, 5, 5, 0.5]},
                   "hitbox": {"type": "boundingbox", "vertexCount": 3, "vertices": [0, 0, 4, 0, 4, 4]},
                   "tip": {"type": "point", "x": 2, "y": 3, "rotation": 30}}}}
      ],
      "events": {"step": {"int": 3, "string": "right", "audio": "step.ogg", "volume": 0.5}},
      "animations": {"all": {
        "bones": {"lower": {"translatex": [{"value": 5}], "scaley": [{"value": 2}], "shearx": [{"value": 10}],
                            "inherit": [{"inherit": "noScaleOrReflection"}]}},
        "slots": {"arm": {"rgb": [{"color": "FF0000"}], "alpha": [{"value": 0.5}],
                          "rgba2": [{"light": "FFFFFFFF", "dark": "FF0000"}]}},
        "attachments": {"default": {
          "arm": {"mesh": {"deform": [{"time": 0}, {"time": 2, "offset": 2, "vertices": [5, 6]}]}},
          "body": {"flame": {"sequence": [{"mode": "pingpong", "index": 1, "delay": 0.5}]}}}},
        "events": [{"time": 1, "name": "step", "string": "left"}],
        "ik": {"arm": [{"mix": 0.3, "bendPositive": true, "compress": true}]},
        "transform": {"follow": [{"mixRotate": 0.5}]},
        "path": {"rail": {"position": [{"value": 3}], "mix": [{"mixRotate": 0.2}]}},
        "physics": {"": {"wind": [{"value": 4}], "reset": [{"time": 0.2}]}},
        "drawOrder": [{"time": 0.5, "offsets": [{"slot": "body", "offset": 2}]}]
      }}
    })");
}

// Reads a skeleton against an atlas in its constructor and keeps the results together for the test
// to inspect. The atlas is given the address of this object's own loader, so a copy of the struct
// would share an atlas that was set up with the first object's loader, and an atlas pointer kept
// longer than the struct can outlive that loader.
struct Loaded {
    // The default atlas has only the body and head regions; a skeleton with the flame sequence
    // needs kFullAtlas passed in.
    explicit Loaded(const Json& skeleton, const std::string& atlas_text = kAtlas)
        : atlas(std::make_shared<Atlas>(atlas_text.data(), atlas_text.size(), "images", &loader))
    {
        // The reader borrows the atlas through a plain pointer and lasts only for this
        // constructor, so whatever a test needs from it must be copied into members here.
        SkeletonJson reader(atlas.get());
        // The JSON is turned back into text so that it goes through the runtime's own parser, as
        // an exported file would.
        data = reader.readSkeletonData(skeleton.dump());
        // Taken whether or not the read gave any data, so a test of a broken skeleton can look at
        // data and error side by side.
        error = reader.getError();
    }

    // Declared before the atlas on purpose: members are built in this order, so the loader exists
    // when the atlas constructor receives its address, and it is destroyed last, after the struct
    // has let go of data and atlas.
    NotingLoader loader;
    std::shared_ptr<Atlas> atlas;
    std::shared_ptr<SkeletonData> data;
    std::string error;
};

}  // namespace zav::Spine::Testing
