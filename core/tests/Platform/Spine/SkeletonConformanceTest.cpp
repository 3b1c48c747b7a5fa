// Real exports posed frame by frame as the skeletal tool's own runtime poses them: every bone,
// slot, vertex and UV of the reference set's frames, stepped as its README says. A failure names
// the first frame, bone, slot or vertex that differs and by how much.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Spine/AnimationState.h"
#include "Platform/Spine/AnimationStateData.h"
#include "Platform/Spine/Atlas.h"
#include "Platform/Spine/Skeleton.h"
#include "Platform/Spine/SkeletonData.h"
#include "Platform/Spine/SkeletonBinary.h"
#include "Platform/Spine/SkeletonJson.h"
#include "Platform/Spine/SkeletonRenderer.h"

namespace zav::Spine::Conformance {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

#ifdef ZAVREN_SKELETON_REFERENCE_DIR
const fs::path kReference = ZAVREN_SKELETON_REFERENCE_DIR;
#else
const fs::path kReference;
#endif

constexpr double kPosition = 0.01, kPhysicsPosition = 0.5, kUv = 0.00015, kColor = 0.002;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char* TypeName(Attachment::Type type)
{
    switch (type) {
    case Attachment::Type::region:
        return "region";
    case Attachment::Type::mesh:
        return "mesh";
    case Attachment::Type::boundingbox:
        return "boundingbox";
    case Attachment::Type::path:
        return "path";
    case Attachment::Type::point:
        return "point";
    case Attachment::Type::clipping:
        return "clipping";
    }
    return "?";
}

// Bones a physics constraint moves: its own, their descendants and the bones constrained to follow
// any of them, until nothing more joins.
std::vector<bool> PhysicsDriven(const SkeletonData& data)
{
    std::vector<bool> driven(data.bones.size(), false);
    for (const PhysicsConstraintData& c : data.physicsConstraints)
        driven[static_cast<std::size_t>(c.bone)] = true;
    const auto follow = [&](const std::vector<int>& bones, bool source) {
        bool grew = false;
        if (source)
            for (const int b : bones)
                if (!driven[static_cast<std::size_t>(b)])
                    driven[static_cast<std::size_t>(b)] = grew = true;
        return grew;
    };
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < data.bones.size(); ++i)
            if (data.bones[i].parent >= 0 && driven[static_cast<std::size_t>(data.bones[i].parent)] && !driven[i])
                driven[i] = grew = true;
        for (const IkConstraintData& c : data.ikConstraints)
            grew |= follow(c.bones, driven[static_cast<std::size_t>(c.target)]);
        for (const TransformConstraintData& c : data.transformConstraints)
            grew |= follow(c.bones, driven[static_cast<std::size_t>(c.target)]);
        for (const PathConstraintData& c : data.pathConstraints)
            grew |= follow(c.bones, driven[static_cast<std::size_t>(data.slots[static_cast<std::size_t>(c.target)].bone)]);
    }
    return driven;
}

// Whether a slot's vertices hang on a physics-driven bone.
bool SlotDriven(const Skeleton& skeleton, const Slot& slot, const std::vector<bool>& driven)
{
    if (driven[static_cast<std::size_t>(slot.bone - skeleton.bones.data())])
        return true;
    if (slot.attachment && slot.attachment->weighted)
        for (const Attachment::Weight& w : slot.attachment->weights)
            if (driven[static_cast<std::size_t>(w.bone)])
                return true;
    return false;
}

