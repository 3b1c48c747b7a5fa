// The collider's world shapes, its save form and its outline, and the collider rectangle object.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/Physics/NColliderRect.h"
#include "Code/81.Components/Node.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "CollisionHost.h"
#include "Support/CheckCapture.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/PointerHost.h"

namespace zav {
namespace {

using Testing::CollisionHost;
using Testing::ColliderOf;
using Testing::TransformOf;


TEST(CCollider, WorldShapesTruncateTowardZeroAndIgnoreTheObjectsOwnScale)
{
    CollisionHost host;
    struct Corner {
        float cx;
        int w;
        int32_t x;
    };
    // The left edge is the centre minus half the width, cut toward zero: 10.7 - 2.5 = 8.2 gives 8,
    // and -3.5 - 2 = -5.5 gives -5, where rounding down would give -6.
    for (const Corner& c : {Corner{10.7f, 5, 8}, Corner{-3.5f, 4, -5}}) {
        SCOPED_TRACE(c.cx);
        auto obj = host.Rect(L"r" + std::to_wstring(c.w), L"g", c.cx, 0, c.w, 2);
        EXPECT_EQ(ColliderOf(*obj).getCollisionRectWorld().rect.x, c.x);
        EXPECT_EQ(ColliderOf(*obj).getCollisionRectWorld().rect.w, c.w);
    }

    // Own scale cancels out; the parent's applies.
    struct Scaled {
        float parent;
        int32_t w;
        float radius;
    };
    // Scales are percentages. The children have their own scale of 200, yet under a parent at 50
    // the width is 20 × 0.5 = 10 and the radius 6 × 0.5 = 3, and at 100 both keep the size they
    // were made with.
    for (const Scaled& s : {Scaled{100, 20, 6}, Scaled{50, 10, 3}}) {
        SCOPED_TRACE(s.parent);
        auto parent = host.Rect(L"parent", L"g", 0, 0, 0, 0);
        auto rect = NColliderRect::SetRect(L"child", 20, 20);
        auto sphere = NColliderRect::SetSphere(L"ball", 6);
        for (const auto& child : {std::static_pointer_cast<NObj>(rect), std::static_pointer_cast<NObj>(sphere)}) {
            ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(child));
            ASSERT_TRUE(parent->GetState(NStateGetMethod::PUSH).GetComponent<CNode>().AddChild(child));
            TransformOf(*child).SetScale(200, 200, 100);
        }
        TransformOf(*parent).SetScale(s.parent, s.parent, 100);
        EXPECT_EQ(ColliderOf(*rect).getCollisionRectWorld().rect.w, s.w);
        EXPECT_FLOAT_EQ(ColliderOf(*sphere).getCollisionRadiusWorld().radius, s.radius);
        // The next row uses the same three names again, so these objects are ended and removed
        // before it starts.
        for (NObj* obj : {static_cast<NObj*>(parent.get()), static_cast<NObj*>(rect.get()), static_cast<NObj*>(sphere.get())})
            obj->setRunState(NRunState::terminated_gameplay);
        CObjMgr::GetInstance().RemoveDead();
    }

    // The offset moves a rectangle, never a sphere; an own scale of 0 gives size 0 without dividing.
    auto rect = host.Rect(L"offset_rect", L"g", 50, 50, 10, 10);
    auto ball = host.Sphere(L"offset_ball", L"g", 50, 50, 5);
    ColliderOf(*rect).rect_offset = {3, 4};
    ColliderOf(*ball).rect_offset = {3, 4};
    // The corner is 50 - 5 + 3 = 48 across and 50 - 5 + 4 = 49 down. The offset enters only the
    // collision shape; the object's own position stays at (50, 50).
    EXPECT_EQ(ColliderOf(*rect).getCollisionRectWorld().rect, (CoreMath::Rect<int32_t>{48, 49, 10, 10}));
    EXPECT_EQ(TransformOf(*rect).getZavPositionTLXY(), CoreMath::Vector2f(50, 50));
    EXPECT_EQ(ColliderOf(*ball).getCollisionRadiusWorld().center, CoreMath::Vector3f(50, 50, 0));
    TransformOf(*rect).SetScale(0, 0, 100);
    TransformOf(*ball).SetScale(0, 0, 100);
    EXPECT_EQ(ColliderOf(*rect).getCollisionRectWorld().rect.w, 0);
    EXPECT_EQ(ColliderOf(*rect).getCollisionRectWorld().rect.h, 0);
    EXPECT_EQ(ColliderOf(*ball).getCollisionRadiusWorld().radius, 0.0f);

