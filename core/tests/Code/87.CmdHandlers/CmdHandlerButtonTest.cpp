// The button, touch and button-text commands as script lines, and a whole choice: a line of text,
// two buttons of a wait group, the script waiting until one is clicked and reading on at its jump.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/80.Obj/UI/Button/NButton.h"
#include "Code/81.Components/Clickable/Clickable.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Platform/Image/Image2D.h"
#include "Support/AudioFiles.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/PointerHost.h"

namespace zav {
namespace {

using Testing::PointerHost;

// up, over and down (red, green, blue) and x 64 x 32, the font, and a short sound.
void WriteChoiceGame(PointerHost& host)
{
    // Flat fills let one sampled pixel tell which picture a button is showing, so the colour
    // checks below need no image comparison.
    host.WriteImage("up.png", 64, 32, {255, 0, 0, 255});
    host.WriteImage("over.png", 64, 32, {0, 255, 0, 255});
    host.WriteImage("down.png", 64, 32, {0, 0, 255, 255});
    host.WriteImage("x.png", 64, 32, {90, 90, 90, 255});
    host.WriteFont();
    Testing::Tone tone;
    tone.format = Testing::AudioFormat::Wav16();
    tone.seconds = 2.0;
    host.WriteFile("Data/SFX/hover.wav", Testing::ToneBytes(tone));
}

// The result is null both when the name is free and when it belongs to an object of another kind.
// It is an owning pointer, so a button kept from here can still be examined after a later line has
// replaced it.
std::shared_ptr<NButton> FindButton(const std::wstring& name)
{
    return std::dynamic_pointer_cast<NButton>(CObjHelper::getObjWithName(name));
}

// Returns a reference into the object's current state, so read it straight after the command under
// test. Callers dereference FindButton to get here, which requires the button to exist.
CClickable::Data& ClickData(NObj& obj) { return obj.GetAbstractState().GetComponent<CClickable>().GetData(); }

// Takes y counted from the top, as the script and the pointer do, while the frame's rows run the
// other way. In a frame 360 high, y 116 reads row 360 - 1 - 116 = 243. A missing pixel gives -1 in
// all channels, which cannot pass for a colour below, since each has a channel at 255.
glm::ivec4 ChoicePixel(const Image::Image2D& frame, int x, int y)
{
    const std::uint8_t* p = frame.pixel(x, frame.size().y - 1 - y);
    return p ? glm::ivec4(p[0], p[1], p[2], p[3]) : glm::ivec4(-1);
}

// Alpha is left out of the comparison, and a difference of up to 4 per channel is accepted, so
// small rounding in drawing does not fail a test.
void ExpectColour(const glm::ivec4& actual, const glm::ivec4& expected)
{
    for (int i = 0; i != 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 4) << "channel " << i;
}

// These match the fills of up.png, over.png and down.png, so an expected colour stands for the
// button state whose picture is drawn.
constexpr glm::ivec4 kRed(255, 0, 0, 255);
constexpr glm::ivec4 kGreen(0, 255, 0, 255);
constexpr glm::ivec4 kBlue(0, 0, 255, 255);

TEST(CmdHandlerButton, AChoiceWaitsForOneButtonOfItsGroupAndFollowsItsJump)
{
    // Declared before the host and the renderers, so it is destroyed after both of them and the
    // context outlasts what draws with it.
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    PointerHost host;
    WriteChoiceGame(host);
    // The click trigger is what carries the script past its text line. "jump end" keeps the left
    // branch from running on into the right one, so "went right" can be logged only if the script
    // arrives at that bookmark. The doubled backslash puts a single one into the script line.
    ASSERT_TRUE(host.StartSized("textbox msg 20 250 81 600 100 DejaVuSans.ttf 24\n"
                                "useTextbox msg\n"
                                "keyDown l.click continueRead\n"
                                "\"Which way?\\w\n"
                                "~touchableRes up.png over.png down.png\n"
                                "button go_left 100 100 90 jump left\n"
                                "button go_right 300 100 90 jump right\n"
                                "setButtonGroup go_\n"
                                "wait buttonSelect go_\n"
                                "bookmark left\n"
                                "SystemLog \"went left\"\n"
                                "jump end\n"
                                "bookmark right\n"
                                "SystemLog \"went right\"\n"
                                "bookmark end\n"));
    // This size is also the coordinate space of the button positions, the pointer and the sampled
    // pixels, so the numbers below can be used for all three without scaling.
    const Testing::HostRenderers renderers({640, 360});
    ASSERT_TRUE(renderers.valid());

    // PARSE_FIN does not mean the script has run out here: the parser rests in it after the text
    // line, with the button lines still to come.
    ASSERT_TRUE(host.StepUntil([&] { return host.Main()->getParserState() == ParserState::PARSE_FIN; }))
        << host.Log();
    // The line flows in as frames are drawn; a click then reads on.
    const auto msg = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(L"msg"));
    ASSERT_TRUE(msg);
    // Stepping alone would not finish the text, so each round also counts and draws a frame. The
    // limit of 500 rounds keeps a line that never ends from hanging the test.
    for (int i = 0; i < 500 && msg->getTextCurrentlyFlowing(); ++i) {
        host.Step(10.0);
        CTimeMgr::GetInstance().AddRenderFrame();
        (void)renderers.Render();
    }
    // The extra steps give a script that fails to wait the time to create its buttons, so the null
    // check means something.
    host.Steps(5);
    EXPECT_EQ(FindButton(L"go_left"), nullptr) << "the script waits after its line";
    // No button exists yet, so this click goes to the keyDown trigger and its continueRead.
    host.Press();
    host.Release();
    ASSERT_TRUE(host.StepUntil([&] { return host.Main()->getParserState() == ParserState::WAIT_BTNSEL; }))
        << host.Log();
    // A button's position is its top left corner. With pictures of 64 x 32, go_left at 100,100 has
    // its centre at 100 + 32, 100 + 16 = 132,116, and go_right at 300,100 has its centre at
    // 332,116.
    Image::Image2D frame = renderers.Frame();
    ExpectColour(ChoicePixel(frame, 132, 116), kRed);
    ExpectColour(ChoicePixel(frame, 332, 116), kRed);

