// Real exports posed frame by frame as the skeletal tool's own runtime poses them: every bone,
// slot, vertex and UV of the reference set's frames, stepped as its README says. Every pose file
// the set holds is a test of its own; a failure names the file's first frame, bone, slot or vertex
// that differs and by how much.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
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
// Set by the build. Without the macro the path is empty, ReferenceFiles finds no poses, and each
// suite holds one test that skips.
const fs::path kReference = ZAVREN_SKELETON_REFERENCE_DIR;
#else
const fs::path kReference;
#endif

// Absolute tolerances, not relative ones. The position pair also bounds the bone matrix terms a to
// d, and physics-driven bones and slots get the looser 0.5. 0.002 for colour is about half a step
// of an 8-bit channel (1/255 is about 0.0039).
constexpr double kPosition = 0.01, kPhysicsPosition = 0.5, kUv = 0.00015, kColor = 0.002;

// Binary mode keeps the bytes as they are on disk, which the binary skeleton form needs. A file
// that does not open gives an empty string, so the parse or read that follows is what fails.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The strings must equal the "type" values of the pose files, since CompareFrame compares them
// directly. The switch has no default, which lets a compiler warn when an enumerator is added.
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
    // One flag per bone, in the order of data.bones. CompareFrame indexes it with the skeleton's
    // own bone index, so both must keep that order.
    std::vector<bool> driven(data.bones.size(), false);
    for (const PhysicsConstraintData& c : data.physicsConstraints)
        driven[static_cast<std::size_t>(c.bone)] = true;
    // Marks the constrained bones when what they follow is driven, and tells whether any mark is
    // new. A flag is set but not cleared again, so the outer loop must come to an end.
    const auto follow = [&](const std::vector<int>& bones, bool source) {
        bool grew = false;
        if (source)
            for (const int b : bones)
                if (!driven[static_cast<std::size_t>(b)])
                    driven[static_cast<std::size_t>(b)] = grew = true;
        return grew;
    };
    // One pass is not enough: if an IK constraint marks bone 5 at the end of a pass, its child 6
    // is found by the parent scan of the next. The loop stops after a pass that marks nothing.
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < data.bones.size(); ++i)
            if (data.bones[i].parent >= 0 && driven[static_cast<std::size_t>(data.bones[i].parent)] && !driven[i])
                driven[i] = grew = true;
        for (const IkConstraintData& c : data.ikConstraints)
            grew |= follow(c.bones, driven[static_cast<std::size_t>(c.target)]);
        for (const TransformConstraintData& c : data.transformConstraints)
            grew |= follow(c.bones, driven[static_cast<std::size_t>(c.target)]);
        // A path constraint targets a slot, not a bone, so the bone that carries the slot decides.
        for (const PathConstraintData& c : data.pathConstraints)
            grew |= follow(c.bones, driven[static_cast<std::size_t>(data.slots[static_cast<std::size_t>(c.target)].bone)]);
    }
    return driven;
}

// Whether a slot's vertices hang on a physics-driven bone.
bool SlotDriven(const Skeleton& skeleton, const Slot& slot, const std::vector<bool>& driven)
{
    // slot.bone points into skeleton.bones, so the pointer difference is the bone's index. This
    // holds as long as the bones lie in one contiguous array.
    if (driven[static_cast<std::size_t>(slot.bone - skeleton.bones.data())])
        return true;
    // A weighted attachment can follow bones other than its slot's. One driven weight is enough to
    // loosen the tolerance for the whole slot.
    if (slot.attachment && slot.attachment->weighted)
        for (const Attachment::Weight& w : slot.attachment->weights)
            if (driven[static_cast<std::size_t>(w.bone)])
                return true;
    return false;
}

using Points = std::vector<std::array<double, 2>>;

// Shoelace sum: positive for an anticlockwise polygon with y up, negative for a clockwise one.
// (0,0), (1,0), (0,1) gives 0 + 1 + 0, halved to 0.5. An empty polygon gives 0.
double SignedArea(const Points& polygon)
{
    double area = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const auto& p = polygon[i];
        const auto& q = polygon[(i + 1) % polygon.size()];
        area += p[0] * q[1] - q[0] * p[1];
    }
    return area / 2;
}