    // The wrong query for the shape fails its check and gives zeros.
    Testing::CheckCapture capture;
    const CCollider::RectWorld wrong = ColliderOf(*ball).getCollisionRectWorld();
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_EQ(wrong.rect, (CoreMath::Rect<int32_t>{}));
    EXPECT_EQ(wrong.center, CoreMath::Vector3f());
}

TEST(CCollider, SavesReadBackEqualAndAMissingActiveReadsInactive)
{
    // The negative values show that signs survive the save. Group id and active are also checked
    // on their own below, so that the test does not depend on the collider's equality covering
    // them.
    CCollider collider;
    collider.shape = ColliderType::rect_tile;
    collider.group_id = 7;
    collider.accept_collision_type = JudgeCollisionType::tile_overlap;
    collider.prevent_entry = true;
    collider.size = {12, -3};
    collider.rect_offset = {-4, 9};
    collider.radius = 2.5f;
    pugi::xml_document doc;
    pugi::xml_node components = doc.append_child("components");
    collider.SaveToData(components);
    const auto loaded = CCollider::CreateFromData(components.child("CCollider"));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(*loaded == collider);
    EXPECT_EQ(loaded->group_id, 7);
    EXPECT_TRUE(loaded->active);

    // A collider is active unless told otherwise, as the line above shows, but a save without the
    // attribute loads as inactive. Whoever writes such an element by hand has to include it.
    components.child("CCollider").remove_attribute("active");
    EXPECT_FALSE(CCollider::CreateFromData(components.child("CCollider"))->active);
    Testing::CheckCapture capture;
    // The parent element is passed here in place of the collider's own. The load gives null and
    // fails one check.
    EXPECT_FALSE(CCollider::CreateFromData(components));
    EXPECT_EQ(capture.Checks(), 1);
}

TEST(NColliderRect, FactoriesSetTheShapeAndASavedRectangleKeepsItsCollider)
{
    CollisionHost host;
    auto rect = NColliderRect::SetRect(L"r", 20, 10);
    auto ball = NColliderRect::SetSphere(L"s", 4.5f);
    // The value is changed on one rectangle before another is made, to show that a new rectangle
    // starts from the transform's default and takes nothing from earlier ones. A sphere starts at
    // 0.
    TransformOf(*rect).SetR(3);
    EXPECT_EQ(TransformOf(*rect).GetR(), 3.0f);
    auto fresh_rect = NColliderRect::SetRect(L"r2", 1, 1);
    EXPECT_EQ(TransformOf(*fresh_rect).GetR(), CTransform().GetR());
    EXPECT_EQ(TransformOf(*ball).GetR(), 0.0f);
    EXPECT_EQ(ColliderOf(*rect).shape, ColliderType::rect);
    EXPECT_EQ(ColliderOf(*rect).size, CoreMath::Vector2i(20, 10));
    EXPECT_TRUE(ColliderOf(*rect).active);
    EXPECT_EQ(ColliderOf(*ball).shape, ColliderType::sphere);
    EXPECT_EQ(ColliderOf(*ball).radius, 4.5f);

    // Both shapes go through the same save and load. The object is loaded from the very node it
    // was saved into, and must come back with its name, its type and a collider equal to the
    // original.
    for (const auto& obj : {rect, ball}) {
        CCollider& collider = ColliderOf(*obj);
        collider.group_id = host.Group(L"walls");
        collider.prevent_entry = true;
        collider.rect_offset = {2, 3};
        ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(obj));
        pugi::xml_document doc;
        pugi::xml_node node = doc.append_child("obj");
        ASSERT_TRUE(obj->SaveObjToData(node));
        const std::shared_ptr<NColliderRect> loaded = NColliderRect::CreateFromData(node);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->getName(), obj->getName());
        EXPECT_EQ(loaded->getNType(), NType::collider_rect);
        EXPECT_TRUE(ColliderOf(*loaded) == collider);
        EXPECT_EQ(ColliderOf(*loaded).group_id, collider.group_id);
    }
    Testing::CheckCapture capture;
    // A null node gives a null object and one failed check, not an empty rectangle.
    EXPECT_FALSE(NColliderRect::CreateFromData(pugi::xml_node()));
    EXPECT_EQ(capture.Checks(), 1);
}