    // Hovering must change the one button under the pointer and leave its neighbour in the group
    // alone.
    host.MoveTo(132, 116);
    frame = renderers.Frame();
    ExpectColour(ChoicePixel(frame, 132, 116), kGreen);
    ExpectColour(ChoicePixel(frame, 332, 116), kRed);

    // A click on a button is the button's: key triggers on the click stay silent.
    ASSERT_EQ(host.Run(L"keyDown l.click SystemLog \"stray click\""), CommandResult::success);
    host.Press();
    host.Release();
    // The newlines around the text make it match a whole log line, so a longer line that merely
    // contains the words is not counted.
    ASSERT_TRUE(host.StepUntil([&] { return host.LogCount("\nwent left\n") == 1; })) << host.Log();
    // A wrong second branch or a late key trigger would show up some frames after the click, so
    // the zero counts are taken after a few more steps.
    host.Steps(5);
    EXPECT_EQ(host.LogCount("went right"), 0) << host.Log();
    EXPECT_EQ(host.LogCount("\nstray click\n"), 0) << host.Log();
    EXPECT_NE(host.Main()->getParserState(), ParserState::WAIT_BTNSEL);
    // The group's entry outlives the wait and remembers that it was used; at() would throw if the
    // entry had been removed.
    EXPECT_TRUE(host.Sys().btn_wait_group_prefixes.getCurVal().at(L"go_").one_clicked);