// The area of an anticlockwise convex polygon's part inside another.
double ConvexOverlap(Points subject, const Points& clip)
{
    // Cuts the subject by one clip edge after another, keeping what lies on the left. Left is the
    // inside only if the clip polygon is convex and anticlockwise too, so callers must turn it
    // first.
    for (std::size_t e = 0; e < clip.size() && !subject.empty(); ++e) {
        const auto& a = clip[e];
        const auto& b = clip[(e + 1) % clip.size()];
        // Cross product of the edge and the vector to the point: positive to the left of the edge,
        // zero on it.
        const auto side = [&](const std::array<double, 2>& p) {
            return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
        };
        Points kept;
        for (std::size_t i = 0; i < subject.size(); ++i) {
            const auto& p = subject[i];
            const auto& q = subject[(i + 1) % subject.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0)
                kept.push_back(p);
            // The side from p to q crosses the edge, so the crossing point joins the result after
            // p, which keeps the corners in order. The signs differ, so sp - sq is not zero: sp =
            // 2 and sq = -1 give t = 2/3.
            if ((sp >= 0) != (sq >= 0)) {
                const double t = sp / (sp - sq);
                kept.push_back({p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t});
            }
        }
        subject = std::move(kept);
    }
    // Fewer than three corners left means the shapes share no area.
    return subject.size() < 3 ? 0 : SignedArea(subject);
}

// The area of a triangle's part inside a simple polygon, concave or not: the polygon as a fan of
// triangles from its first corner, each counted with the sign of its turn.
double TriangleInPolygon(Points triangle, const Points& polygon)
{
    // Mesh triangles may turn either way. ConvexOverlap returns the subject's signed area, so a
    // clockwise triangle would flip the sign of each term below.
    if (SignedArea(triangle) < 0)
        std::swap(triangle[1], triangle[2]);
    double area = 0;
    // For the concave polygon (4,0), (1,1), (0,4), (0,0) the fan is a triangle of area -4 and one
    // of +8. They sum to 4, the true area, because the part outside the polygon is added once and
    // taken away once.
    for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
        Points fan = {polygon[0], polygon[i], polygon[i + 1]};
        const double sign = SignedArea(fan) < 0 ? -1 : 1;
        // The sign is already noted, so the fan triangle can be turned anticlockwise, as
        // ConvexOverlap needs of its clip.
        if (sign < 0)
            std::swap(fan[1], fan[2]);
        area += sign * ConvexOverlap(triangle, fan);
    }
    // A polygon listed clockwise gives a negative sum of the same size.
    return std::abs(area);
}

