// The tile sprite: made only on a walk area, its walk speed through animations and image changes,
// and its save.
#include <gtest/gtest.h>

#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Support/ReportCapture.h"
#include "TileGame.h"

namespace zav {
namespace {

class NTileSpriteTest : public Testing::TileGame {
protected:
    NTileSpriteTest()
    {
        for (const char* name : {"a.png", "b.png", "c.png", "crate.png", "barrel.png"})
            Write(std::string("Images/") + name, Testing::SolidPngBytes(16, 16, {200, 100, 0, 255}));
        SysVars::AnimResCache table = CoreHelper::SysVars().animationRes.getCurVal();
        table.el[L"spin"] = SysVars::AnimRes{0, {L"1", L"a.png", L"300", L"b.png", L"300", L"c.png", L"300"}, {}, 0};
        CoreHelper::SysVars().animationRes.setCurVal(table);
    }
    static CSpriteAnimationCtrl& Animation(NTileSprite& s)
    {
        return s.GetState().GetComponent<CSpriteAnimationCtrl>();
    }
};

TEST_F(NTileSpriteTest, ASpriteNeedsAWalkAreaAndWarnsOfNonSquareCells)
{
    {
        Testing::ReportCapture capture;
        EXPECT_FALSE(NTileSprite::Create(L"crate", L"crate.png", {0, 0}));
        EXPECT_EQ(capture.Count("FAILED CHECK: CPathfinderMgr::GetInstance().HasWalkAreaObj()"), 1) << capture.Text();
    }
    Testing::WalkAreaDouble& walk = WalkArea();
    walk.bound = true;
    {
        Testing::ReportCapture capture;
        const std::shared_ptr<NTileSprite> crate = NTileSprite::Create(L"crate", L"crate.png", {2, -4});
        ASSERT_TRUE(crate);
        EXPECT_EQ(crate->getNType(), NType::tilemap_cg);
        EXPECT_EQ(capture.Count("walk speeds may differ"), 0);
        EXPECT_EQ(crate->GetState().GetComponent<CTileConfiguration>()._offset_from_tile_center,
                  CoreMath::Vector2i(2, -4));
        EXPECT_EQ(Animation(*crate).GetData().frames_total_duration_ms_override, 100.0);
    }
    walk.cell = {32, 16};
    Testing::ReportCapture capture;
    EXPECT_TRUE(NTileSprite::Create(L"crate", L"crate.png", {0, 0}));
    EXPECT_EQ(capture.Count("tilelayer tile width != height. walk speeds may differ"), 1) << capture.Text();
    // Plain moves are refused: it changes cells only by tile moves.
    EXPECT_TRUE(NTileSprite::Create(L"c2", L"crate.png", {0, 0})
                    ->GetState()
                    .GetComponent<CTweenCtrl>()
                    .ExcludedTweenTypes()
                    .contains(TweenType::MoveX));
}

TEST_F(NTileSpriteTest, AnAnimationRunsOnceAcrossOneCellsWalk)
{
    WalkArea().bound = true;
    const std::shared_ptr<NTileSprite> spinner = NTileSprite::Create(L"spinner", L"spin", {0, 0});
    ASSERT_TRUE(spinner);
    spinner->Update(1.0);
    EXPECT_NEAR(Animation(*spinner).GetData().frame_duration_ms, 100.0 / 3.0, 1e-9);
}

TEST_F(NTileSpriteTest, TheWalkSpeedOutlivesAnImageChangeAndASave)
{
    WalkArea().bound = true;
    const std::shared_ptr<NTileSprite> crate = NTileSprite::Create(L"crate", L"crate.png", {0, 0});
    ASSERT_TRUE(crate);
    Animation(*crate).GetData().frames_total_duration_ms_override = 150.0;
    ASSERT_TRUE(crate->GetState(NStateGetMethod::PUSH)
                    .GetComponent<CSpriteAnimationCtrl>()
                    .StartImageTransition(L"barrel.png", L"", 200.0, false));
    EXPECT_EQ(Animation(*crate).GetData().frames_total_duration_ms_override, 0.0);
    for (int step = 0; step < 5; ++step)
        crate->Update(60.0);
    ASSERT_FALSE(Animation(*crate).GetTransitionData()._is_image_transition);
    EXPECT_EQ(Animation(*crate).GetData().anim_name, L"barrel.png");
    EXPECT_EQ(Animation(*crate).GetData().frames_total_duration_ms_override, 150.0);

    // Saved and loaded: image, cell, offset, route and a fractional walk speed.
    CTileConfiguration& tile = crate->GetState(NStateGetMethod::PUSH).GetComponent<CTileConfiguration>();
    tile.SetCurrentTile({4, 2});
    tile._offset_from_tile_center = {3, 3};
    tile._destination_route = {{5, 2}, {6, 2}};
    Animation(*crate).GetData().frames_total_duration_ms_override = 33.3;
    pugi::xml_document doc;
    pugi::xml_node obj = doc.append_child("obj");
    ASSERT_TRUE(crate->SaveObjToData(obj));
    const pugi::xml_node properties = obj.child("properties");
    ASSERT_TRUE(properties);
    EXPECT_TRUE(properties.first_child().empty() && properties.first_attribute().empty());

    const std::shared_ptr<NTileSprite> back = NTileSprite::CreateFromData(obj);
    ASSERT_TRUE(back);
    EXPECT_EQ(Animation(*back).GetData().anim_name, L"barrel.png");
    EXPECT_EQ(Animation(*back).GetData().frames_total_duration_ms_override, 33.3);
    const CTileConfiguration& restored = back->GetState().GetComponent<CTileConfiguration>();
    EXPECT_EQ(restored.GetCurrentTile(), CoreMath::Vector2i(4, 2));
    EXPECT_EQ(restored._offset_from_tile_center, CoreMath::Vector2i(3, 3));
    EXPECT_EQ(restored._destination_route, (std::deque<CoreMath::Vector2i>{{5, 2}, {6, 2}}));
}

}  // namespace
}  // namespace zav