// The first difference of one frame, or empty.
std::string CompareFrame(const Skeleton& skeleton, const Json& frame, const std::vector<bool>& driven)
{
    std::ostringstream out;
    const Json& bones = frame["bones"];
    if (bones.size() != skeleton.bones.size())
        return "bone count differs";
    const auto near = [](double got, const Json& want, double tolerance) {
        return std::abs(got - want.get<double>()) <= tolerance;
    };
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const Json& want = bones[i];
        const Bone& bone = skeleton.bones[i];
        if (want["active"].get<bool>() != skeleton.isBoneActive(static_cast<int>(i)))
            return "bone " + bone.data->name + ": active should be " + want["active"].dump();
        if (!want["active"].get<bool>())
            continue;
        const double tolerance = driven[i] ? kPhysicsPosition : kPosition;
        // y down, as the engine draws, mirrors the reference's y.
        const double f = Bone::isYDown() ? -1 : 1;
        const std::pair<const char*, double> values[] = {{"a", bone.a},           {"b", bone.b},
                                                         {"c", f * bone.c},       {"d", f * bone.d},
                                                         {"worldX", bone.worldX}, {"worldY", f * bone.worldY}};
        for (const auto& [name, got] : values)
            if (!near(got, want[name], tolerance)) {
                out << "bone " << bone.data->name << " " << name << " is " << got << ", should be " << want[name]
                    << " (" << bone.a << " " << bone.b << " " << bone.c << " " << bone.d << " " << bone.worldX
                    << " " << bone.worldY << ")";
                return out.str();
            }
    }
    const Json& slots = frame["slots"];
    if (slots.size() != skeleton.drawOrder.size())
        return "slot count differs";
    std::vector<float> positions, uvs;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Json& want = slots[i];
        const Slot& slot = *skeleton.drawOrder[i];
        const std::string name = slot.data->name;
        if (want["name"] != name) {
            out << "draw order " << i << " is " << name << ", should be " << want["name"];
            return out.str();
        }
        const bool active = skeleton.isBoneActive(static_cast<int>(slot.bone - skeleton.bones.data()));
        if (!active)
            continue;
        const std::string attachment = slot.attachment ? slot.attachment->name : "";
        if (want["attachment"].is_null() != !slot.attachment ||
            (slot.attachment && want["attachment"].get<std::string>() != attachment))
            return "slot " + name + " shows '" + attachment + "', should be " + want["attachment"].dump();
        const float color[] = {slot.color.r, slot.color.g, slot.color.b, slot.color.a};
        for (std::size_t c = 0; c < 4; ++c)
            if (!near(color[c], want["color"][c], kColor))
                return "slot " + name + " colour is off, should be " + want["color"].dump();
        if (!slot.attachment)
            continue;
        if (want["type"] != TypeName(slot.attachment->type))
            return "slot " + name + " type should be " + want["type"].dump();
        const bool drawn = SkeletonRenderer::slotVertices(skeleton, slot, positions, uvs);
        if (!drawn) {
            if (want["vertices"].is_null() || want["type"] == "point")
                continue;
            skeleton.worldVertices(slot, *slot.attachment, positions);
            uvs.clear();
        }
        const Json& wantVertices = want["vertices"];
        if (wantVertices.size() != positions.size()) {
            out << "slot " << name << " has " << positions.size() / 2 << " vertices, should have "
                << wantVertices.size() / 2;
            return out.str();
        }
        const double tolerance = SlotDriven(skeleton, slot, driven) ? kPhysicsPosition : kPosition;
        if (Bone::isYDown())
            for (std::size_t v = 1; v < positions.size(); v += 2)
                positions[v] = -positions[v];
        for (std::size_t v = 0; v < positions.size(); ++v)
            if (!near(positions[v], wantVertices[v], tolerance)) {
                out << "slot " << name << " vertex " << v / 2 << " is (" << positions[v & ~std::size_t{1}] << ", "
                    << positions[v | 1] << "), should be (" << wantVertices[v & ~std::size_t{1}] << ", "
                    << wantVertices[v | 1] << ")";
                return out.str();
            }
        if (want["uvs"].is_null())
            continue;
        const Json& wantUvs = want["uvs"];
        if (wantUvs.size() != uvs.size())
            return "slot " + name + " UV count differs";
        for (std::size_t v = 0; v < uvs.size(); ++v)
            if (!near(uvs[v], wantUvs[v], kUv)) {
                out << "slot " << name << " uv " << v / 2 << " is (" << uvs[v & ~std::size_t{1}] << ", "
                    << uvs[v | 1] << "), should be (" << wantUvs[v & ~std::size_t{1}] << ", "
                    << wantUvs[v | 1] << ")";
                return out.str();
            }
    }
    return {};
}

struct Reference {
    const char* file;
    const char* folder;  // poses/ for the JSON form, poses-skel/ for the binary form
};

class SpineConformanceTest : public ::testing::TestWithParam<Reference> {};

