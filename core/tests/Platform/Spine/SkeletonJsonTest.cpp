// Reading skeleton JSON: what a sound file gives, and the hostile or broken files it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "Platform/Console.h"
#include "Platform/Spine/SkeletonBinary.h"
#include "Platform/Spine/SpineFixture.h"

namespace zav::Spine {
namespace {

using Testing::BaseSkeleton;
using Testing::Json;
using Testing::Loaded;

TEST(SpineSkeletonJsonTest, TheGeneratedSkeletonReadsItsBonesSlotsDefaultSkinAndAnimations)
{
    std::ostringstream warnings;
    const Console::Redirect redirect(Console::Channel::warning, warnings);
    Json json = BaseSkeleton();
    json["slots"][0]["color"] = "FF000080";
    json["slots"][0]["blend"] = "additive";
    const Loaded loaded(json);
    ASSERT_TRUE(loaded.data) << loaded.error;
    const SkeletonData& data = *loaded.data;
    ASSERT_EQ(data.bones.size(), 2u);
    EXPECT_EQ(data.bones[1].name, "child");
    EXPECT_EQ(data.bones[1].parent, 0);
    EXPECT_EQ(data.bones[1].x, 10.0f);
    EXPECT_EQ(data.bones[1].scaleX, 1.0f);
    EXPECT_EQ(data.bones[1].rotation, 0.0f);
    ASSERT_EQ(data.slots.size(), 1u);
    EXPECT_EQ(data.slots[0].bone, 1);
    EXPECT_EQ(data.slots[0].blendMode, BlendMode_Additive);
    EXPECT_EQ(data.slots[0].color.packed(), 0x80FF0000u);
    const Attachment* body = data.getAttachment(0, "body");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->region, loaded.atlas->findRegion("body"));
    EXPECT_EQ(body->width, 40.0f);
    ASSERT_TRUE(data.findAnimation("idle"));
    ASSERT_TRUE(data.findAnimation("walk"));
    EXPECT_FALSE(data.findAnimation("run"));
    EXPECT_EQ(data.findAnimation("walk")->timelines.size(), 4u);
    EXPECT_EQ(warnings.str(), "");
}

TEST(SpineSkeletonJsonTest, WhatIsNotPlayedIsSkippedWithOneWarningNamingIt)
{
    std::ostringstream warnings;
    const Console::Redirect redirect(Console::Channel::warning, warnings);
    Json json = BaseSkeleton();
    json["ik"] = Json::array();
    json["events"] = Json::object();
    json["bones"][1]["inherit"] = "noScale";
    json["skins"].push_back({{"name", "red"}, {"attachments", Json::object()}});
    json["skins"][0]["attachments"]["body"]["box"] = {{"type", "boundingbox"}};
    json["animations"]["idle"]["deform"] = Json::object();
    const Loaded loaded(json);
    ASSERT_TRUE(loaded.data) << loaded.error;
    EXPECT_FALSE(loaded.data->getAttachment(0, "box"));
    EXPECT_EQ(warnings.str(),
              "skeleton: not read: bone inherit noScale (read as normal), boundingbox attachments, deform timelines, "
              "events, ik constraints, skins other than default\n");
}

TEST(SpineSkeletonJsonTest, HostileOrBrokenSkeletonsAreRefusedWithTheirReason)
{
    const auto bones = [](int count) {
        std::string text = R"({"bones":[{"name":"b0"})";
        text.reserve(static_cast<std::size_t>(count) * 40);
        for (int i = 1; i < count; ++i)
            text.append(R"(,{"name":"b)").append(std::to_string(i)).append(R"(","parent":"b0"})");
        return text + "]}";
    };
    const struct {
        const char* name;
        std::function<std::string()> text;
        const char* reason;
    } rows[] = {
        {"two bones that name each other",
         [] {
             return R"({"bones":[{"name":"root"},{"name":"a","parent":"b"},{"name":"b","parent":"a"}]})";
         },
         "bone a: parent b is not a bone listed before it"},
        {"a bone that names itself",
         [] { return R"({"bones":[{"name":"root"},{"name":"a","parent":"a"}]})"; },
         "bone a: parent a is not a bone listed before it"},
        {"a second root", [] { return R"({"bones":[{"name":"root"},{"name":"a"}]})"; },
         "bone a has no parent; only the first bone may have none"},
        {"20,000 bones", [&] { return bones(20000); }, "more than 10000 bones"},
        {"one million bones (40 MB)", [&] { return bones(1000000); }, "skeleton text larger than 16 MiB"},
        {"a region the atlas lacks",
         [] {
             Json json = BaseSkeleton();
             json["skins"][0]["attachments"]["body"]["body"]["path"] = "tail";
             return json.dump();
         },
         "attachment body: region tail is not in the atlas"},
        {"a mesh triangle index past its vertices",
         [] {
             Json json = BaseSkeleton();
             json["skins"][0]["attachments"]["body"]["mesh"] = {
                 {"type", "mesh"}, {"path", "body"}, {"uvs", {0, 0, 1, 0, 1, 1}},
                 {"vertices", {0, 0, 10, 0, 10, 10}}, {"triangles", {0, 1, 3}}};
             return json.dump();
         },
         "attachment mesh: triangle index 3 is past its 3 vertices"},
        {"a mesh of 65,536 vertices",
         [] {
             Json json = BaseSkeleton();
             const std::vector<float> pairs(2 * 65536, 0.5f);
             json["skins"][0]["attachments"]["body"]["mesh"] = {
                 {"type", "mesh"}, {"path", "body"}, {"uvs", pairs}, {"vertices", pairs}, {"triangles", Json::array()}};
             return json.dump();
         },
         "attachment mesh: more than 65535 vertices"},
        {"a weighted mesh naming a bone that does not exist",
         [] {
             Json json = BaseSkeleton();
             json["skins"][0]["attachments"]["body"]["mesh"] = {
                 {"type", "mesh"}, {"path", "body"}, {"uvs", {0, 0}}, {"vertices", {1, 7, 0, 0, 1}},
                 {"triangles", Json::array()}};
             return json.dump();
         },
         "attachment mesh: vertex bone 7 does not exist"},
        {"a string where a number belongs",
         [] {
             Json json = BaseSkeleton();
             json["bones"][1]["x"] = "ten";
             return json.dump();
         },
         "bone child: x is not a number"},
        {"a slot on a bone that does not exist",
         [] {
             Json json = BaseSkeleton();
             json["slots"][0]["bone"] = "tail";
             return json.dump();
         },
         "slot body: bone tail does not exist"},
        {"a setup attachment missing from the skin",
         [] {
             Json json = BaseSkeleton();
             json["slots"][0]["attachment"] = "hat";
             return json.dump();
         },
         "slot body: attachment hat is not in any skin"},
        {"an animation of a bone that does not exist",
         [] {
             Json json = BaseSkeleton();
             json["animations"]["idle"]["bones"]["tail"] = Json::object();
             return json.dump();
         },
         "animation idle: bone tail does not exist"},
        {"a curve of the wrong length",
         [] {
             Json json = BaseSkeleton();
             json["animations"]["idle"]["bones"]["root"]["rotate"][0]["curve"] = {1, 2};
             return json.dump();
         },
         "animation idle, bone root, rotate: curve is not \"stepped\" or 4 numbers"},
        {"not JSON", [] { return std::string("{\"bones\": ["); }, "the text is not JSON"},
        {"not an object", [] { return std::string("[1, 2]"); }, "the document is not an object"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Testing::NotingLoader loader;
        const Atlas atlas(Testing::kAtlas.data(), Testing::kAtlas.size(), "", &loader);
        SkeletonJson reader(&atlas);
        EXPECT_FALSE(reader.readSkeletonData(row.text()));
        EXPECT_EQ(reader.getError(), row.reason);
    }
}

TEST(SpineSkeletonJsonTest, ABinarySkeletonIsNotRead)
{
    SkeletonBinary reader(nullptr);
    const unsigned char bytes[] = {'{', '}'};
    EXPECT_FALSE(reader.readSkeletonData(bytes, sizeof bytes));
    EXPECT_EQ(reader.getError(), "binary skeletons are not read");
}

}  // namespace
}  // namespace zav::Spine
