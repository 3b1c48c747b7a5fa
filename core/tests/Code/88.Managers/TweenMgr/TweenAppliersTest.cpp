// What the value tweens write: colours, HSL, rotations, zooms, volumes, number variables and the
// delayed end of their object.
#include "Code/88.Managers/TweenMgr/TweenMgr.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/TweenMgr/Easing.h"
#include "Support/CheckCapture.h"
#include "Support/TweenScene.h"

namespace zav {
namespace {

using Testing::TweenScene;

// The colour channels may have gone through the HSL conversion and get a tolerance. Alpha is not
// part of it and must match exactly.
void ExpectColour(const CoreMath::Colour& got, const CoreMath::Colour& expected)
{
    EXPECT_NEAR(got.r, expected.r, 1e-3);
    EXPECT_NEAR(got.g, expected.g, 1e-3);
    EXPECT_NEAR(got.b, expected.b, 1e-3);
    EXPECT_EQ(got.a, expected.a);
}

class TweenAppliersTest : public ::testing::Test {
protected:
    // Runs the tween to its end in steps of 100 ms; the last result.
    uint8_t RunToEnd(TweenInfo& tween)
    {
        // The first call passes no time, so the tween is set up before it moves. For a tween
        // already under way it changes nothing in its progress.
        uint8_t result = scene.tweens().execTween(tween, 0);
        // The bound of 1000 steps, or 100 seconds of tween time, makes a tween that never ends
        // return running and fail the test instead of hanging it.
        for (int i = 0; i < 1000 && result == CTweenMgr::running; ++i)
            result = scene.tweens().execTween(tween, 100);
        return result;
    }

