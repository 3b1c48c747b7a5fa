// Reading skeleton JSON: what a sound file gives, and the hostile or broken files it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <sstream>

#include "Platform/Console.h"
#include "Platform/Spine/Limits.h"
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

TEST(SpineSkeletonJsonTest, EveryPartOfAnExportIsReadWithoutAWarning)
{
    std::ostringstream warnings;
    const Console::Redirect redirect(Console::Channel::warning, warnings);
    const Loaded loaded(Testing::FullSkeleton(), Testing::kFullAtlas);
    ASSERT_TRUE(loaded.data) << loaded.error;
    const SkeletonData& data = *loaded.data;
    EXPECT_EQ(warnings.str(), "");

    EXPECT_EQ(data.hash, "h4sh");
    EXPECT_EQ(data.version, "4.2.40");
    EXPECT_EQ(data.referenceScale, 50.0f);
    EXPECT_EQ(data.fps, 24.0f);
    EXPECT_EQ(data.images, "./images/");
    EXPECT_EQ(data.bones[2].inherit, Inherit::noScale);
    EXPECT_EQ(data.bones[3].inherit, Inherit::onlyTranslation);
    EXPECT_TRUE(data.bones[4].skinRequired);
    ASSERT_TRUE(data.slots[1].hasDark);
    EXPECT_EQ(data.slots[1].dark.packed(), 0xFF102030u);
    EXPECT_EQ(data.slots[1].blendMode, BlendMode_Screen);

    ASSERT_EQ(data.ikConstraints.size(), 1u);
    const IkConstraintData& ik = data.ikConstraints[0];
    EXPECT_EQ(ik.bones, (std::vector<int>{1, 2}));
    EXPECT_EQ(ik.target, 3);
    EXPECT_EQ(ik.bendDirection, -1);
    EXPECT_EQ(ik.mix, 0.5f);
    EXPECT_EQ(ik.softness, 2.0f);
    EXPECT_TRUE(ik.stretch && ik.uniform && !ik.compress);
    ASSERT_EQ(data.transformConstraints.size(), 1u);
    const TransformConstraintData& tc = data.transformConstraints[0];
    EXPECT_EQ(tc.order, 2);
    EXPECT_EQ(tc.offsetRotation, 15.0f);
    EXPECT_EQ(tc.mixX, 0.25f);
    EXPECT_EQ(tc.mixY, 0.25f);  // follows mixX when absent
    EXPECT_EQ(tc.mixScaleY, 1.0f);
    EXPECT_TRUE(tc.local && tc.relative);
    ASSERT_EQ(data.pathConstraints.size(), 1u);
    EXPECT_EQ(data.pathConstraints[0].target, 2);
    EXPECT_EQ(data.pathConstraints[0].positionMode, PathConstraintData::Position::fixed);
    EXPECT_EQ(data.pathConstraints[0].spacingMode, PathConstraintData::Spacing::proportional);
    EXPECT_EQ(data.pathConstraints[0].rotateMode, PathConstraintData::Rotate::chainScale);
    ASSERT_EQ(data.physicsConstraints.size(), 1u);
    EXPECT_EQ(data.physicsConstraints[0].bone, 4);
    EXPECT_NEAR(data.physicsConstraints[0].step, 1.0f / 30, 1e-6);
    EXPECT_NEAR(data.physicsConstraints[0].massInverse, 0.5f, 1e-6);
    EXPECT_TRUE(data.physicsConstraints[0].skinRequired);
    // Keys for all constraints set gravity and mix on it, and nothing else.
    EXPECT_EQ(data.physicsConstraints[0].global, (std::array<bool, 7>{false, false, false, false, false, true, true}));

    // The default skin first although the file lists it second; lookups fall back to it.
    ASSERT_EQ(data.skins.size(), 2u);
    EXPECT_EQ(data.skins[0].name, "default");
    EXPECT_EQ(data.skins[1].name, "armour");
    EXPECT_EQ(data.skins[1].bones, (std::vector<int>{4}));
    EXPECT_EQ(data.skins[1].constraints, (std::vector<std::string>{"spring"}));
    const int armour = data.findSkin("armour");
    EXPECT_EQ(data.getAttachment(0, "body", armour)->region, loaded.atlas->findRegion("head"));
    EXPECT_EQ(data.getAttachment(0, "body")->region, loaded.atlas->findRegion("body"));
    EXPECT_EQ(data.getAttachment(3, "mask", armour), data.getAttachment(3, "mask"));

    const Attachment* mesh = data.getAttachment(1, "mesh");
    const Attachment* linked = data.getAttachment(1, "linked", armour);
    ASSERT_TRUE(mesh && linked);
    EXPECT_EQ(linked->type, Attachment::Type::mesh);
    EXPECT_EQ(linked->uvs, mesh->uvs);
    EXPECT_EQ(linked->triangles, mesh->triangles);
    EXPECT_EQ(linked->timelineAttachment, mesh);
    EXPECT_EQ(linked->region, loaded.atlas->findRegion("head"));
    const Attachment* path = data.getAttachment(2, "rail");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->type, Attachment::Type::path);
    EXPECT_TRUE(path->closed);
    EXPECT_FALSE(path->constantSpeed);
    EXPECT_EQ(path->lengths, (std::vector<float>{10, 20}));
    EXPECT_EQ(path->vertexCount, 6);
    const Attachment* clip = data.getAttachment(3, "mask");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->type, Attachment::Type::clipping);
    EXPECT_EQ(clip->endSlot, 1);
    EXPECT_TRUE(clip->weighted);
    EXPECT_EQ(clip->boneCounts, (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(data.getAttachment(3, "hitbox")->type, Attachment::Type::boundingbox);
    EXPECT_EQ(data.getAttachment(3, "tip")->type, Attachment::Type::point);
    EXPECT_EQ(data.getAttachment(3, "tip")->rotation, 30.0f);
    const Attachment* flame = data.getAttachment(0, "flame");
    ASSERT_TRUE(flame && flame->hasSequence);
    EXPECT_EQ(flame->regions, (std::vector<const AtlasRegion*>{loaded.atlas->findRegion("flame08"),
                                                               loaded.atlas->findRegion("flame09"),
                                                               loaded.atlas->findRegion("flame10")}));
    EXPECT_EQ(flame->region, loaded.atlas->findRegion("flame09"));

    ASSERT_EQ(data.events.size(), 1u);
    EXPECT_EQ(data.events[0].name, "step");
    EXPECT_EQ(data.events[0].intValue, 3);
    EXPECT_EQ(data.events[0].audio, "step.ogg");

    // One timeline per kind.
    const Animation* all = data.findAnimation("all");
    ASSERT_TRUE(all);
    using K = Timeline::Kind;
    std::vector<K> kinds;
    for (const Timeline& t : all->timelines)
        kinds.push_back(t.kind);
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<K>{K::translateX, K::scaleY, K::shearX, K::inherit, K::rgb, K::alpha, K::rgba2,
                                     K::deform, K::sequence, K::drawOrder, K::event, K::ik, K::transform,
                                     K::pathPosition, K::pathMix, K::physicsWind, K::physicsReset}));
    const auto timeline = [&](K kind) -> const Timeline& {
        return *std::find_if(all->timelines.begin(), all->timelines.end(), [&](const Timeline& t) { return t.kind == kind; });
    };
    EXPECT_EQ(all->duration, 2.0f);
    const Timeline& deform = timeline(K::deform);
    EXPECT_EQ(deform.attachment, mesh);
    ASSERT_EQ(deform.keys.size(), 2u);
    EXPECT_EQ(deform.keys[1].vertices, (std::vector<float>{0, 0, 5, 6, 0, 0}));
    EXPECT_EQ(timeline(K::inherit).keys[0].intValue, static_cast<int>(Inherit::noScaleOrReflection));
    EXPECT_EQ(timeline(K::rgba2).keys[0].values[4], 1.0f);  // the dark red
    EXPECT_EQ(timeline(K::sequence).keys[0].intValue, static_cast<int>(SequenceMode::pingpong));
    EXPECT_EQ(timeline(K::sequence).keys[0].delay, 0.5f);
    const Event& step = timeline(K::event).keys[0].event;
    EXPECT_EQ(step.data, &data.events[0]);
    EXPECT_EQ(step.intValue, 3);
    EXPECT_EQ(step.stringValue, "left");
    EXPECT_EQ(timeline(K::ik).keys[0].intValue, 1);
    EXPECT_TRUE(timeline(K::ik).keys[0].compress);
    EXPECT_EQ(timeline(K::physicsWind).target, -1);  // every physics constraint
    EXPECT_EQ(timeline(K::drawOrder).keys[0].drawOrder, (std::vector<int>{1, 2, 0, 3}));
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
    // One bone and `count` slots on it, then `rest`.
    const auto slots = [](int count, const std::string& rest) {
        std::string text = R"({"bones":[{"name":"root"}],"slots":[{"name":"s0","bone":"root"})";
        for (int i = 1; i < count; ++i)
            text.append(R"(,{"name":"s)").append(std::to_string(i)).append(R"(","bone":"root"})");
        return text + "]," + rest + "}";
    };
    const auto repeat = [](const std::string& item, int count) {
        std::string list = item;
        for (int i = 1; i < count; ++i)
            list.append(",").append(item);
        return list;
    };
    // The base skeleton with one change.
    const auto base = [](std::function<void(Json&)> edit) {
        return [edit] {
            Json json = BaseSkeleton();
            edit(json);
            return json.dump();
        };
    };
    const struct {
        const char* name;
        std::function<std::string()> text;
        const char* reason;
    } rows[] = {
        {"a slot that is not an object", base([](Json& json) { json["slots"][0] = 1; }), "a slot is not an object"},
        {"an IK constraint that is not an object", base([](Json& json) { json["ik"] = {1}; }),
         "a ik constraint is not an object"},
        {"an event that is not an object", base([](Json& json) { json["events"]["step"] = 1; }),
         "event step is not an object"},
        {"an animation that is not an object", base([](Json& json) { json["animations"]["idle"] = 1; }),
         "animation idle is not an object"},
        {"slot timelines that are not an object", base([](Json& json) { json["animations"]["idle"]["slots"] = 1; }),
         "animation idle: slots is not an object"},
        {"a slot's timelines that are not an object",
         base([](Json& json) { json["animations"]["walk"]["slots"]["body"] = 1; }),
         "animation walk: slot body is not an object"},
        {"skin attachments of a slot that does not exist",
         base([](Json& json) { json["skins"][0]["attachments"]["rope"] = Json::object(); }),
         "skin default: slot rope does not exist"},
        {"attachment timelines of a skin that does not exist",
         base([](Json& json) { json["animations"]["idle"]["attachments"]["armour"] = Json::object(); }),
         "animation idle: skin armour does not exist"},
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
        {"100,000 levels of nesting",
         [] {
             std::string text = R"({"bones":[{"name":"root"}],"x":)";
             text.append(100000, '[').append(100000, ']').append("}");
             return text;
         },
         "skeleton text nests deeper than 64 levels"},
        {"an ik constraint whose second bone is not the first's child",
         [] {
             Json json = Testing::FullSkeleton();
             json["ik"][0]["bones"] = {"upper", "tail"};
             return json.dump();
         },
         "ik arm: its second bone is not the child of its first"},
        {"a linked mesh whose parent is missing",
         [] {
             Json json = Testing::FullSkeleton();
             json["skins"][0]["attachments"]["arm"]["linked"]["parent"] = "gone";
             return json.dump();
         },
         "attachment linked: parent gone is not a mesh of its slot"},
        {"a sequence frame the atlas lacks",
         [] {
             Json json = Testing::FullSkeleton();
             json["skins"][1]["attachments"]["body"]["flame"]["sequence"]["count"] = 4;
             return json.dump();
         },
         "attachment flame: region flame11 is not in the atlas"},
        {"deform vertices past the mesh's",
         [] {
             Json json = Testing::FullSkeleton();
             json["animations"]["all"]["attachments"]["default"]["arm"]["mesh"]["deform"][1]["offset"] = 5;
             return json.dump();
         },
         "animation all, default, arm, mesh, deform: vertices run past the attachment's 6"},
        {"an event key naming no event",
         [] {
             Json json = Testing::FullSkeleton();
             json["animations"]["all"]["events"][0]["name"] = "jump";
             return json.dump();
         },
         "animation all, events: event jump does not exist"},
        {"a path constraint on a slot that does not exist",
         [] {
             Json json = Testing::FullSkeleton();
             json["path"][0]["target"] = "rope";
             return json.dump();
         },
         "path rail: target slot rope does not exist"},
        {"a skin naming a constraint that does not exist",
         [] {
             Json json = Testing::FullSkeleton();
             json["skins"][0]["physics"] = {"wobble"};
             return json.dump();
         },
         "skin armour: physics constraint \"wobble\" does not exist"},
        {"not JSON", [] { return std::string("{\"bones\": ["); },
         "the text is not JSON: [json.exception.parse_error.101] parse error at line 1, column 12: syntax error while "
         "parsing value - unexpected end of input; expected '[', '{', or a literal"},
        {"a number past a double's range", [] { return std::string("{\"skeleton\": {\"width\": 1e400}}"); },
         "the text is not JSON: [json.exception.out_of_range.406] number overflow parsing '1e400'"},
        {"not an object", [] { return std::string("[1, 2]"); }, "the document is not an object"},
        {"an object of a million keys before the rest (16 MiB), read whole",
         [] {
             std::string text = R"({"x":{"k0":0)";
             for (int i = 1; text.size() < kMaxTextBytes - 64; ++i)
                 text.append(R"(,"k)").append(std::to_string(i)).append(R"(":0)");
             return text + R"(},"skeleton":{"spine":"4.2"},"slots":[1]})";
         },
         "a slot is not an object"},
        {"110 skins of 10,000 slots", [&] { return slots(10000, R"("skins":[)" + repeat(R"({"name":"k"})", 110) + "]"); },
         "more than 1048576 slots in all skins"},
        {"1,700 draw-order keys of 10,000 slots",
         [&] { return slots(10000, R"("animations":{"a":{"drawOrder":[)" + repeat(R"({"offsets":[]})", 1700) + "]}}"); },
         "animation a, drawOrder: draw orders of more than 16777216 slots in all"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Testing::NotingLoader loader;
        const Atlas atlas(Testing::kFullAtlas.data(), Testing::kFullAtlas.size(), "", &loader);
        SkeletonJson reader(&atlas);
        EXPECT_FALSE(reader.readSkeletonData(row.text()));
        EXPECT_EQ(reader.getError(), row.reason);
    }
}