TEST_P(SpineConformanceTest, EveryFrameGivenMatchesTheToolsPose)
{
    const fs::path posePath = kReference / GetParam().folder / GetParam().file;
    if (kReference.empty() || !fs::exists(posePath))
        GTEST_SKIP() << "no reference set at " << kReference;
    const Json pose = Json::parse(ReadText(posePath));
    const fs::path folder = kReference / "exports" / pose["project"].get<std::string>();
    const std::string atlasText = ReadText(folder / pose["atlas"].get<std::string>());
    const Atlas atlas(atlasText.data(), atlasText.size(), folder.string(), nullptr, false);
    ASSERT_EQ(atlas.getError(), "");
    // Read as the engine reads it: a name with "json" in it is the JSON form, any other the binary.
    const std::string name = pose["skeleton"].get<std::string>();
    const std::string text = ReadText(folder / name);
    SkeletonJson json(&atlas);
    SkeletonBinary binary(&atlas);
    const bool is_json = name.find("json") != std::string::npos;
    const std::shared_ptr<SkeletonData> data =
        is_json ? json.readSkeletonData(text)
                : binary.readSkeletonData(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    ASSERT_TRUE(data) << (is_json ? json.getError() : binary.getError());

    // Posed twice side by side: y up as the reference, and y down as the engine draws.
    struct Player {
        Player(bool yDown_, const std::shared_ptr<SkeletonData>& data_)
            : yDown(yDown_), skeleton(data_), state(std::make_shared<AnimationStateData>(data_))
        {
        }
        bool yDown;
        Skeleton skeleton;
        AnimationState state;
    };
    std::vector<std::unique_ptr<Player>> players;
    for (const bool yDown : {false, true}) {
        players.push_back(std::make_unique<Player>(yDown, data));
        Player& p = *players.back();
        if (!pose["skin"].is_null()) {
            ASSERT_TRUE(p.skeleton.setSkin(pose["skin"].get<std::string>()));
        }
        p.skeleton.setToSetupPose();
        ASSERT_TRUE(p.state.setAnimation(0, pose["animation"].get<std::string>(), true));
    }
    const auto step = [&](Player& p, double delta) {
        Bone::setYDown(p.yDown);
        p.state.update(delta);
        p.state.apply(p.skeleton);
        p.skeleton.update(delta);
        p.skeleton.updateWorldTransform(Physics_Update);
    };
    const std::vector<bool> driven = PhysicsDriven(*data);
    for (const std::unique_ptr<Player>& p : players) {
        step(*p, 0);
        int at = 0;
        for (const Json& frame : pose["frames"]) {
            const int wanted = frame["frame"].get<int>();
            for (; at < wanted; ++at)
                step(*p, 1.0 / 60);
            const std::string difference = CompareFrame(p->skeleton, frame, driven);
            Bone::setYDown(false);
            ASSERT_EQ(difference, "") << "frame " << wanted << (p->yDown ? ", y down" : ", y up");
        }
    }
}

// The reference files, posed from one form of the exports.
std::vector<Reference> ReferenceFiles(const char* folder)
{
    std::vector<Reference> files;
    for (const char* file : {"hero.run.json", "hero.attack.json", "windmill.animation.json",
                             "chibi-stickers.movement-trot-left.json", "chibi-stickers.movement-trot-left.erikari.json",
                             "chibi-stickers.emotes-excited.erikari.json", "hero.hero-pro.run.weapon-morningstar.json",
                             "mix-and-match.walk.json", "mix-and-match.walk.full-skins-girl.json",
                             "mix-and-match.dance.full-skins-girl.json", "snowglobe.shake.json", "snowglobe.idle.json"})
        files.push_back({file, folder});
    return files;
}

std::string ReferenceName(const ::testing::TestParamInfo<Reference>& info)
{
    std::string name = info.param.file;
    name = name.substr(0, name.size() - 5);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(ReferenceSet, SpineConformanceTest, ::testing::ValuesIn(ReferenceFiles("poses")), ReferenceName);
INSTANTIATE_TEST_SUITE_P(ReferenceSetBinary, SpineConformanceTest, ::testing::ValuesIn(ReferenceFiles("poses-skel")),
                         ReferenceName);

}  // namespace
}  // namespace zav::Spine::Conformance