    // The chosen button keeps its down picture after the pointer leaves. The other stays red even
    // with the pointer on it, so a group that has had its click no longer answers to hovering.
    host.MoveTo(332, 116);
    frame = renderers.Frame();
    ExpectColour(ChoicePixel(frame, 132, 116), kBlue);
    ExpectColour(ChoicePixel(frame, 332, 116), kRed);
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
}

TEST(CmdHandlerButton, ButtonLinesTakeTheirScriptsDefaultsImagesPlaceOptionsAndClickLine)
{
    PointerHost host;
    WriteChoiceGame(host);
    host.WriteImage("late.png", 64, 32, {1, 2, 3, 255});
    host.WriteScript("sub.txt", "touchableRes x.png x.png x.png\nSystemLog \"sub done\"\n");
    ASSERT_TRUE(host.StartSized("parallel_script sub.txt\n"));
    // Waiting for the log line makes sure the parallel script's touchableRes has already run
    // before this script creates a button.
    ASSERT_TRUE(host.StepUntil([&] { return host.LogCount("\nsub done\n") == 1; })) << host.Log();
    // Occupies the name spr with an object that is not a button, for the name clash among the
    // refused lines.
    ASSERT_EQ(host.RunFetched(L"cg spr up.png 0 0 0"), CommandResult::success);

    struct Case {
        const wchar_t* line;
        CommandResult result;
        std::string log = {};
    };
    // Before this script's touchableRes: the one image everywhere.
    ASSERT_EQ(host.RunFetched(L"button b x.png 10 20 5"), CommandResult::success);
    EXPECT_EQ(FindButton(L"b")->GetState().resources,
              (UIBasicRes{L"x.png", L"x.png", L"x.png", L"", L"", L"x.png", L"x.png"}));
    // The seven values are in the order of the UIBasicRes fields compared further down: three
    // pictures, two sounds, two more pictures.
    ASSERT_EQ(host.RunFetched(L"touchableRes up.png over.png down.png hover.wav hover.wav over.png x.png"),
              CommandResult::success);
    // Counting the command itself as word 0, four file names push the x position to word 6, which
    // is the index the first message reports. The others fail on a number in the name's place, a
    // missing third coordinate and a name already taken by the cg object.
    const Case refused[] = {
        {L"button b up.png over.png down.png x.png 10 20 5", CommandResult::failure_error_handled,
         "(ExecuteButton) xPosIdx:6 invalid"},
        {L"button 7 10 20 5", CommandResult::error_invalid_input},
        {L"button b up.png 10 20", CommandResult::error_invalid_input},
        {L"button spr 10 20 5", CommandResult::failure_error_handled, "already belongs to an object of another kind"},
    };
    // Kept to compare identity: a refused line must leave this very object in place, not an equal
    // new one. It is used again below to see how the button ends once it is replaced.
    const std::shared_ptr<NButton> first = FindButton(L"b");
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
        // Emptied for each case, so that a count of 1 belongs to this line and not to an earlier
        // one.
        host.ClearLog();
        EXPECT_EQ(host.RunFetched(c.line), c.result);
        if (!c.log.empty()) {
            EXPECT_EQ(host.LogCount(c.log), 1) << host.Log();
        }
        EXPECT_EQ(FindButton(L"b"), first);
    }
    EXPECT_NE(CObjHelper::getObjWithName(L"spr"), nullptr);

    // Naming no pictures makes the button take all seven values from the touchableRes line above.
    ASSERT_EQ(host.RunFetched(L"button b 10 20 5"), CommandResult::success);
    const std::shared_ptr<NButton> plain = FindButton(L"b");
    EXPECT_EQ(plain->GetState().resources,
              (UIBasicRes{L"up.png", L"over.png", L"down.png", L"hover.wav", L"hover.wav", L"over.png", L"x.png"}));
    EXPECT_EQ(first->GetRunState(), NRunState::terminated_gameplay) << "a second button b ends the first";
    EXPECT_EQ(plain->triggerType, BtnTriggerType::none);
    EXPECT_EQ(plain->GetState().GetComponent<CColour>().GetRawVal().a, 255.0f);
    // The z written in the script is stored a hundred times larger, 5 becoming 500, while x and y
    // are kept as written.
    EXPECT_EQ(plain->GetState().GetComponent<CTransform>().GetCreateOriginPos(), CoreMath::Vector3f(10, 20, 500));

