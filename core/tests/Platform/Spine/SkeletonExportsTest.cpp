// The tool's real exports read the same skeleton from their JSON and binary forms, and the compare
// that says so finds each kind of change.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "Platform/Spine/SkeletonBinary.h"
#include "Platform/Spine/SpineFixture.h"
#include "Support/SkeletonDataDiff.h"

namespace zav::Spine {
namespace {

using Testing::Json;
using Testing::Loaded;
using Testing::SkeletonDataDiff;

// The JSON form writes positions, bounds, angles and key values to 2 decimals (times to 4), the
// binary form the whole float: at most half a unit of the second decimal apart, plus the rounding of
// that decimal to a float, a few steps of the value's precision (-7.125 written -7.12 is 0.0050001
// apart as floats, 448.975 written 448.98 0.005005). Either bound a little tighter fails on the files.
constexpr Testing::Tolerance kJsonRounding{0.005f, 1e-6f};

// The whole file; empty, with a failure noted, when it does not open.
std::string ExportText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path << " does not open";
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SpineSkeletonExportsTest, TheJsonAndBinaryFormsOfEachExportReadTheSameSkeleton)
{
    const std::filesystem::path exports = std::filesystem::path(ZAVREN_SKELETON_REFERENCE_DIR) / "exports";
    if (!std::filesystem::is_directory(exports))
        GTEST_SKIP() << "no skeleton exports at " << exports;
    const struct {
        const char* folder;
        const char* skeleton;
        const char* atlas;
    } rows[] = {
        {"chibi-stickers", "chibi-stickers", "chibi-stickers"},
        {"hero", "hero-ess", "hero"},
        {"hero", "hero-pro", "hero"},
        {"mix-and-match", "mix-and-match-pro", "mix-and-match"},
        {"snowglobe", "snowglobe-pro", "snowglobe"},
        {"windmill", "windmill-ess", "windmill"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.skeleton);
        const std::filesystem::path dir = exports / row.folder;
        const std::string atlas_text = ExportText(dir / (std::string(row.atlas) + ".atlas"));
        Testing::NotingLoader loader;
        const Atlas atlas(atlas_text.data(), atlas_text.size(), dir.string(), &loader);
        EXPECT_EQ(atlas.getError(), "");
        SkeletonJson json(&atlas);
        const auto from_json = json.readSkeletonData(ExportText(dir / (std::string(row.skeleton) + ".json")));
        const std::string bytes = ExportText(dir / (std::string(row.skeleton) + ".skel"));
        SkeletonBinary binary(&atlas);
        const auto from_binary =
            binary.readSkeletonData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        EXPECT_TRUE(from_json) << json.getError();
        EXPECT_TRUE(from_binary) << binary.getError();
        if (from_json && from_binary) {
            EXPECT_EQ(SkeletonDataDiff::First(*from_json, *from_binary, kJsonRounding), "");
        }
    }
}

// The full skeleton with a second mesh beside the one the linked mesh follows, the same shape.
Json FullSkeletonWithSpareMesh()
{
    Json json = Testing::FullSkeleton();
    Json& arm = json["skins"][1]["attachments"]["arm"];
    arm["spare"] = arm["mesh"];
    return json;
}

TEST(SpineSkeletonDataDiffTest, TwoReadsOfOneSkeletonAreEqualAndEachChangeIsNamed)
{
    const Loaded base(FullSkeletonWithSpareMesh(), Testing::kFullAtlas);
    ASSERT_TRUE(base.data) << base.error;
    EXPECT_EQ(SkeletonDataDiff::First(*base.data, *Loaded(FullSkeletonWithSpareMesh(), Testing::kFullAtlas).data), "");

    using EditJson = std::function<void(Json&)>;
    using EditData = std::function<void(SkeletonData&, const Atlas&)>;
    const EditJson as_written = [](Json&) {};
    const EditData as_read = [](SkeletonData&, const Atlas&) {};
    const auto body = [](SkeletonData& data) -> Attachment& { return data.skins[0].attachments[0]["body"]; };
    const struct {
        const char* name;
        EditJson json;
        EditData data;
        const char* first;
    } rows[] = {
        {"a bone's x", [](Json& json) { json["bones"][2]["x"] = 21; }, as_read, "bones[2] 'lower': x: 20 vs 21"},
        {"a bone's x within the tolerance", [](Json& json) { json["bones"][2]["x"] = 20.00005; }, as_read, ""},
        {"one bone more", [](Json& json) { json["bones"].push_back({{"name", "extra"}, {"parent", "root"}}); },
         as_read, "bones count: 5 vs 6"},
        {"a key's curve",
         [](Json& json) {
             json["animations"]["all"]["attachments"]["default"]["arm"]["mesh"]["deform"][0]["curve"] = "stepped";
         },
         as_read, "animations 'all', deform timeline of 1 (skin 0, slot 1, 'mesh'), keys[0]: curve: 0 vs 1"},
        {"a vertex", [](Json& json) { json["skins"][1]["attachments"]["mask"]["hitbox"]["vertices"][4] = 4.5; },
         as_read, "skins[0] 'default', slot 3 'mask', 'hitbox': vertices[4]: 4 vs 4.5"},
        {"an attachment's region", as_written,
         [&](SkeletonData& data, const Atlas& atlas) { body(data).region = atlas.findRegion("head"); },
         "skins[0] 'default', slot 0 'body', 'body': region: 'body' vs 'head'"},
        {"an attachment without its region", as_written,
         [&](SkeletonData& data, const Atlas&) { body(data).region = nullptr; },
         "skins[0] 'default', slot 0 'body', 'body': region: 'body' vs none"},
        {"a linked mesh's parent",
         [](Json& json) { json["skins"][0]["attachments"]["arm"]["linked"]["parent"] = "spare"; }, as_read,
         "skins[1] 'armour', slot 1 'arm', 'linked': timelineAttachment: skin 0, slot 1, 'mesh' vs skin 0, slot 1, "
         "'spare'"},
        {"an event key's string", [](Json& json) { json["animations"]["all"]["events"][0]["string"] = "right"; },
         as_read, "animations 'all', event timeline of 0, keys[0]: event.stringValue: 'left' vs 'right'"},
        {"timelines in another order", as_written,
         [](SkeletonData& data, const Atlas&) {
             std::reverse(data.animations[0]->timelines.begin(), data.animations[0]->timelines.end());
         },
         ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Json json = FullSkeletonWithSpareMesh();
        row.json(json);
        const Loaded changed(json, Testing::kFullAtlas);
        ASSERT_TRUE(changed.data) << changed.error;
        row.data(*changed.data, *changed.atlas);
        EXPECT_EQ(SkeletonDataDiff::First(*base.data, *changed.data), row.first);
    }
}

}  // namespace
}  // namespace zav::Spine
