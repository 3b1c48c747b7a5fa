// Origins, create origins and the fades of the whole picture, through command lines and scripts in
// the script host.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "TweenLookHost.h"

namespace zav {
namespace {

using Testing::TweenLookHost;

// InvalidateWorld comes before the read so that the point is worked out from the present origin
// and rotation and not taken from an earlier result.
CoreMath::Vector3f ScreenCentre(NObj& obj)
{
    obj.GetAbstractState().GetComponent<CTransform>().InvalidateWorld();
    return obj.GetAbstractState().GetComponent<CTransform>().getWorldSortPoint();
}

// A line run with no script behind it, as a key trigger's line is.
CommandResult ScreenRunWithoutScript(const std::wstring& line)
{
    ParseInfo info = ParseInfo::CreateFromLine(line);
    // With -1 as its source the line belongs to no script. Commands that need one must then
    // refuse, each with its own result code.
    info.source_parser_unique_id = -1;
    return CCommandHelper::ExecuteLine(info);
}

TEST(TweenScreen, AnObjectTurnsAboutItsOrigin)
{
    TweenLookHost host;
    ASSERT_TRUE(host.StartEmpty());
    ASSERT_EQ(host.RunFetched(L"cg s img.png 100 100 0"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"cg t img.png 100 100 0"), CommandResult::success);
    NObj& s = *TweenLookHost::Obj(L"s");
    NObj& t = *TweenLookHost::Obj(L"t");
    host.Step();
    const CoreMath::Vector3f centre = ScreenCentre(s);
    // The image is 100 by 50 and its top-left corner is at (100, 100), so its centre is at (150,
    // 125).
    ASSERT_NEAR(centre.x(), 150.0f, 0.01f);
    ASSERT_NEAR(centre.y(), 125.0f, 0.01f);

    // Images turn about their centre from the start; both now turn about their top-left corner,
    // and s about its centre again.
    ASSERT_EQ(host.Run(L"origin s, t 0 0"), CommandResult::success);
    EXPECT_EQ(TweenLookHost::Transform(t).GetOrigin(), CoreMath::Vector3f(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(host.Run(L"origin s 0.5 0.5"), CommandResult::success);
    // Changing the origin moves the point the image turns about, not the image: the corner stays
    // where it was.
    EXPECT_EQ(TweenLookHost::Transform(s).getZavPositionTLXY(), CoreMath::Vector2f(100.0f, 100.0f));
    ASSERT_EQ(host.Run(L"rotate s, t 90"), CommandResult::success);
    host.Step();
    // s turns about its own centre, so the centre does not move.
    EXPECT_NEAR(ScreenCentre(s).x(), 150.0f, 0.01f);
    EXPECT_NEAR(ScreenCentre(s).y(), 125.0f, 0.01f);
    // From the corner, the centre of t lies 50 along x and 25 along y. A quarter turn about the
    // corner makes the x part -25, so the centre goes from 150 to 75.
    EXPECT_NEAR(std::abs(ScreenCentre(t).x() - 150.0f), 75.0f, 0.01f);

    // A value that is not a number fails the line, and the origin set before stays in force.
    EXPECT_EQ(host.Run(L"origin s 0.5 x"), CommandResult::error_invalid_input);
    EXPECT_EQ(TweenLookHost::Transform(s).GetOrigin(), CoreMath::Vector3f(0.5f, 0.5f, 0.0f));
}

TEST(TweenScreen, CreateOriginPlacesTheObjectsAScriptCreatesNext)
{
    TweenLookHost host;
    ASSERT_TRUE(host.StartEmpty());
    // From here on, the point given to a new object is where its middle goes. The setting is kept
    // by the script, which is why it is read from Main().
    ASSERT_EQ(host.Run(L"createOrigin 0.5 0.5 0"), CommandResult::success);
    EXPECT_EQ(host.Main()->obj_create_origin.getCurVal(), CoreMath::Vector3f(0.5f, 0.5f, 0.0f));
    ASSERT_EQ(host.RunFetched(L"cg s img.png 640 360 0"), CommandResult::success);
    ASSERT_EQ(host.Run(L"createOrigin default"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"cg t img.png 640 360 0"), CommandResult::success);

    // Half of the 100 by 50 image is taken off the given point: 640 - 50 = 590 and 360 - 25 = 335.
    // After "default", t has its corner on the point itself.
    EXPECT_EQ(TweenLookHost::Transform(*TweenLookHost::Obj(L"s")).getZavPositionTLXY(),
              CoreMath::Vector2f(590.0f, 335.0f));
    EXPECT_EQ(TweenLookHost::Transform(*TweenLookHost::Obj(L"t")).getZavPositionTLXY(),
              CoreMath::Vector2f(640.0f, 360.0f));

    // Too few values and a value that is not a number are both refused, and neither may change the
    // default restored above.
    EXPECT_EQ(host.Run(L"createOrigin 1 2"), CommandResult::error_invalid_input);
    EXPECT_EQ(host.Run(L"createOrigin 1 2 x"), CommandResult::error_invalid_input);
    EXPECT_EQ(host.Main()->obj_create_origin.getCurVal(), host.Main()->obj_create_origin.getDefaultVal());
    EXPECT_EQ(ScreenRunWithoutScript(L"createOrigin 0 0 0"), CommandResult::error_invalid_source_parser);
    EXPECT_EQ(ScreenRunWithoutScript(L"screenIn 500"), CommandResult::failure_script_only);
}

TEST(TweenScreen, ScreenOutHoldsTheScriptAndEndsEveryObjectOnceDark)
{
    TweenLookHost host;
    ASSERT_TRUE(host.Start("cg s img.png 0 0 0\nempty e 0 0 0\nscreenOut 1000 a1\nvar after = 1\n"));
    // screenOut holds the script without a leading '.', so the parser state alone shows that the
    // fade has begun.
    ASSERT_TRUE(host.StepUntil([&] { return host.Main()->getParserState() == ParserState::WAIT_CMDFIN; }));
    const std::shared_ptr<Screenspace> screen = host.Sys().screen;
    // Held here, so its run state can be read during the fade.
    const auto s = TweenLookHost::Obj(L"s");
    ASSERT_TRUE(s);

    host.StepUntilRun(*screen, TweenType::Colour, 500);
    // Half of 255 is 127.5; the tolerance allows for rounding.
    EXPECT_NEAR(TweenLookHost::Colour(*screen).a, 128.0f, 3.0f);
    // The objects must live through the fade and may end only when it is done.
    EXPECT_EQ(s->GetRunState(), NRunState::running);
    EXPECT_EQ(host.VarText(L"after"), "<missing>");

    ASSERT_TRUE(host.StepWhile([&] { return host.VarText(L"after") == "<missing>"; }));
    // One more step lets the ended objects leave the root before it is checked.
    host.Step();
    EXPECT_TRUE(TweenLookHost::RootChildren().empty());
    EXPECT_FLOAT_EQ(TweenLookHost::Colour(*screen).a, 255.0f);
    EXPECT_EQ(host.LogCount("SYNC_EXEC COMPLETE. name: 'vn_screen'"), 1) << host.Log();
}

TEST(TweenScreen, AnInstantScreenOutDoesNotWaitAndScreenInFadesBackWhileTheScriptWaits)
{
    TweenLookHost host;
    // The instant screenOut leaves alpha at 255, which is also where screenIn ends. "alpha screen
    // 0" is needed in between so that screenIn has a way to go, and "wait 200" gives the test time
    // to look at the state before that.
    ASSERT_TRUE(host.Start("cg s img.png 0 0 0\nscreenOut 0\nvar after = 1\nwait 200\nalpha screen 0\n"
                           "cg t img.png 0 0 0\nscreenIn 400 a1\nvar later = 1\n"));
    ASSERT_TRUE(host.StepUntil([&] { return host.VarText(L"after") != "<missing>"; }));
    // No fade to wait for means no sync tween, so none may be logged so far.
    EXPECT_EQ(host.LogCount("sync tween on"), 0) << host.Log();
    EXPECT_FALSE(TweenLookHost::Obj(L"s"));
    EXPECT_FLOAT_EQ(TweenLookHost::Colour(*host.Sys().screen).a, 255.0f);

    ASSERT_TRUE(host.StepUntil([&] { return host.Main()->getParserState() == ParserState::WAIT_CMDFIN; }));
    // Half of the 400 ms, with alpha on its way from 0 to 255.
    host.StepUntilRun(*host.Sys().screen, TweenType::Colour, 200);
    EXPECT_NEAR(TweenLookHost::Colour(*host.Sys().screen).a, 128.0f, 3.0f);
    EXPECT_EQ(host.VarText(L"later"), "<missing>");
    ASSERT_TRUE(host.StepWhile([&] { return host.VarText(L"later") == "<missing>"; }));
    EXPECT_FLOAT_EQ(TweenLookHost::Colour(*host.Sys().screen).a, 255.0f);
    // Unlike screenOut, screenIn leaves the objects alone: t was created before it and still runs.
    EXPECT_EQ(TweenLookHost::Obj(L"t")->GetRunState(), NRunState::running);
}

}  // namespace
}  // namespace zav