    // Options are taken off first, and the words left after them become the click command, so
    // "jump there" is stored without ignoreTrans or on_camera.
    ASSERT_EQ(host.RunFetched(L"button b 10 20 5 ignoreTrans on_camera jump there"), CommandResult::success);
    const std::shared_ptr<NButton> full = FindButton(L"b");
    EXPECT_TRUE(full->_ignore_trans);
    EXPECT_EQ(full->GetState().GetComponent<CRenderable>()._camera_relationship, CameraRelationship::on_camera);
    EXPECT_EQ(full->triggerType, BtnTriggerType::command);
    EXPECT_EQ(ClickData(*full).on_clicked_up_zav_command, L"jump there");

    // As the last word, none means no click command; it is not stored as a command of that name.
    ASSERT_EQ(host.RunFetched(L"button b 10 20 5 none"), CommandResult::success);
    EXPECT_EQ(FindButton(L"b")->triggerType, BtnTriggerType::none);
    EXPECT_EQ(ClickData(*FindButton(L"b")).on_clicked_up_zav_command, L"");
    // button0 differs from button in its starting opacity, 0 instead of 255.
    ASSERT_EQ(host.RunFetched(L"button0 b 10 20 5"), CommandResult::success);
    EXPECT_EQ(FindButton(L"b")->GetState().GetComponent<CColour>().GetRawVal().a, 0.0f);

    // An image not fetched yet: the line waits for it, then makes the button.
    EXPECT_EQ(host.Run(L"button c late.png 10 20 5"), CommandResult::async_resource_loading);
    // The line that is still loading must not leave a half-made button behind, because the same
    // line is run again afterwards.
    EXPECT_EQ(FindButton(L"c"), nullptr);
    EXPECT_EQ(host.RunFetched(L"button c late.png 10 20 5"), CommandResult::success) << host.Log();
    EXPECT_NE(FindButton(L"c"), nullptr);
}