TEST(SpineSkeletonJsonTest, AnObjectOfManyKeysIsReadAndAKeyGivenTwiceKeepsItsPlaceAndItsLastValue)
{
    // 200,000 kinds of bone timeline it does not take, between two rotate timelines of one bone.
    std::string kinds;
    for (int i = 0; i < 200000; ++i)
        kinds.append(R"(,"w)").append(std::to_string(i)).append(R"(":[])");
    const std::string text = R"({"skeleton":{"spine":"4.2"},"bones":[{"name":"root","x":1,"x":7}],)"
                             R"("animations":{"walk":{"bones":{"root":{"rotate":[{"value":10}])" +
                             kinds + R"(,"rotate":[{"value":50}]}}},"idle":{}}})";
    std::ostringstream warnings;
    const Console::Redirect redirect(Console::Channel::warning, warnings);
    Testing::NotingLoader loader;
    const Atlas atlas(Testing::kAtlas.data(), Testing::kAtlas.size(), "", &loader);
    SkeletonJson reader(&atlas);
    const auto data = reader.readSkeletonData(text);
    ASSERT_TRUE(data) << reader.getError();
    EXPECT_EQ(data->bones[0].x, 7);
    ASSERT_EQ(data->animations.size(), 2u);
    EXPECT_EQ(data->animations[0]->name, "walk");
    ASSERT_EQ(data->animations[0]->timelines.size(), 1u);
    EXPECT_EQ(data->animations[0]->timelines[0].keys[0].values[0], 50);
    // One warning naming a few of them.
    const std::string warning = warnings.str();
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning.substr(0, 200);
    EXPECT_TRUE(warning.starts_with("skeleton: not read: bone w0 timelines, bone w1 timelines, ")) << warning;
    EXPECT_TRUE(warning.ends_with(" and 199980 more\n")) << warning;
}

TEST(SpineSkeletonJsonTest, TimelinesOfKindsItDoesNotTakeAreNamedInOneWarningAndTheRestRead)
{
    Json json = BaseSkeleton();
    json["animations"]["walk"]["bones"]["root"]["wiggle"] = {{{"value", 1}}};
    json["animations"]["walk"]["slots"]["body"]["glow"] = {{{"value", 1}}};
    std::ostringstream warnings;
    const Console::Redirect redirect(Console::Channel::warning, warnings);
    const Loaded loaded(json);
    ASSERT_TRUE(loaded.data) << loaded.error;
    EXPECT_EQ(warnings.str(), "skeleton: not read: bone wiggle timelines, slot glow timelines\n");
    EXPECT_EQ(loaded.data->findAnimation("walk")->timelines.size(), 4u);
}

}  // namespace
}  // namespace zav::Spine
