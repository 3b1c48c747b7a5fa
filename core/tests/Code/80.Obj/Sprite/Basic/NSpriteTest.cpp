// Sprites made by the image commands and by the scene load: their size, what a missing image leaves,
// and what a save brings back.
#include <gtest/gtest.h>

#include <algorithm>

#include <pugixml.hpp>

#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "SpriteGame.h"
#include "Support/LogCapture.h"
#include "Support/ReportCapture.h"

namespace zav {
namespace {

using CoreMath::Vector2i;
using CoreMath::Vector3f;
using Testing::ReportCapture;

// Creates sprites directly or through a scene load, then reads their transform and animation
// components to check the result. The base fixture provides the game directory, image writing,
// animation definitions and the root. The longest test takes the full path: sprites are shown,
// updated, saved to XML, dropped along with the caches, and loaded again from that XML. Report and
// log captures are opened just before the step under test, so what they count belongs to that
// step.
class NSpriteTest : public Testing::SpriteGame {
protected:
    // Returns a reference into the sprite's current state, so later reads see what an update
    // changed.
    static CSpriteAnimationCtrl& Animation(NSprite& sprite)
    {
        return sprite.GetState().GetComponent<CSpriteAnimationCtrl>();
    }
    static CTransform& Transform(NSprite& sprite) { return sprite.GetState().GetComponent<CTransform>(); }

    // Adds the sprite under the root, as the image commands do.
    static void Show(const std::shared_ptr<NSprite>& sprite)
    {
        // A fatal assertion leaves this helper but not the calling test.
        ASSERT_TRUE(sprite);
        ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(sprite));
    }