// Takes y counted from the top, while the frame's rows are counted from the other end: in a frame
// 360 high, y = 0 reads row 359. The colour limits leave room for slight blending, and a null
// pixel counts as not magenta.
bool IsMagenta(const Image::Image2D& frame, int x, int y)
{
    const std::uint8_t* p = frame.pixel(x, frame.size().y - 1 - y);
    return p && p[0] > 200 && p[1] < 60 && p[2] > 200;
}

// Searches the 3 × 3 pixels around the point, so a line drawn one pixel off still counts. Use it
// to show that a line is there; for a spot that must stay clear between lines, the exact test is
// the right one.
bool MagentaNear(const Image::Image2D& frame, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (IsMagenta(frame, x + dx, y + dy))
                return true;
    return false;
}

TEST(CCollider, AnEditorHostShowsTheOutlineWhileCollidersAreShownAndThePlayerNever)
{
    // The context comes first because the renderers made below need a working one to draw with.
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    Testing::PointerHost host(Testing::ScriptHost::Options::ForEditor());
    ASSERT_TRUE(host.StartSized("// lines come from the test\n"));
    const Testing::HostRenderers renderers({640, 360});
    ASSERT_TRUE(renderers.valid());
    auto rect = NColliderRect::SetRect(L"box", 20, 10);
    // Position (100, 50) plus half of the 40 × 40 bounds gives the centre (120, 70) that the
    // points below are measured from.
    TransformOf(*rect).SetXY(100, 50);
    // Bounds on screen do not make it draw anything of its own.
    TransformOf(*rect).SetBounds(40, 40, 0);
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(rect));
    host.Step();

    // This frame must be taken before the flag is set, since it is the proof that nothing magenta
    // is drawn by default.
    const Image::Image2D hidden = renderers.Frame();
    host.Core().show_colliders = true;
    const Image::Image2D shown = renderers.Frame();
    // The collider is centred on the bounds' centre: 20 × 10 around (120, 70).
    EXPECT_TRUE(MagentaNear(shown, 120, 65));
    EXPECT_TRUE(MagentaNear(shown, 110, 70));
    EXPECT_TRUE(MagentaNear(shown, 129, 70));
    EXPECT_TRUE(MagentaNear(shown, 120, 74));
    EXPECT_FALSE(IsMagenta(shown, 120, 70));
    // Every third pixel in both directions is enough for a sweep of the whole frame, and the
    // assertion stops at the first hit instead of reporting thousands.
    for (int y = 0; y < 360; y += 3)
        for (int x = 0; x < 640; x += 3)
            ASSERT_FALSE(IsMagenta(hidden, x, y)) << x << "," << y;

    // The collider flag is still on, so the application type alone has to hide the outline.
    host.Core().app_type = 1;
    const Image::Image2D player = renderers.Frame();
    EXPECT_FALSE(MagentaNear(player, 120, 65));
    EXPECT_FALSE(MagentaNear(player, 110, 70));
}

}  // namespace
}  // namespace zav