TEST(CmdHandlerButton, TouchCommandsSetTheClickablesAndTheTouchAreas)
{
    PointerHost host;
    WriteChoiceGame(host);
    ASSERT_TRUE(host.StartSized("// lines come from the test\n"));
    ASSERT_EQ(host.RunFetched(L"cg spr up.png 0 200 0"), CommandResult::success);
    // b is the main subject, b1 to b3 are targets for a name pattern, and t starts fully
    // transparent for the opacity checks.
    for (const wchar_t* line : {L"button b up.png over.png down.png 100 100 0 SystemLog \"clicked\"",
                                L"button b1 up.png 300 0 0", L"button b2 up.png 300 50 0", L"button b3 up.png 300 100 0",
                                L"button0 t up.png 500 100 0"})
        ASSERT_EQ(host.RunFetched(line), CommandResult::success) << host.Log();

    // Everything after the button's name is stored unchanged as the command, spaces included. The
    // cg object cannot take one, and that is reported as a failure without an error.
    EXPECT_EQ(host.Run(L"onTouchStart b soundEffect s hover.wav"), CommandResult::success);
    EXPECT_EQ(ClickData(*FindButton(L"b")).on_touch_start_zav_command, L"soundEffect s hover.wav");
    EXPECT_EQ(host.Run(L"onTouchStart spr soundEffect s hover.wav"), CommandResult::failure_no_error);
    EXPECT_EQ(host.Run(L"onTouchExit b SystemLog \"left b\""), CommandResult::success);
    // The sound object s does not exist until the stored command runs, so its appearance proves
    // that entering the button triggered it.
    host.MoveTo(132, 116);
    EXPECT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"s") != nullptr; })) << host.Log();
    host.MoveTo(0, 0);
    EXPECT_TRUE(host.StepUntil([&] { return host.LogCount("\nleft b\n") == 1; })) << host.Log();

    // The name is a pattern, so one line reaches several buttons.
    EXPECT_EQ(host.Run(L"touchArea b.* 0 0 10 10"), CommandResult::success);
    for (const wchar_t* name : {L"b1", L"b2", L"b3"})
        EXPECT_EQ(FindButton(name)->GetState().touchArea, CoreMath::Rect<float>(0, 0, 10, 10));
    EXPECT_EQ(host.Run(L"touchArea b x 0 10 10"), CommandResult::error_invalid_input);
    // Areas are measured from the button's corner. The pointer at 132,116 is at 32,16 inside b,
    // which a 10 x 10 area would miss, so b gets the full size of its picture before the hover
    // checks.
    EXPECT_EQ(host.Run(L"touchArea b 0 0 64 32"), CommandResult::success);

    // Opacity below the least alpha takes no touch; a least alpha of 0 lets a hidden button take it.
    FindButton(L"b")->GetState(NStateGetMethod::PUSH).GetComponent<CColour>().SetAlpha(100);
    // b now has an opacity of 100, below the required 128, so the pointer on its centre does not
    // touch it.
    EXPECT_EQ(host.Run(L"touchAlpha b 128"), CommandResult::success);
    host.MoveTo(132, 116);
    EXPECT_EQ(FindButton(L"b")->GetBtnState(), BtnState::untouched);
    host.MoveTo(532, 116);
    EXPECT_EQ(FindButton(L"t")->GetBtnState(), BtnState::untouched);
    EXPECT_EQ(host.Run(L"touchAlpha t 0"), CommandResult::success);
    // A different point that is still on t, so the pointer really moves again after the limit has
    // changed.
    host.MoveTo(530, 116);
    EXPECT_EQ(FindButton(L"t")->GetBtnState(), BtnState::touched);
    EXPECT_EQ(host.Run(L"touchAlpha b x"), CommandResult::error_invalid_input);
    EXPECT_EQ(host.Run(L"touchAlpha b 255"), CommandResult::success);
    FindButton(L"b")->GetState(NStateGetMethod::PUSH).GetComponent<CColour>().SetAlpha(255);

    // Changing the default leaves existing buttons as they are: b stays in mouse mode until
    // touchMode names it.
    EXPECT_EQ(host.Run(L"defaultTouchMode 1"), CommandResult::success);
    EXPECT_EQ(ClickData(*FindButton(L"b")).touch_mode, TouchMode::mouse);
    EXPECT_EQ(host.Run(L"defaultTouchMode x"), CommandResult::error_invalid_input);
    EXPECT_EQ(host.Run(L"touchMode b 1"), CommandResult::success);
    EXPECT_EQ(ClickData(*FindButton(L"b")).touch_mode, TouchMode::touch);
    // Both settings are checked after each line, because a refused value must not be stored in
    // part. The word true is refused although false is accepted further down, where it ends the
    // forcing.
    for (const wchar_t* line : {L"touchMode b 2", L"touchStateForce b 5", L"touchStateForce b true"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(line)));
        EXPECT_EQ(host.Run(line), CommandResult::error_invalid_input);
        EXPECT_EQ(ClickData(*FindButton(L"b")).touch_mode, TouchMode::touch);
        EXPECT_FALSE(ClickData(*FindButton(L"b")).state_forced.has_value());
    }
    EXPECT_EQ(host.Run(L"touchMode b 0"), CommandResult::success);

    // A forced press is one whole click, then the button stays clicked up until handed back.
    host.MoveTo(0, 0);
    // The pointer is far from b, so the click can come only from the forced state. Ten steps with
    // a count of exactly 1 show that holding the state does not click again.
    EXPECT_EQ(host.Run(L"touchStateForce b 2"), CommandResult::success);
    host.Steps(10);
    EXPECT_EQ(host.LogCount("\nclicked\n"), 1) << host.Log();
    EXPECT_EQ(FindButton(L"b")->GetBtnState(), BtnState::clicked_up);
    // Once released, the button follows the real pointer again, which is at 0,0, and the change
    // back must not log another click.
    EXPECT_EQ(host.Run(L"touchStateForce b false"), CommandResult::success);
    host.Steps(2);
    EXPECT_EQ(FindButton(L"b")->GetBtnState(), BtnState::untouched);
    EXPECT_EQ(host.LogCount("\nclicked\n"), 1) << host.Log();
}