    // Gives the first root child of that name, or null if there is none or if it is not an
    // NSprite, so callers assert on the result.
    static std::shared_ptr<NSprite> Loaded(const std::wstring& name)
    {
        for (const auto& child : RootChildren())
            if (child->getName() == name)
                return std::dynamic_pointer_cast<NSprite>(child);
        return nullptr;
    }
};

TEST_F(NSpriteTest, ACgTakesTheSizeOfOneFrameWithTheOriginAtTheCentre)
{
    WriteImage("face.png", 10, 7);
    // The sheet is 100 x 60 but one frame is 20 x 30, so bounds taken from the whole image would
    // fail the animation row.
    WriteImage("sheet.png", 100, 60);
    // Five 20 x 30 frames along the top row.
    Define(L"walk", 2, {L"1", L"sheet.png", L"20", L"30", L"0", L"0", L"horizontal", L"5", L"100"});
    // The second row's name carries quotation marks of its own and must lead to the same image as
    // the first.
    const struct {
        const char* label;
        std::wstring image;
        Vector3f bounds;
    } rows[] = {
        {"still image", L"face.png", {10, 7, 0}},
        {"quoted name", L"\"face.png\"", {10, 7, 0}},
        {"sheet animation", L"walk", {20, 30, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        ReportCapture capture;
        const auto sprite = NSprite::Create(NType::cg, L"s", row.image);
        ASSERT_TRUE(sprite);
        EXPECT_EQ(capture.Checks(), 0) << capture.Text();
        EXPECT_EQ(sprite->getNType(), NType::cg);
        EXPECT_EQ(Transform(*sprite).GetBounds(), row.bounds);
        EXPECT_EQ(Transform(*sprite).GetOrigin().x(), 0.5f);
        EXPECT_EQ(Transform(*sprite).GetOrigin().y(), 0.5f);
        // A cg keeps its image's size, so no render size override is set, unlike a stretched
        // background.
        EXPECT_FALSE(Animation(*sprite).GetData().texture_render_size_override);
        EXPECT_TRUE(sprite->GetState().GetOwnerObj() == sprite.get());
    }
}

TEST_F(NSpriteTest, AMissingImageMakesNoObjectAndLeavesTheSceneAlone)
{
    WriteImage("face.png", 10, 7);
    // One good sprite stands in the scene first, so that the failed creations have something they
    // could disturb.
    Show(NSprite::Create(NType::cg, L"there", L"face.png"));
    ReportCapture capture;
    for (const NType type : {NType::cg, NType::bg})
        EXPECT_FALSE(NSprite::Create(type, L"s", L"nothing.png"));
    // The report must name the image that could not be found.
    EXPECT_NE(capture.Text().find("nothing.png"), std::string::npos) << capture.Text();
    ASSERT_EQ(RootChildren().size(), 1u);
    EXPECT_EQ(RootChildren()[0]->getName(), L"there");
}

TEST_F(NSpriteTest, ASavedSceneComesBackWithSavedBoundsFramesAndWithoutSpritesWhoseImageHasGone)
{
    WriteImage("small.png", 16, 16);
    WriteImage("gone.png", 8, 8);
    for (const char* name : {"a.png", "b.png", "c.png"})
        WriteImage(name, 4, 4);
    // Three frames of 300 ms each.
    Define(L"anim", 0, {L"1", L"a.png", L"300", L"b.png", L"300", L"c.png", L"300"});

    const auto background = NSprite::Create(NType::bg, L"back", L"small.png");
    Show(background);
    // The bounds are changed after creation, so a load that worked them out afresh from the render
    // size would be noticed.
    Transform(*background).SetBoundsCentered(30, 20);
    Show(NSprite::Create(NType::cg, L"gone", L"gone.png"));
    const auto actor = NSprite::Create(NType::cg, L"actor", L"anim");
    Show(actor);
    // The first 300 ms use up frame 0, and the next 120 ms are spent in frame 1; the load must
    // bring back both numbers.
    for (const double ms : {300.0, 120.0}) {
        // Each update runs under a frame id of its own.
        ++CoreHelper::CoreVars().core_update_frame_id;
        actor->UpdateObj(ms);
    }
    ASSERT_EQ(Animation(*actor).GetData().frame_idx, 1);

    pugi::xml_document doc;
    ASSERT_TRUE(CObjMgr::GetInstance().SaveToData(doc.append_child("save")));

    // A fresh run at another render size, the image gone from disk and from the caches.
    Root().GetState(NStateGetMethod::PUSH).GetComponent<CNode>().GetChildrenMod().clear();
    // The render size differs from the one at save time, which tells restored values from
    // recomputed ones further down.
    CoreHelper::CoreVars().viewport_size = Vector2i(128, 72);
    game.game.Remove("Data/Images/gone.png");
    // Both the texture manager and the loader's unused data are dropped, so the deleted image
    // cannot be served from memory.
    CTextureMgr::Destroy();
    CTextureMgr::Create();
    CStreamLoadMgr::GetInstance().ReleaseUnused(true);

    ReportCapture capture;
    Testing::LogCapture log;
    // The result is false because one sprite could not be made, yet the others are in the scene.
    EXPECT_FALSE(CObjMgr::GetInstance().CreateFromData(doc.child("save")));
    // The missing image is the save's matter, not the engine's: one error naming it, no failed check.
    EXPECT_EQ(capture.Count("FAILED CHECK"), 0) << capture.Text();
    EXPECT_EQ(Testing::LocatedErrors(log.Text()), 1u) << log.Text();
    EXPECT_EQ(log.Count("shows an image that is missing: '/images/gone.png'; it is left out of the scene"), 1)
        << log.Text();

    std::vector<std::wstring> names;
    for (const auto& child : RootChildren())
        names.push_back(child->getName());
    // The remaining sprites keep their saved order.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"back", L"actor"}));

    const auto back = Loaded(L"back");
    ASSERT_TRUE(back);
    // The test still holds the old background, so a different address proves that a new object was
    // made.
    EXPECT_NE(back.get(), background.get());
    EXPECT_EQ(back->getNType(), NType::bg);
    // The bounds come from the save, 30 x 20, while the texture override follows the new render
    // size, 128 x 72.
    EXPECT_EQ(Transform(*back).GetBounds(), Vector3f(30, 20, 0));
    EXPECT_EQ(Animation(*back).GetData().texture_render_size_override, Vector2i(128, 72));

    const auto restored = Loaded(L"actor");
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->getNType(), NType::cg);
    EXPECT_EQ(Animation(*restored).GetData().frame_idx, 1);
    EXPECT_DOUBLE_EQ(Animation(*restored).GetData().frame_passed_ms, 120);
}

TEST_F(NSpriteTest, ABrokenElementGivesNoSprite)
{
    pugi::xml_document doc;
    const pugi::xml_node wrong = doc.append_child("object");
    ReportCapture capture;
    // A null node and an element named "object" instead of "obj" fail at different checks, and
    // each check must report exactly once.
    EXPECT_FALSE(NSprite::CreateFromData(pugi::xml_node()));
    EXPECT_FALSE(NSprite::CreateFromData(wrong));
    EXPECT_EQ(capture.Count("FAILED CHECK: obj_node"), 1) << capture.Text();
    // The wrong element is the reader's own check; the object's caller says nothing more.
    EXPECT_EQ(capture.Count("FAILED CHECK: tstring(obj_node.name()) == L\"obj\""), 1) << capture.Text();
}

}  // namespace
}  // namespace zav
