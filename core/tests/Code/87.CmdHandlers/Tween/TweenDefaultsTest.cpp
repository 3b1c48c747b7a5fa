// The default-setting commands, texture smoothing, image transitions and half-turn flips through
// command lines in the script host.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/90.Utility/Check.h"
#include "TweenLookHost.h"

namespace zav {
namespace {

using Testing::TweenLookHost;

// Checks the commands that set defaults, and then the tweens, image transitions and flips that
// depend on such settings. Settings are read back through the host's system variables, and effects
// through the object's tween, renderable, animation or transform component. Most defaults are
// tested as tables of lines, and in the smoothing table the rows build on one another, so their
// order matters. The helper here narrows ASCII command lines for the failure traces.
std::string DefaultsNarrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Returns the live component, so what is read through it follows the object as the clock is
// stepped.
CSpriteAnimationCtrl& DefaultsAnimation(NObj& obj)
{
    return obj.GetAbstractState().GetComponent<CSpriteAnimationCtrl>();
}

TEST(TweenDefaults, MethodDefaultsTakeMethodTokensOnly)
{
    struct Case {
        const wchar_t* line;
        // A pointer to member lets one loop check all three defaults, each on the host created for
        // its row.
        LineTrackVar<TweenMethod> SysVars::*variable;
        CommandResult result;
        // Empty means that the line must leave the setting as it was.
        std::optional<TweenMethod> stored;
        int errors;
    };
    // A method has to be written as the letter a with a number: the bare word linear and the plain
    // number 2 are refused and logged. A well-formed token with an unknown number, such as a22,
    // still succeeds but logs an error.
    const Case cases[] = {
        {L"tweenMethodDefault a2", &SysVars::tweenMethodDefault, CommandResult::success, TweenMethod::InQuad, 0},
        {L"tweenMethodDefault linear", &SysVars::tweenMethodDefault, CommandResult::error_invalid_input, {}, 1},
        {L"tweenMethodDefault 2", &SysVars::tweenMethodDefault, CommandResult::error_invalid_input, {}, 1},
        {L"tweenMethodDefaultColour a5", &SysVars::tweenMethodDefaultColour, CommandResult::success,
         TweenMethod::InExpo, 0},
        {L"tweenMethodDefaultCamera a261", &SysVars::tweenMethodDefaultCamera, CommandResult::success,
         TweenMethod::InExpo, 0},
        // An unknown method would fail every tween that takes the default: Linear is stored instead.
        {L"tweenMethodDefault a22", &SysVars::tweenMethodDefault, CommandResult::success, TweenMethod::Linear, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(DefaultsNarrow(row.line));
        TweenLookHost host;
        ASSERT_TRUE(host.StartEmpty());
        LineTrackVar<TweenMethod>& variable = host.Sys().*row.variable;
        // Read before the command runs, as the expected value for rows that are refused.
        const TweenMethod before = variable.getCurVal();
        host.ClearLog();
        EXPECT_EQ(host.Run(row.line), row.result);
        EXPECT_EQ(variable.getCurVal(), row.stored.value_or(before));
        EXPECT_EQ(host.LogCount("(error)"), row.errors) << host.Log();
        // An empty optional never equals a value, so this holds for the a22 row alone, whose error
        // has to name the token.
        if (row.stored == TweenMethod::Linear) {
            EXPECT_EQ(host.LogCount("'a22'"), 1) << host.Log();
        }
    }
}

// Gives the three defaults different methods, so that the method found on a tween tells which
// default it came from.
TEST(TweenDefaults, TweensWithoutAMethodTokenTakeTheDefaultOfTheirKind)
{
    TweenLookHost host;
    ASSERT_TRUE(host.StartEmpty());
    // The alpha line comes first and makes the object transparent, which gives the later fadein a
    // range to cover.
    for (const wchar_t* line : {L"empty e 0 0 0", L"alpha e 0", L"tweenMethodDefault a2",
                                L"tweenMethodDefaultColour a5", L"tweenMethodDefaultCamera a7"})
        ASSERT_EQ(host.Run(line), CommandResult::success);
    NObj& e = *TweenLookHost::Obj(L"e");

    ASSERT_EQ(host.Run(L"move e 100 0 1000"), CommandResult::success);
    ASSERT_EQ(host.Run(L"fadein e 1000"), CommandResult::success);
    EXPECT_EQ(TweenLookHost::Tween(e, TweenType::MoveX)->method, TweenMethod::InQuad);
    EXPECT_EQ(TweenLookHost::Tween(e, TweenType::Colour)->method, TweenMethod::InExpo);

    const std::shared_ptr<NObj> camera = CoreHelper::Entities().GetCameraObj();
    ASSERT_TRUE(camera);
    // The same command and tween type as for e above, yet a different default applies: the object
    // being moved decides, not the command.
    ASSERT_EQ(host.Run(L"move camera 100 0 1000"), CommandResult::success);
    const std::optional<TweenInfo> cameraMove = TweenLookHost::Tween(*camera, TweenType::MoveX);
    ASSERT_TRUE(cameraMove);
    EXPECT_EQ(cameraMove->method, TweenMethod::InOutExpo);
    // An instant change never eases, on the camera neither.
    const TweenInfo::Duration instant{TweenInfo::DurationType::total_time_ms, 0.0, false};
    EXPECT_EQ(CTweenHelper::ResolveTweenMethod(
                  *camera, CTweenHelper::getTweenMethodFromToken(L"0", instant, TweenType::MoveX)),
              TweenMethod::Linear);
}

TEST(TweenDefaults, SmoothingAndTransitionSettingsReadNumbers)
{
    TweenLookHost host;
    ASSERT_TRUE(host.StartEmpty());
    ASSERT_EQ(host.Run(L"empty e 0 0 0"), CommandResult::success);
    SysVars& sys = host.Sys();
    // The component belongs to an object that stays in the scene for the whole table, so one
    // reference serves all rows.
    const CRenderable& renderable = TweenLookHost::Obj(L"e")->GetAbstractState().GetComponent<CRenderable>();

    struct Case {
        const wchar_t* line;
        CommandResult result;
        // Evaluated after the row's line has run. The lambdas capture by reference and so see the
        // new value.
        std::function<bool()> holds;
    };
    // The rows share one host, and a refused line is checked against the value left by the row
    // before it: "soon" must leave the -5. For the default quality only the positive value turns
    // smoothing on, unlike the object's own setting. Durations lose their fraction, 450.9 becoming
    // 450, and negative ones are stored as they are.
    const Case cases[] = {
        {L"imageDefaultQuality -1", CommandResult::success,
         [&] { return sys.imageDefaultQuality.getCurVal() == ImageQuality::as_is; }},
        {L"imageDefaultQuality 3", CommandResult::success,
         [&] { return sys.imageDefaultQuality.getCurVal() == ImageQuality::smooth; }},
        {L"imageDefaultQuality 0", CommandResult::success,
         [&] { return sys.imageDefaultQuality.getCurVal() == ImageQuality::as_is; }},
        {L"imageDefaultQuality x", CommandResult::error_invalid_input,
         [&] { return sys.imageDefaultQuality.getCurVal() == ImageQuality::as_is; }},
        // Negative values turn an object's own smoothing on.
        {L"imageQuality e -1", CommandResult::success,
         [&] { return renderable.GetTextureSmoothRaw() == std::optional<bool>(true); }},
        {L"imageQuality e 0", CommandResult::success,
         [&] { return renderable.GetTextureSmoothRaw() == std::optional<bool>(false); }},
        {L"imageQuality e on", CommandResult::error_invalid_input,
         [&] { return renderable.GetTextureSmoothRaw() == std::optional<bool>(false); }},
        {L"resourceTransitionDuration 450.9", CommandResult::success,
         [&] { return sys.resourceTransitionDuration_ms.getCurVal() == 450; }},
        {L"resourceTransitionDuration -5", CommandResult::success,
         [&] { return sys.resourceTransitionDuration_ms.getCurVal() == -5; }},
        {L"resourceTransitionDuration soon", CommandResult::error_invalid_input,
         [&] { return sys.resourceTransitionDuration_ms.getCurVal() == -5; }},
        {L"defaultTweenSkipCondition x", CommandResult::success, [] { return true; }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(DefaultsNarrow(row.line));
        EXPECT_EQ(host.Run(row.line), row.result);
        EXPECT_TRUE(row.holds());
    }
}

// Follows one sprite through several transitions. Each expectation about the current picture or
// the last destination builds on the image lines before it.
TEST(TweenDefaults, ImageCrossFadesASpriteOverTheDefaultTimeOrByARuleImage)
{
    TweenLookHost host;
    host.WriteImage("b.png", 100, 50, {200, 10, 10, 255});
    host.WriteImage("rule.png", 100, 50, {128, 128, 128, 255});
    host.WriteImage("small.png", 10, 10);
    ASSERT_TRUE(host.StartEmpty());
    ASSERT_EQ(host.RunFetched(L"cg s img.png 0 0 0"), CommandResult::success);
    ASSERT_EQ(host.Run(L"empty e 0 0 0"), CommandResult::success);
    NObj& s = *TweenLookHost::Obj(L"s");
    // The running transition keeps its length as a text token on the first animation frame. The -1
    // for an empty list cannot be mistaken for a real duration.
    const auto transitionMs = [&s] {
        const auto& frames = DefaultsAnimation(s).GetData().anim_vec;
        return frames.empty() ? -1.0 : CmdHandlers::TokenToDouble(frames.front().duration_token);
    };

    ASSERT_EQ(host.RunFetched(L"image s b.png"), CommandResult::success);
    const ImageTransitionInfo& transition = DefaultsAnimation(s).GetTransitionData();
    EXPECT_TRUE(transition._is_image_transition);
    EXPECT_EQ(transition.dest_texture_name_in_images, L"b.png");
    EXPECT_FALSE(transition.alpha_texture);
    EXPECT_DOUBLE_EQ(transitionMs(), 300.0);
    // 40 steps of 10 ms make 400 ms, past the default of 300, so the transition is over and b.png
    // has become the sprite's own picture.
    host.Steps(40, 10.0);
    EXPECT_FALSE(DefaultsAnimation(s).GetTransitionData()._is_image_transition);
    EXPECT_EQ(DefaultsAnimation(s).GetData().anim_name, L"b.png");

    // The word default fills the duration's place, so that the rule image can follow it while the
    // time stays at 300 ms.
    ASSERT_EQ(host.RunFetched(L"image s img.png default rule.png"), CommandResult::success);
    EXPECT_EQ(DefaultsAnimation(s).GetTransitionData().alpha_texture_name_in_images, L"rule.png");
    EXPECT_TRUE(DefaultsAnimation(s).GetTransitionData().alpha_texture);
    EXPECT_DOUBLE_EQ(transitionMs(), 300.0);
    // No fetch is needed, because b.png was already loaded by the first image line.
    ASSERT_EQ(host.Run(L"image s b.png 450"), CommandResult::success);
    EXPECT_DOUBLE_EQ(transitionMs(), 450.0);

    host.ClearLog();
    // The picture is 10x10 and the sprite's is 100x50. A cross fade needs equal sizes, so the line
    // fails.
    EXPECT_EQ(host.RunFetched(L"image s small.png"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("texture sizes not equal"), 1) << host.Log();
    EXPECT_EQ(host.RunFetched(L"image s missing.png"), CommandResult::failure_error_handled);
    // Neither failed line may disturb the transition data, which still names the destination of
    // the last good line.
    EXPECT_EQ(DefaultsAnimation(s).GetTransitionData().dest_texture_name_in_images, L"b.png");

    // An object without a picture has nothing to fade from, so the line succeeds and adds no
    // tween.
    ASSERT_EQ(host.Run(L"image e b.png"), CommandResult::success);
    EXPECT_TRUE(TweenLookHost::Ctrl(*TweenLookHost::Obj(L"e")).Tweens().empty());
}

TEST(TweenDefaults, ASynchronousImageLineWaitsForItsFirstTransition)
{
    TweenLookHost host;
    host.WriteImage("b.png", 100, 50, {200, 10, 10, 255});
    ASSERT_TRUE(host.Start("cg s img.png 0 0 0\ncg t img.png 0 0 0\n.image s, t b.png 300\nvar after = 1\n"));
    // Counted before the first step, so checks that fail anywhere in the script's run are
    // included.
    const long checksBefore = FailedCheckCounts::Total();
    ASSERT_TRUE(host.StepUntil([&] { return host.Main()->getParserState() == ParserState::WAIT_CMDFIN; }));
    for (const wchar_t* name : {L"s", L"t"})
        EXPECT_TRUE(DefaultsAnimation(*TweenLookHost::Obj(name)).GetTransitionData()._is_image_transition);
    // Only the first object of the list carries the mark that the held script waits on. Both
    // transitions last 300 ms, so t is finished as well when the script goes on.
    EXPECT_TRUE(DefaultsAnimation(*TweenLookHost::Obj(L"s")).GetTransitionData().sync_cmd);
    EXPECT_FALSE(DefaultsAnimation(*TweenLookHost::Obj(L"t")).GetTransitionData().sync_cmd);

    // 200 ms in total, still short of the 300 ms transition, so the next script line must not have
    // run.
    host.Steps(20, 10.0);
    EXPECT_EQ(host.VarText(L"after"), "<missing>");
    ASSERT_TRUE(host.StepWhile([&] { return host.VarText(L"after") == "<missing>"; }));
    EXPECT_EQ(DefaultsAnimation(*TweenLookHost::Obj(L"t")).GetData().anim_name, L"b.png");
    EXPECT_EQ(FailedCheckCounts::Total(), checksBefore);
}

TEST(TweenDefaults, InverseTurnsObjectsByHalfATurn)
{
    struct Case {
        const wchar_t* lines[2];
        CoreMath::Vector3f expected;
    };
    // Half a turn is added to one axis and the angle wraps at 360: up.down takes x from 270 to
    // 450, which is 90, and left.right twice takes y from 0 through 180 back to 0. An unknown
    // direction is accepted and turns nothing.
    const Case cases[] = {
        {{L"inverse e up.down", nullptr}, {90, 0, 0}},
        {{L"inverse e left.right", nullptr}, {270, 180, 0}},
        {{L"inverse e left.right", L"inverse e left.right"}, {270, 0, 0}},
        {{L"inverse e sideways", nullptr}, {270, 0, 0}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(DefaultsNarrow(row.lines[0]));
        TweenLookHost host;
        ASSERT_TRUE(host.StartEmpty());
        ASSERT_EQ(host.Run(L"empty e 0 0 0"), CommandResult::success);
        CTransform& transform = TweenLookHost::Transform(*TweenLookHost::Obj(L"e"));
        // Starting at 270 makes the up.down row cross the full circle, so the wrap is tested along
        // with the turn.
        transform.SetRotation(270, 0, 0);
        for (const wchar_t* line : row.lines) {
            // A null entry stands for no second command in that row.
            if (line) {
                EXPECT_EQ(host.Run(line), CommandResult::success);
            }
        }
        const CoreMath::Vector3f rotation = TweenLookHost::Transform(*TweenLookHost::Obj(L"e")).GetRotation();
        EXPECT_NEAR(rotation.x(), row.expected.x(), 1e-3f);
        EXPECT_NEAR(rotation.y(), row.expected.y(), 1e-3f);
        EXPECT_NEAR(rotation.z(), row.expected.z(), 1e-3f);
    }
}

}  // namespace
}  // namespace zav
