// The tween commands' readers (methods, durations, objects, options), their values and loop settings.
#include "Code/88.Managers/TweenMgr/TweenHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/NonDestroyable.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/CheckCapture.h"
#include "Support/ScriptHost.h"
#include "Support/TweenScene.h"

namespace zav {
namespace {

using DT = TweenInfo::DurationType;
using Tokens = std::vector<std::wstring>;

// The number is cut to an integer and then to its low byte: 2.9 gives 2, and 300 = 256 + 44 gives
// 44. 278 = 256 + 22 gives the unknown method 22 and so Linear, but still counts as explicit.
// Anything after the number, as in a3x, makes the token name no method.
TEST(TweenHelperTest, AnAFollowedByANumberNamesTheMethodByItsLowByte)
{
    struct Case {
        const wchar_t* token;
        bool is_explicit;
        int method;
    };
    // Without system variables a token that names nothing gives Linear.
    for (const Case c : {Case{L"a3", true, 3}, Case{L"a12", true, 12}, Case{L"a300", true, 44},
                         Case{L"a+5", true, 5}, Case{L"a2.9", true, 2}, Case{L"a", false, 1},
                         // The unknown method, also by its low byte, is taken as Linear.
                         Case{L"a22", true, 1}, Case{L"a278", true, 1},
                         Case{L"b3", false, 1}, Case{L"a3x", false, 1}, Case{L"abc", false, 1},
                         // Too large for any integer: no undefined conversion, just the default.
                         Case{L"a99999999999999999999999", false, 1}}) {
        SCOPED_TRACE(testing::Message() << std::string(c.token, c.token + std::wcslen(c.token)));
        const CTweenHelper::MethodToken got = CTweenHelper::getTweenMethodFromToken(c.token);
        EXPECT_EQ(got.is_explicit, c.is_explicit);
        EXPECT_EQ(static_cast<int>(got.method), c.method);
    }
}

// Without a method token the duration is looked at first: an instant tween or one given as a speed
// is Linear, even for a colour. Otherwise the tween type picks the system default.
TEST(TweenHelperTest, DefaultMethodsByDurationTypeAndObject)
{
    Testing::TweenScene scene;
    scene.AddSystemObjects();
    const TweenInfo::Duration zero{DT::total_time_ms, 0, false};
    const TweenInfo::Duration timed{DT::total_time_ms, 500, false};
    const TweenInfo::Duration ups{DT::unit_per_sec, 100, false};
    struct Case {
        const char* what;
        std::optional<TweenInfo::Duration> duration;
        TweenType type;
        TweenMethod expected;
    };
    // The system defaults: OutBack in general, OutQuad for colours.
    const std::vector<Case> cases = {
        {"instant", zero, TweenType::MoveX, TweenMethod::Linear},
        {"a speed", ups, TweenType::Colour, TweenMethod::Linear},
        {"a colour", timed, TweenType::Colour, TweenMethod::OutQuad},
        {"hsl takes the general default", timed, TweenType::HSL, TweenMethod::OutBack},
        {"a move", timed, TweenType::MoveX, TweenMethod::OutBack},
        {"no duration", std::nullopt, TweenType::Colour, TweenMethod::OutQuad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CTweenHelper::getTweenMethodFromToken(L"abc", c.duration, c.type).method, c.expected);
        // Index 1 lies past the single token, so this covers a command that ends before its
        // method. It must give the same default as a token that names none.
        EXPECT_EQ(CTweenHelper::getTweenMethodFromTokens(Tokens{L"move"}, 1, c.duration, c.type).method, c.expected);
    }

    scene.sysVars().tweenMethodDefaultCamera.setCurVal(TweenMethod::InCirc);
    NObj& camera = *scene.entities().pCamera;
    const auto obj = scene.AddObj(L"obj");
    // The camera's own default replaces only a method that was neither named by the script nor
    // Linear. Linear stays because it may come from an instant tween or a speed, and other objects
    // keep what they have.
    EXPECT_EQ(CTweenHelper::ResolveTweenMethod(camera, {TweenMethod::OutBack, false}), TweenMethod::InCirc);
    EXPECT_EQ(CTweenHelper::ResolveTweenMethod(camera, {TweenMethod::Linear, false}), TweenMethod::Linear);
    EXPECT_EQ(CTweenHelper::ResolveTweenMethod(camera, {TweenMethod::OutBack, true}), TweenMethod::OutBack);
    EXPECT_EQ(CTweenHelper::ResolveTweenMethod(*obj, {TweenMethod::OutBack, false}), TweenMethod::OutBack);
}

// kCurrentValue is a placeholder that is filled from the object's current values, position by
// position. kLeaveAlone passes through untouched, so that a later step can still recognise it.
TEST(TweenHelperTest, StartAndEndValues)
{
    constexpr float cur = CTweenHelper::kCurrentValue;
    constexpr float alone = CTweenHelper::kLeaveAlone;
    std::vector<float> init{cur, 0};
    std::vector<float> dest{10, cur};
    CTweenHelper::setTweenInitDestVals(init, dest, false, {5, 7});
    EXPECT_EQ(init, (std::vector<float>{5, 0}));
    EXPECT_EQ(dest, (std::vector<float>{10, 7}));

    init = {cur, 0, 1};
    dest = {10, cur, alone};
    // In relative mode 10 becomes 5 + 10 = 15. A target given as the current value becomes 7 and
    // is not added to anything, and the marker is not added to either.
    CTweenHelper::setTweenInitDestVals(init, dest, true, {5, 7, 9});
    EXPECT_EQ(init, (std::vector<float>{5, 0, 1}));
    EXPECT_EQ(dest, (std::vector<float>{15, 7, alone}));

    EXPECT_EQ(CTweenHelper::setTweenDestVals({100}, {50}, true), (std::vector<float>{150}));
    EXPECT_EQ(CTweenHelper::setTweenDestVals({100}, {50}, false), (std::vector<float>{50}));

    Testing::CheckCapture capture;
    // Lists of different lengths cannot be paired. The start values come back, so such a tween
    // would not move, and one check fails.
    EXPECT_EQ(CTweenHelper::setTweenDestVals({100, 200}, {50}, true), (std::vector<float>{100, 200}));
    init = {1};
    dest = {2};
    // One start and one end value against two current ones: the lists are left as they are, with
    // the second failed check.
    CTweenHelper::setTweenInitDestVals(init, dest, true, {3, 4});
    EXPECT_EQ(dest, (std::vector<float>{2}));
    EXPECT_EQ(capture.Checks(), 2);

    EXPECT_FLOAT_EQ(CTweenHelper::JumpOffset(2, 4, 10), 30.0f);
}

// Each type reads its start from the matching component. A z of 300 reads as layer 3, and for HSL
// red becomes 0, 100, 50, with kCurrentValue in the place of alpha.
TEST(TweenHelperTest, StartValuesOfAnObject)
{
    Testing::TweenScene scene;
    const auto obj = scene.AddObj(L"obj");
    obj->Get<CColour>().SetRaw({255, 0, 0, 128});
    CTransform& transform = obj->Get<CTransform>();
    transform.SetCreateOriginPos({10, 20, 300});
    transform.SetRotation(15, 25, 35);
    transform.SetScale(50, 60, 70);
    obj->Get<CVolume>().val = 80;
    struct Case {
        TweenType type;
        std::vector<float> values;
    };
    const std::vector<Case> cases = {
        {TweenType::Colour, {255, 0, 0, 128}},   {TweenType::HSL, {0, 100, 50, CTweenHelper::kCurrentValue}},
        {TweenType::MoveX, {10}},                {TweenType::MoveY, {20}},
        {TweenType::MoveZ, {300}},               {TweenType::MoveLayer, {3}},
        {TweenType::RotateX, {15}},              {TweenType::RotateZ, {35}},
        {TweenType::ZoomY, {60}},                {TweenType::Volume, {80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const std::vector<float> got = CTweenHelper::getInitVals(*obj, c.type);
        // An assertion, because the loop below indexes both lists and must not run if their sizes
        // differ.
        ASSERT_EQ(got.size(), c.values.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.values[i], 1e-3);
    }
    Testing::CheckCapture capture;
    // A jump has no start value of its own, so asking for one is a caller's mistake: one failed
    // check and an empty list.
    EXPECT_TRUE(CTweenHelper::getInitVals(*obj, TweenType::Jump).empty());
    EXPECT_EQ(capture.Checks(), 1);
}

// The loop settings are shared by all callers and not tied to a tween. They are set before a
// line's tweens are built and copied into each of them by ApplyLoopConfig().
TEST(TweenHelperTest, LoopSettingsReachTheTweensOfOneLine)
{
    TweenInfo before;
    CTweenHelper::ApplyLoopConfig(before);
    EXPECT_EQ(before.tween_play_type, 0);
    EXPECT_EQ(before.tween_reps_dest, -1);

    CTweenHelper::SetLoopConfig(2, 3);
    TweenInfo looped;
    CTweenHelper::ApplyLoopConfig(looped);
    // Back to the values seen at the start, so that later tests find no loop. The tween already
    // built keeps its own copy.
    CTweenHelper::SetLoopConfig(0, -1);
    EXPECT_EQ(looped.tween_play_type, 2);
    // With play type 2 the three repetitions asked for are stored as six.
    EXPECT_EQ(looped.tween_reps_dest, 6);
    EXPECT_EQ(looped.tween_reps_cur, 0);
}

// The readers that look at option and type words need the command definitions of a running engine.
class TweenTokensTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without an engine.
    void SetUp() override { ASSERT_TRUE(host.Start("// nothing to read\n")); }

    std::shared_ptr<Testing::TweenObj> Add(const std::wstring& name)
    {
        auto obj = std::make_shared<Testing::TweenObj>(name);
        EXPECT_TRUE(CObjMgr::GetInstance().AddToEntities(obj));
        return obj;
    }

    // Sorted, so that the comparisons do not depend on the order in which the readers return the
    // objects.
    static std::vector<std::wstring> Names(const std::vector<std::shared_ptr<NObj>>& objs)
    {
        std::vector<std::wstring> names;
        for (const auto& obj : objs)
            names.push_back(obj->getName());
        std::sort(names.begin(), names.end());
        return names;
    }

    Testing::ScriptHost host;
};

// A plain number is a time in whole milliseconds, and one followed by ups is a speed, whatever
// comes after those letters. Negative values are logged and taken as 0 but stay valid. Without a
// leading number, as in ups or fastups, the duration is invalid.
TEST_F(TweenTokensTest, Durations)
{
    struct Case {
        Tokens tokens;
        int32_t index;
        bool valid;
        DT type;
        double time;
        bool one_frame_only;
    };
    const std::vector<Case> cases = {
        {{L"fadein", L"a", L"1000"}, 2, true, DT::total_time_ms, 1000, false},
        {{L"fadein", L"a", L"12.7"}, 2, true, DT::total_time_ms, 12, false},
        {{L"fadein", L"a", L"-500"}, 2, true, DT::total_time_ms, 0, false},
        {{L"fadein", L"a", L"200ups"}, 2, true, DT::unit_per_sec, 200, false},
        {{L"fadein", L"a", L"-3upsx"}, 2, true, DT::unit_per_sec, 0, false},
        {{L"fadein", L"a", L"ups"}, 2, false, DT::total_time_ms, 0, false},
        {{L"fadein", L"a", L"fastups"}, 2, false, DT::total_time_ms, 0, false},
        {{L"fadein", L"a", L"500", L"oneFrameOnly"}, 2, true, DT::total_time_ms, 500, true},
        {{L"fadein", L"a", L"oneFrameOnly"}, 3, false, DT::total_time_ms, 0, true},
    };
    for (const Case& c : cases) {
        // In the last case the index lies past the tokens, so the trace text is taken from the
        // last token instead.
        SCOPED_TRACE(NHelper::ws2s(c.tokens[std::min<size_t>(c.index, c.tokens.size() - 1)]));
        const CTweenHelper::DurationToken got = CTweenHelper::getDurationFromToken(c.tokens, c.index);
        EXPECT_EQ(got.valid, c.valid);
        EXPECT_EQ(got.duration.type, c.type);
        EXPECT_EQ(got.duration.time, c.time);
        // The option is noticed even if no duration was found, as in the last case, so it does not
        // depend on valid.
        EXPECT_EQ(got.duration.one_frame_only, c.one_frame_only);
    }
    EXPECT_EQ(host.LogCount("duration: -500 < 0"), 1);
    EXPECT_EQ(host.LogCount("duration: -3 < 0"), 1);
}

// A comma at the end of a name, also the ideographic one, says that another name follows; the
// first name without one ends the list. Naming an object twice gives it once but counts two
// tokens. A name that finds nothing still counts, so the caller knows where the next argument
// begins.
TEST_F(TweenTokensTest, ObjectListsAndTheirOptions)
{
    const auto a = Add(L"a");
    const auto b = Add(L"b");
    const auto c = Add(L"c");
    const auto away = Add(L"away");
    // "away" stands in another screen space at the level of the current one, "above" one level
    // higher, "gone" in a screen space no longer on the stack.
    CLocation& awayAt = away->GetState(NStateGetMethod::PUSH).GetComponent<CLocation>();
    awayAt.screenspace_name = L"elsewhere";
    awayAt.screenspace_index = 0;
    const auto above = Add(L"above");
    CLocation& aboveAt = above->GetState(NStateGetMethod::PUSH).GetComponent<CLocation>();
    aboveAt.screenspace_name = L"upper";
    // Index 0 is the current level, so sameLevelScreenSpaces takes away and leaves out this object
    // and the one at -1. allScreenSpaces takes all three.
    aboveAt.screenspace_index = 1;
    const auto gone = Add(L"gone");
    CLocation& goneAt = gone->GetState(NStateGetMethod::PUSH).GetComponent<CLocation>();
    goneAt.screenspace_name = L"closed";
    goneAt.screenspace_index = -1;
    // No tween control: never found by name.
    auto plain = std::make_shared<Testing::Probe>(L"plain");
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(plain));

    struct Case {
        Tokens tokens;
        int32_t token_count;
        std::vector<std::wstring> names;
        // The number of tokens left after the reader has removed a screen space option. Without
        // such an option it equals the original number.
        size_t view_after;
    };
    const std::vector<Case> cases = {
        {{L"fadeout", L"a,", L"b", L"c"}, 2, {L"a", L"b"}, 4},
        {{L"fadeout", L"a\u3001", L"c"}, 2, {L"a", L"c"}, 3},
        {{L"fadeout", L"a,", L"a"}, 2, {L"a"}, 3},
        {{L"fadeout", L"[ab]", L"500"}, 1, {L"a", L"b"}, 3},
        {{L"fadeout", L"away"}, 1, {}, 2},
        {{L"fadeout", L"away", L"allScreenSpaces"}, 1, {L"away"}, 2},
        {{L"fadeout", L"away,", L"above,", L"gone", L"allScreenSpaces"}, 3, {L"above", L"away", L"gone"}, 4},
        {{L"fadeout", L"away,", L"above,", L"gone", L"sameLevelScreenSpaces"}, 3, {L"away"}, 4},
        {{L"fadeout", L"plain"}, 1, {}, 2},
        {{L"fadeout", L"[unclosed"}, 1, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(NHelper::joinWithSpaces(c.tokens)));
        // The reader gets the view by reference and shortens it, while the case's own tokens stay
        // unchanged and must outlive the view.
        std::span<const std::wstring> view(c.tokens);
        const CTweenHelper::TweenObjs got = CTweenHelper::getTweenObjsFromTokens(view, false);
        EXPECT_EQ(got.token_count, c.token_count);
        EXPECT_EQ(Names(got.objs), c.names);
        EXPECT_EQ(view.size(), c.view_after);
    }
    EXPECT_EQ(host.LogCount("[getObjsWithNameRegex] regex error: [unclosed"), 1);

    Tokens none{L"fadeout"};
    std::span<const std::wstring> noneView(none);
    // A command without any object is logged and gives a count of 0, unlike a name that matches
    // nothing, which counts as 1.
    EXPECT_EQ(CTweenHelper::getTweenObjsFromTokens(noneView, false).token_count, 0);
    EXPECT_EQ(host.LogCount("getTweenObjsFromTokens tokens size insufficient"), 1);

    Tokens skip{L"fadeout", L"a", L"skipNone"};
    std::span<const std::wstring> skipView(skip);
    // The word is removed from the view as it is read, from 3 tokens to 2. The second call
    // therefore finds none, returns 0 and leaves the view alone.
    EXPECT_EQ(CTweenHelper::getSkipConditionFromToken(skipView), 2);
    EXPECT_EQ(skipView.size(), 2u);
    EXPECT_EQ(CTweenHelper::getSkipConditionFromToken(skipView), 0);
    EXPECT_EQ(skipView.size(), 2u);
}

TEST_F(TweenTokensTest, EndingAndUndestroyableObjects)
{
    const auto ending = Add(L"ending");
    TweenInfo fadeOut = Testing::TweenScene::Make(ending.get(), TweenType::Colour, {255, 255, 255, 255},
                                                  {255, 255, 255, 0}, 1000, TweenMethod::Linear, true);
    // The last argument of Make() above ties the end of the object to this fade, so the object
    // counts as ending as soon as the tween is pushed, long before the 1000 ms are over.
    ASSERT_TRUE(ending->Ctrl().PushTween(fadeOut));
    ASSERT_TRUE(ending->IsTerminatedOrEnding());
    const auto kept = Add(L"kept");
    kept->GetState(NStateGetMethod::PUSH).AddComponent<CNonDestroyable>();

    Tokens tokens{L"fadeout", L"ending,", L"kept"};
    std::span<const std::wstring> view(tokens);
    EXPECT_EQ(Names(CTweenHelper::getTweenObjsFromTokens(view, false).objs), (std::vector<std::wstring>{L"kept"}));
    // The flag decides whether objects that are already ending are included. The tokens hold no
    // option, so the same view can be read several times.
    EXPECT_EQ(Names(CTweenHelper::getTweenObjsFromTokens(view, true).objs),
              (std::vector<std::wstring>{L"ending", L"kept"}));
    const CTweenHelper::TweenObjs destroyable = CTweenHelper::getDestroyableTweenObjsFromTokens(view, true);
    EXPECT_EQ(Names(destroyable.objs), (std::vector<std::wstring>{L"ending"}));
    // The object that cannot be destroyed is left out of the result, but its name still counts as
    // a token.
    EXPECT_EQ(destroyable.token_count, 2);
}

TEST_F(TweenTokensTest, ScreenAndScreenSpaceWords)
{
    SysVars& sys = host.Sys();
    for (const bool all : {false, true}) {
        Tokens tokens{L"fadeout", L"screenspace"};
        if (all)
            tokens.push_back(L"allScreenSpaces");
        std::span<const std::wstring> view(tokens);
        const CTweenHelper::TweenObjs got = CTweenHelper::getTweenObjsFromTokens(view, false);
        EXPECT_EQ(got.token_count, 1);
        ASSERT_EQ(got.objs.size(), sys.screenSpaceStack.getCurVal().size());
        // The word stands for the screen spaces on the stack and not for an object of that name;
        // the current one comes last. The option must not change this and is not counted as an
        // object token.
        EXPECT_EQ(got.objs.back(), sys.current_screenspace());
    }
    Tokens screen{L"fadeout", L"screen"};
    std::span<const std::wstring> view(screen);
    const CTweenHelper::TweenObjs got = CTweenHelper::getTweenObjsFromTokens(view, false);
    EXPECT_EQ(got.token_count, 1);
    // The word screen is translated to the engine's own screen object, whose name differs from the
    // word in the script.
    EXPECT_EQ(Names(got.objs), (std::vector<std::wstring>{L"vn_screen"}));
}

}  // namespace
}  // namespace zav
