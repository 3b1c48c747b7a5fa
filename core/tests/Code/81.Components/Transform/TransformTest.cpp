/*
 * Checks the transform from its setters up to world placement and saving. A position is stored as
 * the top-left corner with a layer r, where z is 100 times r, and scale is kept in percent beside
 * a separate multiplier. World points are built from that position, the bounds, the origin and a
 * parent's transform, and the last update pass fixes the result until it is invalidated. Most
 * expected numbers are worked out by hand from bounds and offsets, and tables of cases build fresh
 * transforms so that rows do not affect each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/00/StateObj.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Support/CheckCapture.h"
#include "Support/LineTrackFixture.h"

namespace zav {
namespace {

using CoreMath::Vector3f;
using Testing::CheckCapture;
using Testing::LineTrackFixture;

// An absolute limit, so it also works for expected values of 0, where trigonometry in floats
// leaves a small rest.
constexpr float kTolerance = 1e-3f;

void ExpectNear(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), kTolerance);
    EXPECT_NEAR(actual.y(), expected.y(), kTolerance);
    EXPECT_NEAR(actual.z(), expected.z(), kTolerance);
}

// Adds the transform in the constructor, so objects with this state have one from the start.
class sPlaced : public NState_Abstract {
public:
    sPlaced() { AddComponent<CTransform>(); }
};

class PlacedObj : public StateObj<sPlaced> {
public:
    explicit PlacedObj(const std::wstring& name, NType type = NType::cg) : StateObj<sPlaced>(type, name) {}
    // The PUSH access gives a reference that can be written to, which the tests use to move the
    // object.
    CTransform& Transform() { return GetState(NStateGetMethod::PUSH).GetComponent<CTransform>(); }
    void HangUnder(PlacedObj& parent) { GetState(NStateGetMethod::PUSH).GetComponent<CNode>().SetParent(&parent); }
};

TEST(Transform, SettersStoreWhatTheyPromise)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything and act on
        // the passed transform alone.
        void (*act)(CTransform&);
        // The position is the top-left corner with z as stored, so r 3 is expected as z 300. The
        // scale is in percent, without the multiplier.
        Vector3f position, rotation, scale_percent, bounds;
        float r;
    };
    // Angles wrap into 0 up to but not including 360: -90 becomes 270 and 450 becomes 90. The tiny
    // angle is the edge: 360 - 1e-6 rounds to 360 in a float and must still end as 0. SetCenterXY
    // takes off half the bounds: 100 - 40/2 = 80 and 100 - 20/2 = 90.
    const Case cases[] = {
        {"defaults", [](CTransform&) {}, {0, 0, 0}, {0, 0, 0}, {100, 100, 100}, {0, 0, 0}, 0},
        {"rotation wraps", [](CTransform& t) { t.SetRotation(-90, 450, 360); },
         {0, 0, 0}, {270, 90, 0}, {100, 100, 100}, {0, 0, 0}, 0},
        {"a tiny negative angle stays below 360", [](CTransform& t) { t.SetRotation(-1e-6f, 720, -360); },
         {0, 0, 0}, {0, 0, 0}, {100, 100, 100}, {0, 0, 0}, 0},
        {"SetXYR keeps r, stores z", [](CTransform& t) { t.SetXYR(10, 20, 3); },
         {10, 20, 300}, {0, 0, 0}, {100, 100, 100}, {0, 0, 0}, 3},
        {"SetR keeps x and y", [](CTransform& t) { t.SetXYR(10, 20, 3); t.SetR(2.5f); },
         {10, 20, 250}, {0, 0, 0}, {100, 100, 100}, {0, 0, 0}, 2.5f},
        {"SetXY keeps z", [](CTransform& t) { t.SetPosition(1, 2, 700); t.SetXY(5, 6); },
         {5, 6, 700}, {0, 0, 0}, {100, 100, 100}, {0, 0, 0}, 7},
        {"SetCenterXY centres the bounds", [](CTransform& t) { t.SetBounds(40, 20, 0); t.SetCenterXY(100, 100); },
         {80, 90, 0}, {0, 0, 0}, {100, 100, 100}, {40, 20, 0}, 0},
        {"SetBoundsCentered", [](CTransform& t) { t.SetBoundsCentered(30, 40); },
         {0, 0, 0}, {0, 0, 0}, {100, 100, 100}, {30, 40, 0}, 0},
        {"scale in percent", [](CTransform& t) { t.SetScale(50, 200, 100); },
         {0, 0, 0}, {0, 0, 0}, {50, 200, 100}, {0, 0, 0}, 0},
        {"a multiplier keeps the percent", [](CTransform& t) { t.SetScale(50, 50, 50); t.SetScaleMultiplier(2); },
         {0, 0, 0}, {0, 0, 0}, {50, 50, 50}, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTransform t;
        c.act(t);
        ExpectNear(t.getZavPositionTLXYZ(), c.position);
        EXPECT_FLOAT_EQ(t.GetR(), c.r);
        // The layer must read the same through both getters, whether it was set as r or as z.
        EXPECT_FLOAT_EQ(t.getZavPositionTLXYR().z(), c.r);
        ExpectNear(t.GetRotation(), c.rotation);
        ExpectNear(t.GetScale(), c.scale_percent);
        ExpectNear(t.GetBounds(), c.bounds);
    }

    CTransform fresh;
    EXPECT_EQ(fresh.GetTransformWorld(), glm::mat4(1.0f));
    // Bounds of zero and bounds not yet set look alike in GetBounds; this flag tells them apart.
    EXPECT_FALSE(fresh.GetTransformRecord().has_bounds);
    fresh.SetBoundsCentered(30, 40);
    // Besides storing the size, this moves the origin to the middle; the position stays, as the
    // table shows.
    ExpectNear(fresh.GetOrigin(), {0.5f, 0.5f, 0});

    CTransform doubled;
    doubled.SetScaleMultiplier(2);
    // The record has the factor that is applied: 100 percent times 2 gives 2, while GetScale goes
    // on saying 100.
    ExpectNear(doubled.GetTransformRecord().scale, {2, 2, 2});
}

// The create origin is a fraction of the bounds. Setters and getters that go through it shift by
// that part; the stored position remains the top-left corner.
TEST(Transform, CreateOriginNamesAPointOfTheBounds)
{
    CTransform t;
    t._create_origin = {0.5f, 0.5f, 0};
    t.SetBounds(200, 100, 0);
    // Half of 200x100 is (100, 50), so the corner is at 400 - 100 = 300 and 300 - 50 = 250.
    t.SetCreateOriginXY(400, 300);
    ExpectNear(t.getZavPositionTLXYZ(), {300, 250, 0});
    t.SetR(4);
    ExpectNear(t.getZavPositionXYR_atCreateOrigin(), {400, 300, 4});
    t.SetXY(0, 0);
    ExpectNear(t.getZavPositionXYR_atCreateOrigin(), {100, 50, 4});
    t.SetCreateOriginXYR(10, 10, 2);
    // 10 - 100 = -90, 10 - 50 = -40, and layer 2 is z 200.
    ExpectNear(t.getZavPositionTLXYZ(), {-90, -40, 200});
}

TEST(Transform, NewTransformTakesTheParsersCreateOrigin)
{
    LineTrackFixture lines;
    lines.SetLine(3);
    // A new transform reads this when it is constructed, so it is set before the temporary below
    // is made.
    CParserMgr::GetInstance().MainParser()->obj_create_origin.setCurVal({0.5f, 1, 0});
    ExpectNear(CTransform().getCreateOrigin(), {0.5f, 1, 0});
    lines.RemoveParsers();
    // Without a parser to ask, the create origin falls back to zero.
    ExpectNear(CTransform().getCreateOrigin(), {0, 0, 0});
}

TEST(Transform, RotatesAndScalesAboutTheOrigin)
{
    CTransform t;
    t.SetBounds(200, 100, 0);
    t.SetOrigin(0.5f, 0.5f);
    t.SetXY(10, 20);
    t.SetRotation(0, 0, 90);
    // The centre stays; the top-left corner turns about it.
    ExpectNear(t.getWorldSortPoint(), {110, 70, 0});
    // The corner is (-100, -50) from the centre. A turn by 90 degrees makes that (50, -100), which
    // gives (160, -30).
    const glm::vec4 corner = t.GetTransformWorld() * glm::vec4(0, 0, 0, 1);
    ExpectNear({corner.x, corner.y, corner.z}, {160, -30, 0});

    t.SetRotation(0, 0, 0);
    t.SetScale(200, 200, 100);
    const glm::vec4 scaled = t.GetTransformWorld() * glm::vec4(0, 0, 0, 1);
    // At 200 percent the corner is (-200, -100) from the centre at (110, 70), so it lands on (-90,
    // -30).
    ExpectNear({scaled.x, scaled.y, scaled.z}, {-90, -30, 0});
    ExpectNear(t.GetLocalCenterXYR(), {110, 70, 0});
}

TEST(Transform, ChildPlacesItselfByItsParent)
{
    // Declared before the objects, so it is destroyed after them.
    LineTrackFixture lines;
    PlacedObj parent(L"parent");
    parent.Transform().SetXYR(100, 100, 2);
    parent.Transform().SetBounds(200, 200, 0);

    struct Case {
        const char* what;
        int32_t relationship;
        Vector3f create_origin;
        Vector3f expected;
    };
    // Corner to corner: 100 + 10 = 110 and 100 + 20 = 120, then half of 50 to the child's centre
    // gives (135, 145). Centre to centre: the parent's centre (200, 200) plus (10, 20) is the
    // child's centre itself, (210, 220).
    const Case cases[] = {
        {"corner to corner", 0, {0, 0, 0}, {135, 145, 5}},
        {"centre to centre", 1, {0.5f, 0.5f, 0.5f}, {210, 220, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlacedObj child(L"child");
        child.HangUnder(parent);
        CTransform& t = child.Transform();
        t._parent_child_relationship = c.relationship;
        t._create_origin = c.create_origin;
        // Set before the position, since the create origin is turned into a corner by a part of
        // these bounds.
        t.SetBounds(50, 50, 0);
        t.SetCreateOriginXYR(10, 20, 3);
        // Layers add up: parent 2 + child 3.
        ExpectNear(t.getWorldSortPoint_XYR(), c.expected);
        EXPECT_NEAR(t.GetWorldR(), 5, kTolerance);
    }

    // A parent that is no longer running places nothing.
    PlacedObj child(L"child");
    child.HangUnder(parent);
    child.Transform().SetBounds(50, 50, 0);
    child.Transform().SetXY(10, 20);
    parent.setRunState(NRunState::terminated);
    child.setRunState(NRunState::terminated);
    // Only the child's own corner (10, 20) and half its bounds count here; the parent's 100 is not
    // added.
    ExpectNear(child.Transform().getWorldSortPoint(), {35, 45, 0});
}

TEST(Transform, WorldMatrixIsFixedByTheLastPassUntilInvalidated)
{
    LineTrackFixture lines;
    PlacedObj parent(L"parent");
    PlacedObj obj(L"obj");
    obj.HangUnder(parent);
    parent.Transform().SetXY(1000, 0);
    CTransform& t = obj.Transform();
    t.SetBounds(10, 10, 0);

    // Fixes the world matrix at 1000 from the parent plus half of the 10 wide bounds, 1005.
    t.Update_Last();
    ExpectNear(t.getWorldSortPoint(), {1005, 5, 0});
    t.SetXY(100, 0);
    parent.Transform().SetXY(0, 0);
    // Both moves are stored but not seen, so readers after the last pass agree on one position.
    ExpectNear(t.getWorldSortPoint(), {1005, 5, 0});
    t.InvalidateWorld();
    // Now both moves count: 0 from the parent, 100 of its own and 5 to the centre.
    ExpectNear(t.getWorldSortPoint(), {105, 5, 0});

    // Update recomputes but does not fix: later reads see parent moves.
    t.Update_First();
    t.Update(16);
    parent.Transform().SetXY(50, 0);
    // 50 + 100 + 5 = 155, although the parent moved after the update.
    ExpectNear(t.getWorldSortPoint(), {155, 5, 0});

    // A fresh read passes over what the last pass fixed, the parent's too, and leaves both unfixed.
    parent.Transform().Update_Last();
    t.Update_Last();
    t.SetXY(200, 0);
    parent.Transform().SetXY(1000, 0);
    // Both matrices are fixed again, so the stale value is expected before the fresh read.
    ExpectNear(t.getWorldSortPoint(), {155, 5, 0});
    // 1000 + 200 + 5 = 1205, which needs the parent's move as well as the object's own.
    ExpectNear(t.WorldSortPointThrough(t.GetTransformWorldFresh()), {1205, 5, 0});
    parent.Transform().SetXY(0, 0);
    // The parent moves once more after the fresh read and is followed, so neither matrix is fixed
    // any longer.
    ExpectNear(t.getWorldSortPoint(), {205, 5, 0});
}

TEST(Transform, OwnRotationMovesAndTheCameraTurnsTheOtherWay)
{
    CTransform plain;
    plain.SetRotation(0, 0, 90);
    // A move along the own x axis, turned by 90 degrees, goes down the y axis of the parent.
    plain.MoveLocalXYR(10, 0, 0);
    ExpectNear(plain.getZavPositionTLXYR(), {0, 10, 0});
    plain.MoveLocalXYR(0, 0, 100);
    // The third argument is in units of z, so 100 is one layer.
    EXPECT_NEAR(plain.GetR(), 1, kTolerance);

    CTransform camera, mirrored, same;
    camera._is_camera_transform = true;
    camera.SetRotation(10, 20, 30);
    // A camera turns the other way about x and y but not about z, so this plain transform with two
    // signs changed must behave like it.
    mirrored.SetRotation(-10, -20, 30);
    same.SetRotation(10, 20, 30);
    for (CTransform* t : {&camera, &mirrored, &same})
        t->MoveLocalXYR(100, 50, 30);
    ExpectNear(camera.getZavPositionTLXYZ(), mirrored.getZavPositionTLXYZ());
    // Shows that the changed signs matter. If all three moved alike, the comparison above would
    // prove nothing about the camera.
    EXPECT_GT(std::abs(camera.getZavPositionTLXYZ().x() - same.getZavPositionTLXYZ().x()) +
                  std::abs(camera.getZavPositionTLXYZ().z() - same.getZavPositionTLXYZ().z()),
              1.0f);
    ExpectNear(camera.LocalToWorldPoint({7, 8, 9}), mirrored.LocalToWorldPoint({7, 8, 9}));
    // The extra rotation follows the same rule for a camera: x and y change sign, z does not.
    ExpectNear(camera.RotatedPointToWorld({7, 8, 9}, {1, 2, 3}), mirrored.RotatedPointToWorld({7, 8, 9}, {-1, -2, 3}));

    // The extra rotation adds to the own one without wrapping.
    CTransform turned;
    turned.SetRotation(0, 0, 45);
    // 45 + 45 = 90 degrees turns the x axis into the y axis.
    ExpectNear(turned.RotatedPointToWorld({1, 0, 0}, {0, 0, 45}), {0, 1, 0});
    turned.SetXY(5, 5);
    // The position counts here, so the local zero point lands on the corner (5, 5).
    ExpectNear(turned.LocalToWorldPoint({0, 0, 0}), {5, 5, 0});
}

TEST(Transform, ScaleMultiplierRefusesZeroAndNonFinite)
{
    for (const float bad : {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        CheckCapture capture;
        CTransform t;
        // A value other than the default 1, so that keeping the old multiplier can be told from
        // resetting it.
        t.SetScaleMultiplier(4);
        t.SetScaleMultiplier(bad);
        EXPECT_EQ(capture.Checks(), 1);
        EXPECT_FLOAT_EQ(t.GetScaleMultiplier(), 4);
        ExpectNear(t.GetScale(), {100, 100, 100});
        // 100 percent times 4: the refused value has not reached the record either.
        ExpectNear(t.GetTransformRecord().scale, {4, 4, 4});
    }
}

TEST(Transform, SaveAndLoadRoundTrip)
{
    CTransform t;
    t.SetBounds(20, 30, 0);
    t.SetOrigin(0.5f, 0.25f);
    t.SetXYR(1, 2, 3);
    t.SetRotation(10, 20, 30);
    // Set before the scale and far from 1, so a save that mixed the multiplier into the percent
    // would show at once.
    t.SetScaleMultiplier(100);
    t.SetScale(50, 60, 70);
    t._parent_child_relationship = 1;
    t._create_origin = {0.5f, 0.5f, 0.5f};

    pugi::xml_document doc;
    pugi::xml_node components = doc.append_child("components");
    t.SaveToData(components);
    const pugi::xml_node element = components.child("CTransform");
    ASSERT_FALSE(element.empty());
    std::string order;
    for (const pugi::xml_node child : element.children())
        order += std::string(child.name()) + " ";
    // The order of the children is fixed by this text.
    EXPECT_EQ(order, "bounds origin xyr rotation scale _create_origin ");
    // The layer is saved as r, 3, and not as z; loading turns it back into 300 below.
    EXPECT_FLOAT_EQ(element.child("xyr").attribute("z").as_float(), 3);
    EXPECT_FLOAT_EQ(element.attribute("_scale_multiplier").as_float(), 100);

    CheckCapture capture;
    const std::unique_ptr<CTransform> loaded = CTransform::CreateFromData(element);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(capture.Checks(), 0);
    ExpectNear(loaded->GetBounds(), {20, 30, 0});
    ExpectNear(loaded->GetOrigin(), {0.5f, 0.25f, 0});
    ExpectNear(loaded->getZavPositionTLXYZ(), {1, 2, 300});
    ExpectNear(loaded->GetRotation(), {10, 20, 30});
    EXPECT_FLOAT_EQ(loaded->GetScaleMultiplier(), 100);
    ExpectNear(loaded->GetScale(), {50, 60, 70});
    EXPECT_EQ(loaded->_parent_child_relationship, 1);
    ExpectNear(loaded->getCreateOrigin(), {0.5f, 0.5f, 0.5f});
    // Compared exactly, not within the tolerance: the saved numbers must bring back the same
    // floats.
    EXPECT_EQ(loaded->GetTransformWorld(), t.GetTransformWorld());
}

TEST(Transform, LoadKeepsDefaultsForWhatIsMissing)
{
    struct Case {
        const char* what;
        const char* xml;
        // How many failed checks loading raises. A missing child element costs one, a missing
        // attribute none.
        int checks;
        float multiplier;
        Vector3f scale_percent;
        bool has_bounds;
    };
    // The first row has just xyr of the six children, hence 5 checks. The last has just scale,
    // hence 5 again, plus 1 for the refused multiplier, which stays at 1 while the scale of 50 is
    // still loaded.
    const Case cases[] = {
        {"no multiplier, no scale", "<CTransform><xyr x='1' y='2' z='0'/></CTransform>", 5, 1, {100, 100, 100}, false},
        {"unset bounds saved as zero are set on load",
         "<CTransform _scale_multiplier='1' _parent_child_relationship='0'><bounds x='0' y='0' z='0'/>"
         "<origin x='0' y='0' z='0'/><xyr x='0' y='0' z='0'/><rotation x='0' y='0' z='0'/>"
         "<scale x='100' y='100' z='100'/><_create_origin x='0' y='0' z='0'/></CTransform>",
         0, 1, {100, 100, 100}, true},
        {"a multiplier of 0 is refused", "<CTransform _scale_multiplier='0'><scale x='50' y='50' z='50'/></CTransform>",
         1 + 5, 1, {50, 50, 50}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml));
        CheckCapture capture;
        const std::unique_ptr<CTransform> loaded = CTransform::CreateFromData(doc.first_child());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(capture.Checks(), c.checks);
        EXPECT_FLOAT_EQ(loaded->GetScaleMultiplier(), c.multiplier);
        ExpectNear(loaded->GetScale(), c.scale_percent);
        // A bounds element sets the flag even if its values are zero; without the element the
        // bounds stay unset.
        EXPECT_EQ(loaded->GetTransformRecord().has_bounds, c.has_bounds);
    }

    pugi::xml_document doc;
    // An element of another component must give null, with the name comparison as the one failed
    // check.
    doc.append_child("CLocation");
    CheckCapture capture;
    EXPECT_FALSE(CTransform::CreateFromData(doc.first_child()));
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_EQ(capture.Count("tstring(component_node.name()) == L\"CTransform\""), 1);
}

}  // namespace
}  // namespace zav
