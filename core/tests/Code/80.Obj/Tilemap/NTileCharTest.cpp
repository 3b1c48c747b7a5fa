// The tile character: its states from the tile moves and the facing, its frame clock and the frame
// it cuts from the sheet, and its save.
#include <gtest/gtest.h>

#include <cmath>

#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/TweenMgr/Tween/TweenInfo.h"
#include "Support/ReportCapture.h"
#include "TileGame.h"

namespace zav {
namespace {

class NTileCharTest : public Testing::TileGame {
protected:
    NTileCharTest()
    {
        // Eight rows of four 64-pixel frames, one grey level per row.
        Write("Images/walker.png", Testing::PngBytes(256, 512, [](int, int y) {
                  const auto level = static_cast<std::uint8_t>(20 + (y / 64) * 30);
                  return Testing::Rgba{level, level, level, 255};
              }));
    }

    std::shared_ptr<NTileChar> Make(int32_t direction = 0)
    {
        return NTileChar::Create(L"hero", L"walker.png", {64, 64}, {0, 0}, direction);
    }
    static sTileChar& State(NTileChar& c) { return c.GetState(); }
    static CTileConfiguration& Tile(NTileChar& c) { return c.GetState().GetComponent<CTileConfiguration>(); }
    static TextureInfo Frame(NTileChar& c)
    {
        return c.GetState().GetComponent<CSpriteAnimationCtrl>().GetCurrentTextureInfo();
    }
    static void Move(NTileChar& c, TweenType type, float from, float to, const std::wstring& screen = L"")
    {
        TweenInfo tween(&c, type, TweenMethod::Linear, {TweenInfo::DurationType::total_time_ms, 100000.0},
                        {from}, {to}, false);
        tween.screenspace_name = screen.empty() ? tween.screenspace_name : screen;
        ASSERT_TRUE(c.GetState(NStateGetMethod::PUSH).GetComponent<CTweenCtrl>().PushTween(tween));
    }
};

TEST_F(NTileCharTest, TheStateFollowsTheTileMovesAndTheFacing)
{
    const std::shared_ptr<NTileChar> hero = Make(0);
    ASSERT_TRUE(hero);
    EXPECT_EQ(State(*hero)._state_name, L"down.idle");
    EXPECT_EQ(Tile(*hero)._direction, 4);
    EXPECT_EQ(hero->state_animation_infos.size(), 8u);
    EXPECT_EQ(hero->state_animation_infos.at(L"right.walk").total_frames, 4);
    EXPECT_EQ(hero->state_animation_infos.at(L"up.idle").row_index, 1);
    EXPECT_EQ(Frame(*hero).render_size, CoreMath::Vector2i(64, 64));

    struct Row {
        const char* label;
        float x_from, x_to;
        bool with_y;
        const wchar_t* state;
        int32_t direction;
    };
    for (const Row row : {Row{"x falls", 100, 40, false, L"left.walk", 1}, Row{"x rises", 40, 100, false, L"right.walk", 2},
                          Row{"x and y: x decides", 100, 40, true, L"left.walk", 1}}) {
        SCOPED_TRACE(row.label);
        const std::shared_ptr<NTileChar> walker = Make(4);
        if (row.with_y)
            Move(*walker, TweenType::TileMoveY, 0, 300);
        Move(*walker, TweenType::TileMoveX, row.x_from, row.x_to);
        walker->Update(0.0);
        EXPECT_EQ(State(*walker)._state_name, row.state);
        EXPECT_EQ(Tile(*walker)._direction, row.direction);
    }
    // A facing set from outside shows as its idle state at the next update.
    Tile(*hero)._direction = CTileConfiguration::up;
    hero->Update(0.0);
    EXPECT_EQ(State(*hero)._state_name, L"up.idle");
}

TEST_F(NTileCharTest, TheClockKeepsItsFrameAcrossAStateChangeAndCyclesFollowTheWalkSpeed)
{
    const std::shared_ptr<NTileChar> hero = Make(1);
    ASSERT_TRUE(hero);
    const auto& infos = hero->state_animation_infos;
    EXPECT_EQ(NTileChar::animation_total_time_ms(infos.at(L"left.idle"), 100, infos.at(L"left.idle").animation_time),
              300.0);
    EXPECT_EQ(NTileChar::animation_total_time_ms(infos.at(L"left.walk"), 100, infos.at(L"left.walk").animation_time),
              200.0);

    Move(*hero, TweenType::TileMoveX, 100, 40);
    hero->Update(0.0);
    ASSERT_EQ(State(*hero)._state_name, L"left.walk");
    hero->frame_time_passed_ms = 130.0;
    hero->GetState(NStateGetMethod::PUSH).GetComponent<CTweenCtrl>().ClearTweens();
    hero->Update(0.0);
    EXPECT_EQ(State(*hero)._state_name, L"left.idle");
    EXPECT_EQ(hero->frame_time_passed_ms, 75.0);
    // Column 1 of the idle row (row 2 from the top).
    EXPECT_FLOAT_EQ(Frame(*hero).uv_rect.left(), 0.25f);
    EXPECT_FLOAT_EQ(Frame(*hero).uv_rect.top(), 1.0f - 3.0f / 8.0f);
    hero->Update(250.0);
    EXPECT_FLOAT_EQ(static_cast<float>(hero->frame_time_passed_ms), 25.0f);
}

TEST_F(NTileCharTest, AWalkHoldsOutsideTheCurrentScreenSpaceAndZeroCyclesHoldAtTheFirstFrame)
{
    const std::shared_ptr<NTileChar> hero = Make(2);
    ASSERT_TRUE(hero);
    hero->GetState(NStateGetMethod::PUSH).GetComponent<CLocation>().screenspace_name = L"elsewhere";
    Move(*hero, TweenType::TileMoveX, 0, 100, L"elsewhere");
    hero->Update(0.0);
    ASSERT_EQ(State(*hero)._state_name, L"right.walk");
    const double clock = hero->frame_time_passed_ms;
    hero->Update(50.0);
    EXPECT_EQ(hero->frame_time_passed_ms, clock);
    // An idle state always advances.
    hero->GetState(NStateGetMethod::PUSH).GetComponent<CTweenCtrl>().ClearTweens();
    hero->Update(0.0);
    hero->Update(40.0);
    EXPECT_EQ(hero->frame_time_passed_ms, clock + 40.0);

    // Half a millisecond per cell truncates to a cycle of 0.
    hero->GetState(NStateGetMethod::PUSH).GetComponent<CSpriteAnimationCtrl>().GetData().frames_total_duration_ms_override =
        0.5;
    hero->Update(70.0);
    EXPECT_TRUE(std::isfinite(hero->frame_time_passed_ms));
    EXPECT_EQ(hero->frame_time_passed_ms, 0.0);
    EXPECT_FLOAT_EQ(Frame(*hero).uv_rect.left(), 0.0f);
}

TEST_F(NTileCharTest, SheetsAreCutFromTheTopAndTooSmallSheetsAreRefused)
{
    Write("Images/tall.png", Testing::PngBytes(48, 100, [](int, int y) {
              return y < 12 ? Testing::Rgba{255, 0, 0, 255} : Testing::Rgba{0, 0, 255, 255};
          }));
    Write("Images/short.png", Testing::SolidPngBytes(48, 90, {0, 0, 255, 255}));
    const std::shared_ptr<NTileChar> tall = NTileChar::Create(L"tall", L"tall.png", {12, 12}, {0, 0}, 4);
    ASSERT_TRUE(tall);
    const TextureInfo frame = Frame(*tall);
    EXPECT_FLOAT_EQ(frame.uv_rect.top(), 0.88f);
    EXPECT_FLOAT_EQ(frame.uv_rect.height(), 0.12f);
    EXPECT_FLOAT_EQ(frame.uv_rect.width(), 0.25f);
    // The texel rows of that region: the sheet's top 12, all red.
    const std::shared_ptr<Texture> sheet = frame.texture;
    ASSERT_TRUE(sheet);
    const int first_row = static_cast<int>(std::lround((1.0f - frame.uv_rect.top() - frame.uv_rect.height()) * 100));
    EXPECT_EQ(first_row, 0);
    EXPECT_EQ(sheet->getPixel({0, 11}), CoreMath::Colour(255, 0, 0, 255));
    EXPECT_EQ(sheet->getPixel({0, 12}), CoreMath::Colour(0, 0, 255, 255));

    Testing::ReportCapture capture;
    EXPECT_FALSE(NTileChar::Create(L"short", L"short.png", {12, 12}, {0, 0}, 4));
    const std::string errors = capture.Text();
    ASSERT_EQ(Testing::LocatedErrors(errors), 1u) << capture.Text();
    EXPECT_NE(errors.find("/images/short.png"), std::string::npos) << errors;
    EXPECT_NE(errors.find("48 x 90"), std::string::npos) << errors;
    EXPECT_FALSE(NTileChar::Create(L"zero", L"walker.png", {0, 64}, {0, 0}, 4));
    EXPECT_FALSE(NTileChar::Create(L"none", L"none.png", {64, 64}, {0, 0}, 4));
    EXPECT_EQ(capture.Count("texture does not exist: /images/none.png"), 1) << capture.Text();
}

TEST_F(NTileCharTest, ASaveBringsBackTheStateTheClockAndTheTable)
{
    const std::shared_ptr<NTileChar> hero = Make(3);
    ASSERT_TRUE(hero);
    hero->frame_time_passed_ms = 120.0;
    hero->state_animation_infos[L"up.idle"].animation_time = {0, 480.0f};
    Tile(*hero).SetCurrentTile({3, 5});
    pugi::xml_document doc;
    pugi::xml_node obj = doc.append_child("obj");
    ASSERT_TRUE(hero->SaveObjToData(obj));
    EXPECT_STREQ(obj.child("properties").attribute("filepath").value(), "/images/walker.png");

    const std::shared_ptr<NTileChar> back = NTileChar::CreateFromData(obj);
    ASSERT_TRUE(back);
    EXPECT_EQ(State(*back)._state_name, L"up.idle");
    EXPECT_EQ(back->frame_time_passed_ms, 120.0);
    EXPECT_EQ(back->frame_size_px, CoreMath::Vector2i(64, 64));
    EXPECT_EQ(back->state_animation_infos.at(L"up.idle").animation_time.type, 0);
    EXPECT_EQ(back->state_animation_infos.at(L"up.idle").animation_time.value, 480.0f);
    EXPECT_EQ(Tile(*back).GetCurrentTile(), CoreMath::Vector2i(3, 5));

    // Five states listed: the other three stay as built; an unknown state shows the facing's idle.
    pugi::xml_node infos = obj.child("properties").child("state_animation_infos");
    int kept = 0;
    for (pugi::xml_node info = infos.first_child(); info;) {
        pugi::xml_node next = info.next_sibling();
        if (++kept > 5)
            infos.remove_child(info);
        info = next;
    }
    obj.child("properties").attribute("_state_name").set_value("sideways.jump");
    Testing::ReportCapture capture;
    const std::shared_ptr<NTileChar> partial = NTileChar::CreateFromData(obj);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->state_animation_infos.size(), 8u);
    EXPECT_EQ(State(*partial)._state_name, L"up.idle");
    EXPECT_EQ(Testing::LocatedErrors(capture.Text()), 1u) << capture.Text();
    EXPECT_EQ(capture.Count("sideways.jump"), 1) << capture.Text();
}

}  // namespace
}  // namespace zav