// Where clipping is in force: the area the engine draws against the area of the reference's slots
// inside its clipping polygon, and no more triangles than the tool's. Empty when they agree.
std::string CompareClipping(const Skeleton& skeleton, const Json& frame)
{
    // Relies on CompareFrame having passed for this frame: slots[i] is paired with drawOrder[i]
    // below without checking count or names again.
    const Json& slots = frame["slots"];
    if (std::none_of(slots.begin(), slots.end(), [](const Json& slot) { return slot.contains("clippedTriangles"); }))
        return {};
    double wantArea = 0;
    std::size_t wantTriangles = 0;
    // The clip polygon in force while walking the draw order; empty means none. It starts at a
    // clipping slot and lasts through the slot named clipEnd.
    Points clip;
    std::string clipEnd;
    std::vector<float> positions, uvs;
    std::vector<uint16_t> triangles;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Json& want = slots[i];
        if (want["type"] == "clipping") {
            clip.clear();
            const Json& vertices = want["vertices"];
            for (std::size_t v = 0; v + 1 < vertices.size(); v += 2)
                clip.push_back({vertices[v].get<double>(), vertices[v + 1].get<double>()});
            // A null end leaves an empty name, which no named slot equals, so the clip then runs
            // to the last slot.
            clipEnd = want["end"].is_null() ? "" : want["end"].get<std::string>();
            continue;
        }
        const Slot& slot = *skeleton.drawOrder[i];
        // A slot that draws nothing adds no area, but it can still be the one that ends the clip.
        // Hence the check before moving on.
        if (want["vertices"].is_null() || !SkeletonRenderer::slotVertices(skeleton, slot, positions, uvs, &triangles)) {
            if (want["name"] == clipEnd)
                clip.clear();
            continue;
        }
        const Json& vertices = want["vertices"];
        // Corners come from the reference's vertices and only the triangle indices from the
        // engine, so the wanted area does not depend on the engine's positions. Vertex 3 is at
        // elements 6 and 7.
        const auto at = [&](uint16_t index) {
            return std::array<double, 2>{vertices[index * 2u].get<double>(), vertices[index * 2u + 1].get<double>()};
        };
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
            const Points triangle = {at(triangles[t]), at(triangles[t + 1]), at(triangles[t + 2])};
            wantArea += clip.empty() ? std::abs(SignedArea(triangle)) : TriangleInPolygon(triangle, clip);
        }
        // The tool's own count where clipping cut the slot, otherwise the triangles of the whole
        // attachment.
        wantTriangles += want.contains("clippedTriangles") ? want["clippedTriangles"].get<std::size_t>()
                                                           : triangles.size() / 3;
        // Cleared after the slot is counted, because the end slot itself is still clipped.
        if (want["name"] == clipEnd)
            clip.clear();
    }
    SkeletonRenderer renderer;
    double area = 0;
    std::size_t count = 0;
    // Sums what the renderer really emits, over its linked list of commands. Overlapping triangles
    // count once each, as they do in the wanted area.
    for (const RenderCommand* command = renderer.render(skeleton); command; command = command->next)
        for (std::size_t t = 0; t + 2 < command->indices.size(); t += 3) {
            const auto corner = [&](std::size_t k) {
                const std::size_t v = command->indices[t + k];
                return std::array<double, 2>{command->positions[v * 2], command->positions[v * 2 + 1]};
            };
            // The absolute value makes winding irrelevant. Mirroring y changes no area either, so
            // one comparison serves both ways up.
            area += std::abs(SignedArea({corner(0), corner(1), corner(2)}));
            ++count;
        }
    std::ostringstream out;
    // The margin is 0.1 % plus one square unit: a wanted area of 5000 allows 6 either way. The
    // triangle count is only an upper limit, since the engine may cut the same area into fewer
    // pieces.
    if (std::abs(area - wantArea) > wantArea * 1e-3 + 1)
        out << "the slots cover " << area << " units², should cover " << wantArea;
    else if (count > wantTriangles)
        out << "the slots draw " << count << " triangles, the tool " << wantTriangles;
    return out.str();
}