    // Declared before obj, whose initializer already uses the scene.
    TweenScene scene;
    std::shared_ptr<Testing::TweenObj> obj = scene.AddObj(L"obj");
};

// The targets lie outside 0 to 255 on purpose: 300 ends at 255 and -20 at 0, while 100 and 50 are
// reached as given.
TEST_F(TweenAppliersTest, ColoursAndVolumesStayWithinTheByteRange)
{
    obj->Get<CColour>().SetRaw({100, 100, 100, 100});
    TweenInfo colour = TweenScene::Make(obj.get(), TweenType::Colour, {100, 100, 100, 100}, {300, -20, 100, 50}, 500);
    EXPECT_EQ(RunToEnd(colour), CTweenMgr::finished);
    EXPECT_EQ(obj->Get<CColour>().GetRawVal(), CoreMath::Colour(255, 0, 100, 50));

    obj->Get<CVolume>().val = 100;
    TweenInfo volume = TweenScene::Make(obj.get(), TweenType::Volume, {100}, {300}, 500);
    EXPECT_EQ(RunToEnd(volume), CTweenMgr::finished);
    EXPECT_EQ(obj->Get<CVolume>().val, 255.0f);
}

// The value lists hold hue, saturation and lightness only, so the alpha of 100 has to come from
// the object's current colour.
TEST_F(TweenAppliersTest, HslKeepsTheAlphaAndMovesInWholeNumbers)
{
    obj->Get<CColour>().SetRaw({255, 0, 0, 100});
    TweenInfo tween = TweenScene::Make(obj.get(), TweenType::HSL, {0, 100, 50}, {120, 100, 50}, 1000);
    scene.tweens().execTween(tween, 0);
    // Progress is set directly so that the next step of 1 ms lands on 333 of 1000 ms. 120 * 0.333
    // = 39.96 is cut to 39, where rounding would give 40.
    tween.passed_ms = 332;
    // 39.96 degrees at 333 ms: hue 39.
    scene.tweens().execTween(tween, 1);
    const CoreMath::Colour hue39 = HslToRgb(HSL(39, 100, 50));
    ExpectColour(obj->Get<CColour>().GetRawVal(), {hue39.r, hue39.g, hue39.b, 100});

    EXPECT_EQ(RunToEnd(tween), CTweenMgr::finished);
    ExpectColour(obj->Get<CColour>().GetRawVal(), {0, 255, 0, 100});
}

// A rotation may run past a full turn, here from 350 to 370, and is stored as 370 - 360 = 10. The
// zoom on Y must leave the X scale at 100.
TEST_F(TweenAppliersTest, RotationsWrapAndZoomsScaleOneAxis)
{
    obj->Get<CTransform>().SetRotation(0, 0, 350);
    TweenInfo rotate = TweenScene::Make(obj.get(), TweenType::RotateZ, {350}, {370}, 500);
    EXPECT_EQ(RunToEnd(rotate), CTweenMgr::finished);
    EXPECT_FLOAT_EQ(obj->Get<CTransform>().GetRotation().z(), 10.0f);

    TweenInfo zoom = TweenScene::Make(obj.get(), TweenType::ZoomY, {100}, {40}, 500, TweenMethod::OutQuad);
    EXPECT_EQ(RunToEnd(zoom), CTweenMgr::finished);
    EXPECT_FLOAT_EQ(obj->Get<CTransform>().GetScale().x(), 100.0f);
    EXPECT_FLOAT_EQ(obj->Get<CTransform>().GetScale().y(), 40.0f);
}

// The same name exists in the script's own variables and among the global ones. The tween's
// source_script_id decides, so the local one moves and the global 2.0 stays.
TEST_F(TweenAppliersTest, AVariableTweenChangesTheStartingScriptsVariableInPlace)
{
    Parser& main = *CParserMgr::GetInstance().MainParser();
    main._script_vars.getCurValMod()[L"x"] = VNVar(1.0f, VNVarRange::TEMP_LOCAL);
    scene.sysVars().user_vars.getCurValMod().el[L"x"] = VNVar(2.0f, VNVarRange::GLOBAL);
    // This reference is taken before the tween runs and read afterwards. It sees the changes only
    // because the tween writes into the existing token and does not put a new one in its place.
    const Calc::Token& local = *main._script_vars.getCurVal().at(L"x").value;
    ASSERT_EQ(local.type, Calc::TokenType::INTEGER);

    TweenInfo tween = TweenScene::Make(std::wstring(L"x"), TweenType::VarChange, {0}, {10}, 1000);
    tween.source_script_id = main.unique_id;
    scene.tweens().execTween(tween, 0);
    // With the next step of 1 ms this is 250 of 1000 ms, a quarter of the way from 0 to 10.
    tween.passed_ms = 249;
    scene.tweens().execTween(tween, 1);
    // An INTEGER holds the fraction while it runs.
    EXPECT_DOUBLE_EQ(local.number, 2.5);
    EXPECT_EQ(local.type, Calc::TokenType::INTEGER);
    EXPECT_EQ(RunToEnd(tween), CTweenMgr::finished);
    EXPECT_EQ(local.number, 10.0);
    EXPECT_EQ(scene.sysVars().user_vars.getCurVal().el.at(L"x").GetNumber(), 2.0);
}

// Both targets end the tween on its first step with one logged error, well before its 1000 ms are
// over, so a bad variable name does not leave a tween running.
TEST_F(TweenAppliersTest, AVariableThatIsNoNumberOrMissingEndsTheTween)
{
    scene.sysVars().user_vars.getCurValMod().el[L"x"] = VNVar(L"\"text\"", VNVarRange::GLOBAL);
    struct Case {
        const wchar_t* name;
        const char* error;
    };
    for (const Case c : {Case{L"x", "var: 'x' type is not a number"}, Case{L"y", "var: 'y' does not exist"}}) {
        Testing::CheckCapture capture;
        TweenInfo tween = TweenScene::Make(std::wstring(c.name), TweenType::VarChange, {0}, {10}, 1000);
        EXPECT_EQ(scene.tweens().execTween(tween, 16), CTweenMgr::finished);
        EXPECT_EQ(capture.Count(c.error), 1) << capture.Text();
        EXPECT_EQ(capture.Count("applyTween_VarChange"), 1);
    }
}

TEST_F(TweenAppliersTest, AnInstantDelayedDestroyEndsItsObjectAtOnce)
{
    TweenInfo tween = TweenScene::Make(obj.get(), TweenType::DelayedDestroy, {}, {}, 0);
    // With a duration of 0 the tween does its work inside PushTween(), so the object is already
    // terminated when the call returns.
    EXPECT_TRUE(obj->Ctrl().PushTween(tween));
    EXPECT_TRUE(is_terminated_state(obj->GetRunState()));

    const auto later = scene.AddObj(L"later");
    TweenInfo timed = TweenScene::Make(later.get(), TweenType::DelayedDestroy, {}, {}, 100);
    // Here the tween is stepped directly, without the object's controller. The separate result
    // tells the caller that the owner is to be destroyed, not just that the tween is over.
    EXPECT_EQ(RunToEnd(timed), CTweenMgr::finished_destroy_owner);
    EXPECT_GE(timed.passed_ms, 100.0);
}

TEST_F(TweenAppliersTest, TweensLoadedWithoutValuesEndAndLeaveTheirTarget)
{
    // Values that differ in each channel and axis, so that a stray write would show in the
    // comparisons at the end.
    obj->Get<CColour>().SetRaw({1, 2, 3, 4});
    obj->Get<CTransform>().SetRotation(5, 6, 7);
    obj->Get<CTransform>().SetScale(80, 90, 100);
    // Mended: the appliers check the values they read instead of reading past the lists.
    for (const TweenType type : {TweenType::Colour, TweenType::HSL, TweenType::RotateZ, TweenType::ZoomX}) {
        SCOPED_TRACE(static_cast<int>(type));
        Testing::CheckCapture capture;
        TweenInfo tween = TweenScene::Make(obj.get(), type, {}, {}, 1000);
        // The tween ends on its first step, so the failed check is reported once and not again in
        // each frame.
        EXPECT_EQ(scene.tweens().execTween(tween, 16), CTweenMgr::finished);
        EXPECT_EQ(capture.Checks(), 1);
    }
    EXPECT_EQ(obj->Get<CColour>().GetRawVal(), CoreMath::Colour(1, 2, 3, 4));
    EXPECT_FLOAT_EQ(obj->Get<CTransform>().GetRotation().z(), 7.0f);
    EXPECT_FLOAT_EQ(obj->Get<CTransform>().GetScale().x(), 80.0f);
}

// An object that lacks the component is an ordinary case and gives no failed check. A colour tween
// aimed at a name is a wrong kind of target and fails one, even though the scene has an object of
// that name.
TEST_F(TweenAppliersTest, AnObjectWithoutTheComponentEndsTheTweenSilently)
{
    auto bare = std::make_shared<Testing::Probe>(L"bare");
    Testing::CheckCapture capture;
    TweenInfo tween = TweenScene::Make(bare.get(), TweenType::Volume, {0}, {10}, 1000);
    EXPECT_EQ(scene.tweens().execTween(tween, 16), CTweenMgr::finished);
    EXPECT_EQ(capture.Checks(), 0);

    TweenInfo named = TweenScene::Make(std::wstring(L"obj"), TweenType::Colour, {0, 0, 0, 0}, {1, 1, 1, 1}, 1000);
    EXPECT_EQ(scene.tweens().execTween(named, 16), CTweenMgr::finished);
    EXPECT_EQ(capture.Checks(), 1);
}

}  // namespace
}  // namespace zav
