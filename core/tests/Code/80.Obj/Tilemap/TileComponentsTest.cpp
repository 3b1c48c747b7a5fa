// The tile configuration's save form and its command after a walk; the terrain component's save.
#include <gtest/gtest.h>

#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/81.Components/Terrain/Terrain.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/TweenMgr/Tween/TweenInfo.h"
#include "Code/88.Managers/TweenMgr/TweenMgr.h"
#include "Support/CheckCapture.h"
#include "TileGame.h"

namespace zav {
namespace {

std::unique_ptr<CComponent> ReadBack(const CComponent& component, pugi::xml_document& doc)
{
    pugi::xml_node components = doc.append_child("components");
    component.SaveToData(components);
    const pugi::xml_node element = components.first_child();
    const CComponentReaderRegistry::Reader* reader =
        CComponentReaderRegistry::Find(std::wstring(element.name(), element.name() + std::strlen(element.name())));
    return reader ? (*reader)(element) : nullptr;
}

TEST(TileConfigurationTest, TheSaveFormKeepsEveryFieldAndTheRouteOrder)
{
    pugi::xml_document doc;
    const CTileConfiguration fresh;
    const std::unique_ptr<CComponent> loaded = ReadBack(fresh, doc);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(static_cast<CTileConfiguration&>(*loaded) == fresh);
    const pugi::xml_node element = doc.child("components").child("CTileConfiguration");
    EXPECT_TRUE(element.child("destination_route").first_child().empty());
    EXPECT_STREQ(element.attribute("direction").value(), "0");
    EXPECT_STREQ(element.child("offset_from_tile_center").attribute("x").value(), "0");
    EXPECT_STREQ(element.child("current_tile_x_y").attribute("y").value(), "0");
    EXPECT_STREQ(element.attribute("command_after_movement").value(), "");

    CTileConfiguration walking;
    walking._destination_route = {{3, 1}, {4, 1}, {4, 2}};
    walking._direction = CTileConfiguration::up;
    walking._offset_from_tile_center = {2, -6};
    walking._current_tile_x_y = {3, 0};
    walking._command_after_movement = L"log arrived";
    pugi::xml_document again;
    const std::unique_ptr<CComponent> back = ReadBack(walking, again);
    ASSERT_TRUE(back);
    EXPECT_TRUE(static_cast<CTileConfiguration&>(*back) == walking);
    EXPECT_FALSE(static_cast<CTileConfiguration&>(*back) == fresh);

    // A route child of another name loads nothing.
    pugi::xml_document bad;
    ASSERT_TRUE(bad.load_string(
        R"(<CTileConfiguration direction="1"><destination_route><node x="1" y="1"/><cell x="2" y="1"/></destination_route></CTileConfiguration>)"));
    Testing::CheckCapture capture;
    EXPECT_FALSE(CTileConfiguration::CreateFromData(bad.first_child()));
    EXPECT_EQ(capture.Count("FAILED CHECK: child.name() == \"node\""), 1) << capture.Text();
}

TEST(TerrainTest, TheOffsetComesBackFromASave)
{
    pugi::xml_document doc;
    const std::unique_ptr<CComponent> loaded = ReadBack(CTerrain(10.0f), doc);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(static_cast<CTerrain&>(*loaded)._height_offset, 10.0f);
    pugi::xml_document old;
    ASSERT_TRUE(old.load_string("<CTerrain/>"));
    ASSERT_TRUE(CTerrain::CreateFromData(old.first_child()));
    EXPECT_EQ(CTerrain::CreateFromData(old.first_child())->_height_offset, 0.0f);
    // Without a model walk area the snap changes nothing and reports nothing.
    Testing::CheckCapture capture;
    CTerrain(5.0f).Update_Last();
    EXPECT_EQ(capture.Checks(), 0);
}

class TileCommandTest : public Testing::TileGame {};

TEST_F(TileCommandTest, AFinishedWalkQueuesItsCommandOnceAndKeepsIt)
{
    game.WriteScript("main.txt", "wait\n");
    ASSERT_TRUE(game.Init());
    game.Frame();
    Write("Images/hero.png", Testing::SolidPngBytes(32, 32, {0, 0, 255, 255}));
    WalkArea().bound = true;
    const std::shared_ptr<NTileSprite> hero = NTileSprite::Create(L"hero", L"hero.png", {0, 0});
    ASSERT_TRUE(hero);
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(hero));
    CTileConfiguration& tile = hero->GetState().GetComponent<CTileConfiguration>();
    tile.ExecuteCommandAfterMovement();
    game.Frame();
    EXPECT_TRUE(game.logged.empty());

    // A tile move that ends runs the command after the walk.
    tile._command_after_movement = L"log arrived";
    TweenInfo walk(hero.get(), TweenType::TileMoveX, TweenMethod::Linear,
                   {TweenInfo::DurationType::total_time_ms, 10.0}, {0.0f}, {32.0f}, false);
    ASSERT_TRUE(hero->GetState(NStateGetMethod::PUSH).GetComponent<CTweenCtrl>().PushTween(walk));
    for (int step = 0; step < 2; ++step) {
        ++CoreHelper::CoreVars().core_update_frame_id;
        hero->UpdateObj(20.0);
    }
    game.Frames(3);
    EXPECT_EQ(game.logged, std::vector<std::wstring>{L"arrived"});
    EXPECT_EQ(hero->GetState().GetComponent<CTileConfiguration>()._command_after_movement, L"log arrived");
    EXPECT_FALSE(hero->GetState().GetComponent<CTweenCtrl>().IsTweening());
}

}  // namespace
}  // namespace zav