// A press is matched against what is under the pointer when it comes, hovered before or not: the
// pointer arriving in the same frame, a tap with no motion before it, a second click at once.
TEST(CmdHandlerButton, AClickIsTheButtonsWhateverTheHoverBeforeIt)
{
    using Raw = TriggerKeyState;
    // An empty pointer leaves the position where it was. Within an event the pointer is applied
    // before the clicks, so a press lands on the new position.
    struct Event {
        std::optional<CoreMath::Vector2f> pointer;
        std::vector<Raw> clicks;  // within the one frame
    };
    // Each inner list of events is one frame, and the events in it are applied in order before the
    // single step that handles them.
    struct Case {
        const char* what;
        const wchar_t* touchMode;
        std::vector<std::vector<Event>> frames;
        int clicks;
    };
    // The centre of a 64 x 32 button placed at 100,100. Every case starts with the pointer at 0,0,
    // which is off it.
    const CoreMath::Vector2f on(132, 116);
    const Case cases[] = {
        {"moved and pressed in one frame", L"0", {{{on, {Raw::down}}}, {{std::nullopt, {Raw::up}}}}, 1},
        {"a tap: pressed there and released in one frame", L"1", {{{on, {Raw::down, Raw::up}}}}, 1},
        {"a mouse tap in one frame", L"0", {{{on, {Raw::down, Raw::up}}}}, 1},
        // The pointer where the press came, not where the frame left it.
        {"pressed off it, then moved onto it and released there",
         L"0",
         {{{std::nullopt, {Raw::down}}, {on, {}}}, {{std::nullopt, {Raw::up}}}},
         0},
        {"pressed on it, moved off and back before the release",
         L"0",
         {{{on, {Raw::down}}, {CoreMath::Vector2f(0, 0), {}}}, {{on, {Raw::up}}}},
         1},
        {"two clicks, one right after the other",
         L"0",
         {{{on, {}}},
          {{std::nullopt, {Raw::down}}},
          {{std::nullopt, {Raw::up}}},
          {{std::nullopt, {Raw::down}}},
          {{std::nullopt, {Raw::up}}}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew for each case, so the log and the button of one case do not affect the
        // count of the next.
        PointerHost host;
        WriteChoiceGame(host);
        ASSERT_TRUE(host.StartSized("// lines come from the test\n"));
        ASSERT_EQ(host.RunFetched(L"button b up.png over.png down.png 100 100 0 SystemLog \"clicked\""),
                  CommandResult::success)
            << host.Log();
        ASSERT_EQ(host.Run(std::wstring(L"touchMode b ") + c.touchMode), CommandResult::success);
        // Gives all cases the same start, a button known to be untouched, so any hover comes from
        // the case's own events.
        host.MoveTo(0, 0);
        host.Steps(2);
        ASSERT_EQ(FindButton(L"b")->GetBtnState(), BtnState::untouched);
        for (const std::vector<Event>& frame : c.frames) {
            for (const Event& event : frame) {
                // Input goes straight to the manager with no step in between, which is how a move,
                // a press and a release can share one frame.
                if (event.pointer)
                    CInputMgr::GetInstance().UpdateMouseZavPosition(*event.pointer);
                for (const Raw raw : event.clicks)
                    CInputMgr::GetInstance().UpdateZavKeyState(L"l.click", raw);
            }
            host.Step();
        }
        // Leaves time for a late or repeated click to be logged before the exact count is
        // compared.
        host.Steps(5);
        EXPECT_EQ(host.LogCount("\nclicked\n"), c.clicks) << host.Log();
    }
}

TEST(CmdHandlerButton, ALabelIsATextChildCentredOnTheButtonInItsColour)
{
    PointerHost host;
    WriteChoiceGame(host);
    // The file is there but cannot be read as a font, so the last refused line below fails on the
    // content and not on a missing file.
    host.WriteFile("Data/Fonts/broken.ttf", "not a font at all");
    ASSERT_TRUE(host.StartSized("// lines come from the test\n"));
    ASSERT_EQ(host.RunFetched(L"button b up.png 100 100 0"), CommandResult::success);
    const std::shared_ptr<NButton> button = FindButton(L"b");
    // An opacity of 100, unlike the label's expected 255, shows whether the label copies only the
    // red, green and blue.
    button->GetState(NStateGetMethod::PUSH).GetComponent<CColour>().SetRaw({10, 20, 30, 100});
    // Reads the button's children anew at each call, so the same helper shows labels added later.
    // Children that are not text boxes are skipped.
    const auto labels = [&button] {
        std::vector<std::shared_ptr<NTextbox>> found;
        for (const std::shared_ptr<NObj>& child : button->GetState().GetComponent<CNode>().GetChildren())
            if (auto label = std::dynamic_pointer_cast<NTextbox>(child))
                found.push_back(label);
        return found;
    };

    // The script receives a backslash followed by n, and the command turns it into a real line
    // break, as the displayed text shows.
    ASSERT_EQ(host.RunFetched(L"btnText b DejaVuSans.ttf 24 10 -4 \"Go\\nnow\""), CommandResult::success)
        << host.Log();
    ASSERT_EQ(labels().size(), 1u);
    // The vector returned here is gone after this line; the reference stays usable because the
    // label remains a child of the button.
    NTextbox& label = *labels()[0];
    EXPECT_EQ(label.getName(), L"b_text");
    EXPECT_EQ(label.getNType(), NType::text);
    EXPECT_EQ(label.getDisplayedText(), L"Go\nnow");
    sTextbox& state = label.GetState();
    EXPECT_EQ(state.getCurFaceInfo().getCharacterSize(), 24);
    EXPECT_EQ(state.formatSettings.textLineSize, 24);
    EXPECT_EQ(state.formatSettings.textSpeed, 0);
    EXPECT_EQ(state.getCurFaceInfo().getFillColor(), FaceColour({10, 20, 30, 255}, 1.0f, CoreMath::Colour::White));
    const CTransform& transform = state.GetComponent<CTransform>();
    EXPECT_EQ(transform._parent_child_relationship, 1);
    EXPECT_EQ(transform.GetCreateOriginPos().x(), 10.0f);
    EXPECT_EQ(transform.GetCreateOriginPos().y(), -4.0f);

    // With both offsets left out, the label sits at 0,0 from its place on the button.
    ASSERT_EQ(host.RunFetched(L"btnText b DejaVuSans.ttf 24 \"Go\""), CommandResult::success);
    ASSERT_EQ(labels().size(), 2u) << "a second label is added beside the first";
    EXPECT_EQ(labels()[1]->GetState().GetComponent<CTransform>().GetCreateOriginPos().x(), 0.0f);
    EXPECT_EQ(labels()[1]->GetState().GetComponent<CTransform>().GetCreateOriginPos().y(), 0.0f);

    // In order: an offset that is not a number, text without quotes, a button that does not exist,
    // and a font that cannot be loaded.
    const std::pair<const wchar_t*, CommandResult> refused[] = {
        {L"btnText b DejaVuSans.ttf 24 x 5 \"Go\"", CommandResult::error_invalid_input},
        {L"btnText b DejaVuSans.ttf 24 Go", CommandResult::error_invalid_input},
        {L"btnText nobody DejaVuSans.ttf 24 \"Go\"", CommandResult::failure_no_error},
        {L"btnText b broken.ttf 24 \"Go\"", CommandResult::failure_error_handled},
    };
    for (const auto& [line, result] : refused) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(line)));
        EXPECT_EQ(host.RunFetched(line), result) << host.Log();
        // A failed line must not leave an empty label on the button, which matters above all for
        // the font that fails to load.
        EXPECT_EQ(labels().size(), 2u);
    }
}

}  // namespace
}  // namespace zav