// The first difference of one frame, or empty.
std::string CompareFrame(const Skeleton& skeleton, const Json& frame, const std::vector<bool>& driven)
{
    std::ostringstream out;
    const Json& bones = frame["bones"];
    // Checked first because the loop below indexes the skeleton's bones by the reference's count.
    if (bones.size() != skeleton.bones.size())
        return "bone count differs";
    // A NaN from the engine compares false here and so is reported as a difference.
    const auto near = [](double got, const Json& want, double tolerance) {
        return std::abs(got - want.get<double>()) <= tolerance;
    };
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const Json& want = bones[i];
        const Bone& bone = skeleton.bones[i];
        if (want["active"].get<bool>() != skeleton.isBoneActive(static_cast<int>(i)))
            return "bone " + bone.data->name + ": active should be " + want["active"].dump();
        // An inactive bone is compared by its flag alone; its transform is not looked at.
        if (!want["active"].get<bool>())
            continue;
        const double tolerance = driven[i] ? kPhysicsPosition : kPosition;
        // y down, as the engine draws, mirrors the reference's y.
        const double f = Bone::isYDown() ? -1 : 1;
        // Only the y row of the matrix changes sign: c, d and worldY. A reference worldY of 120 is
        // matched by -120 in a y-down pose.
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
        // The name is compared before the active check, so draw order is verified for slots of
        // inactive bones too.
        if (want["name"] != name) {
            out << "draw order " << i << " is " << name << ", should be " << want["name"];
            return out.str();
        }
        const bool active = skeleton.isBoneActive(static_cast<int>(slot.bone - skeleton.bones.data()));
        if (!active)
            continue;
        const std::string attachment = slot.attachment ? slot.attachment->name : "";
        // The first test catches one side having an attachment and the other none. It also
        // short-circuits the second, so the string is not read from a null value.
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
        // False for an attachment that is not drawn, such as a clipping polygon. Its vertices are
        // then computed directly, and the UVs are emptied so that none from an earlier slot can be
        // compared.
        const bool drawn = SkeletonRenderer::slotVertices(skeleton, slot, positions, uvs);
        if (!drawn) {
            if (want["vertices"].is_null() || want["type"] == "point")
                continue;
            skeleton.worldVertices(slot, *slot.attachment, positions);
            uvs.clear();
        }
        const Json& wantVertices = want["vertices"];
        // Both sizes count single coordinates, so they are halved for the message.
        if (wantVertices.size() != positions.size()) {
            out << "slot " << name << " has " << positions.size() / 2 << " vertices, should have "
                << wantVertices.size() / 2;
            return out.str();
        }
        const double tolerance = SlotDriven(skeleton, slot, driven) ? kPhysicsPosition : kPosition;
        // The reference is y up, so the y of each pair, at the odd elements, is mirrored back
        // before comparing. UVs stay as they are.
        if (Bone::isYDown())
            for (std::size_t v = 1; v < positions.size(); v += 2)
                positions[v] = -positions[v];
        for (std::size_t v = 0; v < positions.size(); ++v)
            if (!near(positions[v], wantVertices[v], tolerance)) {
                // Clearing the lowest bit gives the x of the pair and setting it gives the y:
                // element 7 prints elements 6 and 7 as vertex 3.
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

// The parameter of one test. An empty file name stands for a missing set and makes the test skip.
struct Reference {
    std::string file;
    std::string folder;  // poses/ for the JSON form, poses-skel/ for the binary form
};

// GoogleTest finds this by argument-dependent lookup and prints the path in its messages instead
// of the raw bytes of the struct.
void PrintTo(const Reference& reference, std::ostream* out) { *out << reference.folder << "/" << reference.file; }

class SpineConformanceTest : public ::testing::TestWithParam<Reference> {};

TEST_P(SpineConformanceTest, EveryFrameGivenMatchesTheToolsPose)
{
    // Must come before the paths are built, since an empty name leads to no pose file.
    if (GetParam().file.empty())
        GTEST_SKIP() << "no reference set at " << kReference;
    const fs::path posePath = kReference / GetParam().folder / GetParam().file;
    const Json pose = Json::parse(ReadText(posePath));
    const fs::path folder = kReference / "exports" / pose["project"].get<std::string>();
    const std::string atlasText = ReadText(folder / pose["atlas"].get<std::string>());
    // Declared before the readers and the skeleton data, so it outlives them: the readers take its
    // address and attachments point at its regions.
    const Atlas atlas(atlasText.data(), atlasText.size(), folder.string(), nullptr, false);
    ASSERT_EQ(atlas.getError(), "");
    // Read as the engine reads it: a name with "json" in it is the JSON form, any other the binary.
    const std::string name = pose["skeleton"].get<std::string>();
    const std::string text = ReadText(folder / name);
    SkeletonJson json(&atlas);
    SkeletonBinary binary(&atlas);
    // The name given in the pose file picks the reader, not the folder the pose lies in.
    const bool is_json = name.find("json") != std::string::npos;
    const std::shared_ptr<SkeletonData> data =
        is_json ? json.readSkeletonData(text)
                : binary.readSkeletonData(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    ASSERT_TRUE(data) << (is_json ? json.getError() : binary.getError());

    // Steps of 1/60 s, or in turn the lengths the file gives.
    std::vector<double> steps{1.0 / 60};
    if (pose.contains("dts"))
        steps = pose["dts"].get<std::vector<double>>();
    // An empty list would make the modulo below divide by zero.
    ASSERT_FALSE(steps.empty());

    // Posed twice: y up as the reference, and y down as the engine draws.
    const std::vector<bool> driven = PhysicsDriven(*data);
    // Skeleton and animation state are built anew for each direction, because time and physics
    // carry over from step to step.
    for (const bool yDown : {false, true}) {
        Skeleton skeleton(data);
        AnimationState state(std::make_shared<AnimationStateData>(data));
        if (!pose["skin"].is_null()) {
            ASSERT_TRUE(skeleton.setSkin(pose["skin"].get<std::string>()));
        }
        // Comes after the skin is set, so that the setup pose can take its attachments from that
        // skin.
        skeleton.setToSetupPose();
        ASSERT_TRUE(state.setAnimation(0, pose["animation"].get<std::string>(), true));
        // The order matters: the animation advances and poses the bones, the skeleton's own time
        // moves on by the same delta, and only then are world transforms and physics computed. The
        // y direction is shared static state that is put back after each comparison, so each step
        // sets it again.
        const auto step = [&](double delta) {
            Bone::setYDown(yDown);
            state.update(delta);
            state.apply(skeleton);
            skeleton.update(delta);
            skeleton.updateWorldTransform(Physics_Update);
        };
        // Frame 0 is the animation at time 0, posed before any time passes.
        step(0);
        // Counts the steps taken so far and runs on across frames, so the file must list its
        // frames in ascending order; the pose cannot go back.
        std::size_t at = 0;
        for (const Json& frame : pose["frames"]) {
            const auto wanted = frame["frame"].get<std::size_t>();
            // The lengths repeat in turn: with 0.01 and 0.02, frame 3 lies at 0.01 + 0.02 + 0.01 =
            // 0.04 s.
            for (; at < wanted; ++at)
                step(steps[at % steps.size()]);
            std::string difference = CompareFrame(skeleton, frame, driven);
            if (difference.empty())
                difference = CompareClipping(skeleton, frame);
            // Only after both comparisons, as CompareFrame reads the direction, and before the
            // break, so that y down does not leak into later tests.
            Bone::setYDown(false);
            // The first difference of each way up, then on to the next.
            EXPECT_EQ(difference, "") << "frame " << wanted << (yDown ? ", y down" : ", y up");
            if (!difference.empty())
                break;
        }
    }
}

// Every pose file of a folder of the set, in name order; one empty entry, which skips, without it.
std::vector<Reference> ReferenceFiles(const char* folder)
{
    std::vector<Reference> files;
    // With an error code, a folder that does not exist gives an empty range instead of an
    // exception.
    std::error_code error;
    if (!kReference.empty())
        for (const fs::directory_entry& entry : fs::directory_iterator(kReference / folder, error))
            if (entry.path().extension() == ".json")
                files.push_back({entry.path().filename().string(), folder});
    // Directory order is unspecified; sorting keeps the order of the tests the same between runs
    // and machines.
    std::sort(files.begin(), files.end(), [](const Reference& x, const Reference& y) { return x.file < y.file; });
    if (files.empty())
        files.push_back({"", folder});
    return files;
}

std::string ReferenceName(const ::testing::TestParamInfo<Reference>& info)
{
    // Drops the five characters of ".json", the extension ReferenceFiles has already filtered for.
    std::string name = info.param.file.empty() ? "none" : info.param.file.substr(0, info.param.file.size() - 5);
    // GoogleTest allows only letters, digits and underscores in these names. "a-b.json" and
    // "a_b.json" would both become "a_b", and names within a suite must be unique. The cast is
    // needed because isalnum is undefined for negative values.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// The files are listed when the program runs, so a pose added to the folder becomes a test without
// a change here.
INSTANTIATE_TEST_SUITE_P(ReferenceSet, SpineConformanceTest, ::testing::ValuesIn(ReferenceFiles("poses")), ReferenceName);
// Its own prefix keeps these tests apart from those above when both folders hold a file of the
// same name.
INSTANTIATE_TEST_SUITE_P(ReferenceSetBinary, SpineConformanceTest, ::testing::ValuesIn(ReferenceFiles("poses-skel")),
                         ReferenceName);

}  // namespace
}  // namespace zav::Spine::Conformance
