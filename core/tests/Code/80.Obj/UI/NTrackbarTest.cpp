// The trackbar on a script host: the knob drawn where the bound value puts it, dragged by the
// pointer, following script changes, a broken binding, a moved parent, and its save form.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/Sprite/Basic/NSprite.h"
#include "Code/80.Obj/UI/Trackbar/NTrackbar.h"
#include "Code/81.Components/Clickable/Clickable.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Support/AudioFiles.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/PointerHost.h"
#include "Support/RecordedCommand.h"

namespace zav {
namespace {

using Testing::PointerHost;

// Null both for an unknown name and for an object of another type. KnobCentre does not check for
// it.
std::shared_ptr<NTrackbar> Trackbar(const wchar_t* name)
{
    return std::dynamic_pointer_cast<NTrackbar>(CObjHelper::getObjWithName(name));
}

void StartSliderGame(PointerHost& host)
{
    // The knob is 20 pixels wide, which gives the 10 on either side of the centre that
    // ExpectKnobAt checks.
    host.WriteImage("knob.png", 20, 20, {0, 255, 0, 255});
    ASSERT_TRUE(host.StartSized("// lines come from the test\n"));
}

// The knob's centre in render pixels, as the ball's world transform puts it.
CoreMath::Vector2f KnobCentre(const wchar_t* name)
{
    CTransform& transform = Trackbar(name)->Ball()->GetState().GetComponent<CTransform>();
    // The result is dropped, so the call is here for its effect on the transform; keep it ahead of
    // the read of the world point.
    transform.GetTransformWorld();
    const CoreMath::Vector3f centre = transform.getWorldSortPoint_XYR();
    return {centre.x(), centre.y()};
}

// std::stod throws on text that doesn't begin with a number, so the variable has to exist and hold
// one.
double Value(PointerHost& host, const wchar_t* name) { return std::stod(host.VarText(name)); }

// Counted from the top-left; frames keep their bottom row first.
bool IsGreen(const Image::Image2D& frame, int x, int y)
{
    const std::uint8_t* p = frame.pixel(x, frame.size().y - 1 - y);
    return p && p[0] < 40 && p[1] > 200 && p[2] < 40;
}

// The green knob spans exactly x - 10 to x + 9 on the row y.
void ExpectKnobAt(const Image::Image2D& frame, int x, int y)
{
    // Both the outermost green pixels and their outer neighbours are checked, so a shift of one
    // pixel fails. For x = 100, 90 and 109 are green while 89 and 110 are not.
    EXPECT_TRUE(IsGreen(frame, x - 10, y)) << x;
    EXPECT_TRUE(IsGreen(frame, x + 9, y)) << x;
    EXPECT_FALSE(IsGreen(frame, x - 11, y)) << x;
    EXPECT_FALSE(IsGreen(frame, x + 10, y)) << x;
}

TEST(NTrackbar, TheKnobFollowsADragAndTheVariableOnTheScreen)
{
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    PointerHost host;
    StartSliderGame(host);
    const Testing::HostRenderers renderers({640, 360});
    ASSERT_TRUE(renderers.valid());
    // The variable has to exist before the trackbar is made; the refused line for w further down
    // shows what happens otherwise.
    ASSERT_EQ(host.Run(L"datavar v = 0"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"trackbar t knob.png 100 300 90 horizontal 200 v 0 100"), CommandResult::success)
        << host.Log();
    host.Step();
    // The track runs from x = 100 for 200 pixels, and v from 0 to 100 along it, so v = (x - 100) /
    // 2 and the value 0 puts the knob at 100.
    ExpectKnobAt(renderers.Frame(), 100, 300);

    host.MoveTo(100, 300);
    host.Press();
    host.MoveTo(150, 300);
    // (150 - 100) / 2 = 25. The move itself brings the variable up to date, with no further step.
    EXPECT_DOUBLE_EQ(Value(host, L"v"), 25);
    ExpectKnobAt(renderers.Frame(), 150, 300);
    // Beyond the track's end at 300, and then before its start at 100: the value stops at the ends
    // of its range.
    host.MoveTo(400, 300);
    EXPECT_DOUBLE_EQ(Value(host, L"v"), 100);
    host.MoveTo(50, 300);
    EXPECT_DOUBLE_EQ(Value(host, L"v"), 0);
    host.Release();

    // A press off the knob that then moves onto it does nothing.
    host.MoveTo(300, 300);
    host.Press();
    host.MoveTo(100, 300);
    // The second move is the telling one. At 100 a grabbed knob would give 0 anyway, but at 120 it
    // would give 10.
    host.MoveTo(120, 300);
    EXPECT_DOUBLE_EQ(Value(host, L"v"), 0);
    host.Release();
    // The pointer is parked away from the knob before the script sets the variable, so that only
    // the variable moves it.
    host.MoveTo(600, 50);

    ASSERT_EQ(host.Run(L"datavar v = 50"), CommandResult::success);
    host.Step();
    ExpectKnobAt(renderers.Frame(), 200, 300);

    // A reversed range.
    ASSERT_EQ(host.RunFetched(L"trackbar r knob.png 100 200 90 horizontal 200 w 100 0"),
              CommandResult::failure_error_handled);
    ASSERT_EQ(host.Run(L"datavar w = 0"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"trackbar r knob.png 100 200 90 horizontal 200 w 100 0"), CommandResult::success);
    host.Step();
    // With the range from 100 down to 0, the value 0 belongs to the far end, 100 + 200 = 300.
    EXPECT_EQ(KnobCentre(L"r"), CoreMath::Vector2f(300, 200));
    host.MoveTo(300, 200);
    host.Press();
    host.MoveTo(150, 200);
    // A quarter of the way along, at 150, the value has gone from 100 down by 25.
    EXPECT_DOUBLE_EQ(Value(host, L"w"), 75);
    host.Release();
    host.MoveTo(600, 50);
    ASSERT_EQ(host.Run(L"datavar w = 75"), CommandResult::success);
    host.Step();
    EXPECT_EQ(KnobCentre(L"r"), CoreMath::Vector2f(150, 200));
    // The one error is that of the refused trackbar; the drags past the ends add none.
    EXPECT_EQ(host.LogCount("(error)"), 1) << host.Log();
}

// The knob's touched sound plays on the way from untouched only: a release leaves the knob touched
// without it.
TEST(NTrackbar, TheTouchedSoundPlaysOnlyWhenThePointerComesOntoTheKnob)
{
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    PointerHost host;
    Testing::Tone tone;
    // Both files hold the same tone, so the checks tell the sounds apart by the file name in the
    // command.
    tone.format = Testing::AudioFormat::Wav16();
    host.WriteFile("Data/SFX/hover.wav", Testing::ToneBytes(tone));
    host.WriteFile("Data/SFX/click.wav", Testing::ToneBytes(tone));
    StartSliderGame(host);
    ASSERT_EQ(host.Run(L"datavar v = 0"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"touchableRes knob.png knob.png knob.png hover.wav click.wav"), CommandResult::success);
    // No image is named on this line: the knob's pictures and sounds come from the touchableRes
    // command, which therefore has to run first.
    ASSERT_EQ(host.RunFetched(L"trackbar t 100 300 90 horizontal 200 v 0 100"), CommandResult::success) << host.Log();
    host.MoveTo(600, 50);

    std::vector<std::wstring> lines;
    // The vector is declared before the recorder that fills it, so it outlives the recorder.
    const Testing::RecordedCommand sound(L"soundEffect", lines);
    // Each call steps the host and hands over only the lines recorded since the last call, which
    // is why each check can expect a single line.
    const auto takeLines = [&] { return Testing::LinesAfterSteps(host, lines); };
    using Lines = std::vector<std::wstring>;
    // Throws away whatever was recorded during the setup.
    takeLines();
    host.MoveTo(100, 300);
    EXPECT_EQ(takeLines(), Lines{L"soundEffect vn_t_sound hover.wav"});
    host.Press();
    EXPECT_EQ(takeLines(), Lines{L"soundEffect vn_t_sound click.wav"});
    host.Release();
    EXPECT_EQ(takeLines(), Lines{}) << "back to touched after a release";
    host.MoveTo(600, 50);
    host.MoveTo(100, 300);
    // One line for both moves together: leaving the knob is silent, and coming back plays the
    // sound again.
    EXPECT_EQ(takeLines(), Lines{L"soundEffect vn_t_sound hover.wav"}) << "left and came back";
}

TEST(NTrackbar, ABrokenBindingIsReportedOnceAndAMovedParentMovesTheTrack)
{
    PointerHost host;
    StartSliderGame(host);
    ASSERT_EQ(host.Run(L"datavar v = 0"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"trackbar t knob.png 100 300 90 horizontal 200 v 0 100"), CommandResult::success);
    host.Step();
    // Cleared while the binding still works, so the counts below cover only the time without the
    // variable.
    host.ClearLog();
    ASSERT_EQ(host.Run(L"eraseVars v"), CommandResult::success);
    host.Steps(10);
    // A drag while the variable is gone must neither move the knob nor add a second report.
    host.MoveTo(100, 300);
    host.Press();
    host.MoveTo(150, 300);
    host.Release();
    EXPECT_EQ(host.LogCount("(ExecuteTrackbar) var:'v' doesn't exist!"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("(error)"), 1) << host.Log();
    EXPECT_EQ(KnobCentre(L"t"), CoreMath::Vector2f(100, 300));

    ASSERT_EQ(host.Run(L"datavar v = 10"), CommandResult::success);
    host.MoveTo(600, 50);
    // Making the variable again restores the binding with no new trackbar command: 100 + 200 * 10
    // / 100 = 120.
    EXPECT_EQ(KnobCentre(L"t"), CoreMath::Vector2f(120, 300));
    host.MoveTo(120, 300);
    host.Press();
    host.MoveTo(150, 300);
    EXPECT_DOUBLE_EQ(Value(host, L"v"), 25);
    host.Release();

    // In a panel moved 100 to the right, the pointer 100 further right gives the same value.
    host.MoveTo(600, 50);
    ASSERT_EQ(host.RunFetched(L"cg panel knob.png 0 0 80"), CommandResult::success);
    ASSERT_EQ(host.Run(L"parentChild panel t"), CommandResult::success) << host.Log();
    CTransform& panel =
        CObjHelper::getObjWithName(L"panel")->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CTransform>();
    const CoreMath::Vector3f at = panel.GetCreateOriginPos();
    panel.SetCreateOriginPos({at.x() + 100, at.y(), at.z()});
    host.Step();
    // The knob is asked where it stands, since joining the panel and moving it both bear on its
    // place on the screen.
    const CoreMath::Vector2f knob = KnobCentre(L"t");
    host.MoveTo(knob.x(), knob.y());
    host.Press();
    // v is already 25, and the drag must leave it there: (250 - 100 - 100) / 2 = 25. If the
    // panel's shift were ignored, 250 would read as (250 - 100) / 2 = 75.
    host.MoveTo(250, knob.y());
    host.Release();
    EXPECT_NEAR(Value(host, L"v"), 25, 0.01) << knob.x();
}

TEST(NTrackbar, SavesKeepTheFieldsAndTheKnobAndLeaveOutTheBacklogScrollBar)
{
    PointerHost host;
    StartSliderGame(host);
    ASSERT_EQ(host.Run(L"datavar v = 40"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"trackbar t knob.png 100 300 90 vertical 200 v 0 100 ignoreTrans"),
              CommandResult::success);
    host.Step();
    const std::shared_ptr<NTrackbar> made = Trackbar(L"t");
    pugi::xml_document doc;
    pugi::xml_node obj = doc.append_child("obj");
    ASSERT_TRUE(made->SaveObjToData(obj));
    const std::shared_ptr<NTrackbar> loaded = NTrackbar::CreateFromData(obj);
    ASSERT_TRUE(loaded);
    const sTrackbar& a = made->GetState();
    const sTrackbar& b = loaded->GetState();
    EXPECT_EQ(b.resources, a.resources);
    // For a vertical bar the range is taken from y: it starts at 300 and ends at 300 + 200 = 500.
    EXPECT_EQ(b.position_range, CoreMath::Vector2i(300, 500));
    EXPECT_FALSE(b.is_horizontal);
    EXPECT_EQ(b.trackVarName, L"v");
    EXPECT_EQ(b.trackVarRange, CoreMath::Vector2i(0, 100));
    EXPECT_TRUE(b.ignore_transparent_pixels);
    EXPECT_EQ(loaded->Ball()->GetState().GetComponent<CTransform>().getZavPositionTLXY(),
              made->Ball()->GetState().GetComponent<CTransform>().getZavPositionTLXY());

    host.ClearLog();
    ASSERT_EQ(host.Run(L"eraseVars v"), CommandResult::success);
    // Loading needs the bound variable just as the command does. The same saved node that loaded
    // before now gives null and logs the report.
    EXPECT_FALSE(NTrackbar::CreateFromData(obj));
    EXPECT_EQ(host.LogCount("(ExecuteTrackbar) var:'v' doesn't exist!"), 1) << host.Log();

    // This bar is made although no line here has set its variable, whereas the one bound to w was
    // refused. Its knob then stands at the end of the track, 10 + 200 = 210.
    ASSERT_EQ(host.RunFetched(L"trackbar ~vn_backlog_scrollbarBall knob.png 10 10 90 vertical 200 vn_backlog_pos 0 1"),
              CommandResult::success)
        << host.Log();
    const auto scrollBar = Trackbar(L"~vn_backlog_scrollbarBall");
    ASSERT_TRUE(scrollBar);
    // Unbound, the backlog stands at its end.
    EXPECT_EQ(KnobCentre(L"~vn_backlog_scrollbarBall"), CoreMath::Vector2f(10, 210));
    pugi::xml_document scene;
    pugi::xml_node root = scene.append_child("root");
    EXPECT_TRUE(CObjMgr::GetInstance().SaveToData(root));
    // Makes sure that something was written, since the search below would also come back empty on
    // an empty save.
    EXPECT_EQ(std::string(root.first_child().name()).empty(), false);
    // Searches the whole tree by the name attribute; pugixml returns an empty node, which tests
    // false, when nothing matches.
    pugi::xml_node found = root.find_node([](const pugi::xml_node& node) {
        return std::string(node.attribute("name").value()) == "~vn_backlog_scrollbarBall";
    });
    EXPECT_FALSE(found);
}

}  // namespace
}  // namespace zav
