// Key states across update steps and screen spaces, the pointer in render coordinates with its
// system variables, and the key states in a save, played in the script host.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Support/CheckCapture.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

// Each test gets its own running host with one step already taken, since the framework builds a
// new fixture object per test. A test feeds raw key or pointer input to the shared manager, steps
// the host, then reads key states or system variables. The order matters: a raw change shows in
// `State` only after a step.
class InputHostTest : public ::testing::Test {
protected:
    // A failed assertion here is fatal, so the test body is skipped and does not run against a
    // host that did not start.
    void SetUp() override
    {
        ASSERT_TRUE(host.Start("// nothing\n"));
        host.Step();
    }

    static CInputMgr& Input() { return CInputMgr::GetInstance(); }
    // Reads the state kept for the screen space that is on top now, so the same key can answer
    // differently after a push or pop.
    static KeyState State(const wchar_t* key) { return Input().GetZavKeyStateInfo(key).state; }
    static void PushScreenspace(const std::wstring& name)
    {
        CoreHelper::SysVars().screenSpaceStack.getCurValMod().push_back(
            std::make_shared<Screenspace>(NType::screenspace, name, Screenspace::Properties{0, false}));
    }
    // Needs an earlier `PushScreenspace`: taking the last element from an empty stack is
    // undefined.
    static void PopScreenspace() { CoreHelper::SysVars().screenSpaceStack.getCurValMod().pop_back(); }
    // A missing variable becomes NAN, which equals nothing, itself included, so an `EXPECT_EQ` on
    // it fails instead of passing on a default of zero.
    float Var(const wchar_t* name)
    {
        const std::optional<VNVar> var = host.UserVar(name);
        return var ? static_cast<float>(var->GetNumber()) : NAN;
    }

    Testing::ScriptHost host;
};

// A quick tap between two steps must not be lost: the changes are queued and each step takes one,
// in order.
TEST_F(InputHostTest, ChangesWithinOneFrameTakeOneStepEach)
{
    for (const TriggerKeyState raw :
         {TriggerKeyState::down, TriggerKeyState::up, TriggerKeyState::down, TriggerKeyState::up})
        Input().UpdateImplKeyState(SDLK_SPACE, raw);
    // Of the four changes the first is accepted at once; the other three find one already waiting
    // and are put off, with one log line each.
    EXPECT_EQ(host.LogCount("delegating. UpdateZavKeyState. key: space state: "), 3) << host.Log();
    // The fifth step has no change left to take, so the released key moves on from up to none.
    for (const KeyState expected : {KeyState::down, KeyState::up, KeyState::down, KeyState::up, KeyState::none}) {
        host.Step();
        EXPECT_EQ(State(L"space"), expected);
    }
}

TEST_F(InputHostTest, EachScreenSpaceKeepsItsOwnStates)
{
    Input().UpdateImplKeyState(SDLK_SPACE, TriggerKeyState::down);
    host.Step();
    ASSERT_EQ(State(L"space"), KeyState::down);

    // A screen space opened over a held key sees it idle first, then pressed anew.
    PushScreenspace(L"second");
    EXPECT_EQ(State(L"space"), KeyState::none);
    host.Step();
    EXPECT_EQ(State(L"space"), KeyState::down);
    host.Step();
    EXPECT_EQ(State(L"space"), KeyState::pressed_start);

    // The lower screen space resumes from where it was left.
    Input().UpdateImplKeyState(SDLK_SPACE, TriggerKeyState::up);
    // The release arrived while the second screen space was on top. The lower one has not been
    // stepped since, so it still shows down and reports the release only at its next step.
    PopScreenspace();
    EXPECT_EQ(State(L"space"), KeyState::down);
    host.Step();
    EXPECT_EQ(State(L"space"), KeyState::up);

    // The closed screen space's data went with it.
    PushScreenspace(L"second");
    // The name is the same as before, yet the states start at none: they are not found again by
    // name once the screen space is gone.
    EXPECT_EQ(State(L"space"), KeyState::none);
}

TEST_F(InputHostTest, ThePointerIsMappedThroughTheLetterboxAndPublished)
{
    // The scale is the smaller of 1920/1280 = 1.5 and 1200/720 = 1.67. The picture is then 1920 by
    // 1080, leaving bars of 60 pixels above and below.
    host.Shell().windowSize = {1920, 1200};
    host.Core().viewport_size = {1280, 720};
    struct Case {
        CoreMath::Vector2f window;
        CoreMath::Vector2f render;
        CoreMath::Vector2f delta;
    };
    // The rows must stay in this order, as each delta is measured from the row before, the first
    // from (0, 0). For the last row, y is (1140 - 60) / 1.5 = 720, and its delta is 720 - 0.
    const Case cases[] = {
        {{960.0f, 600.0f}, {640.0f, 360.0f}, {640.0f, 360.0f}},
        {{0.0f, 60.0f}, {0.0f, 0.0f}, {-640.0f, -360.0f}},
        {{1920.0f, 1140.0f}, {1280.0f, 720.0f}, {1280.0f, 720.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.x());
        Input().UpdateMouseZavPosition(c.window);
        EXPECT_EQ(Input()._mouse_zav_position, c.render);
        // The way back must give the same window point exactly; the positions were chosen so that
        // scaling by 1.5 leaves no rounding error.
        EXPECT_EQ(Input().RenderToWindowPosition(c.render), c.window);
        EXPECT_EQ(Var(L"vn_mouse_x"), c.render.x());
        EXPECT_EQ(Var(L"vn_mouse_y"), c.render.y());
        EXPECT_EQ(Var(L"vn_mouse_delta_x"), c.delta.x());
        EXPECT_EQ(Var(L"vn_mouse_delta_y"), c.delta.y());
        EXPECT_EQ(host.UserVar(L"vn_mouse_x")->GetVNVarRangeString(), L"SYSTEM_NON_MODIFIABLE");
    }
}

TEST_F(InputHostTest, WithoutAnAreaOrOutsideGameplayThePointerStays)
{
    host.Shell().windowSize = {1920, 1200};
    host.Core().viewport_size = {1280, 720};
    Input().UpdateMouseZavPosition({960.0f, 600.0f});
    const CoreMath::Vector2f at(640.0f, 360.0f);

    // Only the horizontal delta is a parameter: it tells an ignored update, which keeps the last
    // delta of 640, from a processed one without motion, which sets it to 0.
    const auto expectUnchanged = [&](float delta_x) {
        EXPECT_EQ(Input()._mouse_zav_position, at);
        EXPECT_EQ(Var(L"vn_mouse_x"), 640.0f);
        EXPECT_EQ(Var(L"vn_mouse_y"), 360.0f);
        EXPECT_EQ(Var(L"vn_mouse_delta_x"), delta_x);
    };
    // A minimised window, then a render size not yet set.
    host.Shell().windowSize = {0, 0};
    // A window without area gives no usable scale, so the call changes neither the position nor
    // the published delta.
    Input().UpdateMouseZavPosition({10.0f, 10.0f});
    expectUnchanged(640.0f);
    host.Shell().windowSize = {1920, 1200};
    host.Core().viewport_size = {1280, 0};
    Input().UpdateMouseZavPosition({10.0f, 10.0f});
    expectUnchanged(640.0f);
    // With a render height of 0 the conversion hands its input back unchanged, which is why the
    // update itself has to refuse such a size.
    EXPECT_EQ(Input().WindowToRenderPosition({10.0f, 10.0f}), CoreMath::Vector2f(10.0f, 10.0f));

    // Outside gameplay the steps leave the pointer alone, though the picture moved.
    host.Core().viewport_size = {1280, 720};
    host.Shell().windowSize = {1280, 720};
    host.Core().gameplaymode = false;
    host.Step();
    expectUnchanged(640.0f);
    // In gameplay each step maps it again: the same render position, no motion.
    host.Core().gameplaymode = true;
    host.Step();
    expectUnchanged(0.0f);
    // The frame number is stamped even though the pointer did not move.
    EXPECT_EQ(Input()._mouse_moved_update, host.Core().core_update_frame_id);
}

TEST_F(InputHostTest, ResetSystemVarsPublishesThePointerWithoutMotion)
{
    // Set directly, past the update, so the variables still hold older values until the reset
    // publishes them.
    Input()._mouse_zav_position = {3.0f, 4.0f};
    Input().resetSystemVars();
    EXPECT_EQ(Var(L"vn_mouse_x"), 3.0f);
    EXPECT_EQ(Var(L"vn_mouse_y"), 4.0f);
    EXPECT_EQ(Var(L"vn_mouse_delta_x"), 0.0f);
    EXPECT_EQ(Var(L"vn_mouse_delta_y"), 0.0f);
}

// "1" cannot begin an XML name and "/" cannot occur in one, so neither key can be stored as an
// attribute name; "l.click" could be.
TEST_F(InputHostTest, HeldKeysSurviveASaveEvenWithNamesThatAreNoXmlNames)
{
    PushScreenspace(L"main");
    Input().UpdateZavKeyState(L"l.click", TriggerKeyState::down);
    Input().UpdateImplKeyState(SDLK_KP_1, TriggerKeyState::down);
    Input().UpdateImplKeyState(SDLK_SLASH, TriggerKeyState::down);
    // Three steps take a held key through down and pressed_start to pressed, the state that lasts
    // while it is held.
    host.Steps(3);
    ASSERT_EQ(State(L"/"), KeyState::pressed);

    pugi::xml_document doc;
    pugi::xml_node save = doc.append_child("save");
    ASSERT_TRUE(Input().SaveToData(save));
    // The document goes through text because names are checked when it is parsed, not when nodes
    // are built in memory.
    std::ostringstream text;
    doc.save(text);
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(text.str().c_str())) << text.str();

    // A separate manager, so the states found below can come only from the document and not from
    // the keys held in the shared one.
    CInputMgr fresh;
    ASSERT_TRUE(fresh.InitFromData(parsed.child("save")));
    for (const wchar_t* key : {L"l.click", L"1", L"/"})
        EXPECT_EQ(fresh.GetZavKeyStateInfo(key).state, KeyState::pressed) << std::string(key, key + 1);
    EXPECT_EQ(fresh.GetZavKeyStateInfo(L"space").state, KeyState::none);
}

TEST_F(InputHostTest, ALoadRefusesStatesThatDoNotExistAndDocumentsWithoutInput)
{
    PushScreenspace(L"main");
    pugi::xml_document doc;
    // Both stored forms are read: a key as an attribute, and a key as a child element with name
    // and state. Here 2 loads as pressed and 3 as up, while 9 and -1 lie outside the known states.
    ASSERT_TRUE(doc.load_string("<save><CInputMgr><screenspace name=\"main\"/>"
                                "<keystates space=\"9\" l.click=\"2\"><key name=\"7\" state=\"-1\"/>"
                                "<key name=\"*\" state=\"3\"/></keystates></CInputMgr></save>"));
    CInputMgr fresh;
    // Set to up beforehand so that a refused value, which leaves the state alone, can be told from
    // one reset to none.
    fresh.GetZavKeyStateInfo(L"space").state = KeyState::up;
    ASSERT_TRUE(fresh.InitFromData(doc.child("save")));
    EXPECT_EQ(fresh.GetZavKeyStateInfo(L"space").state, KeyState::up);
    EXPECT_EQ(fresh.GetZavKeyStateInfo(L"7").state, KeyState::none);
    EXPECT_EQ(fresh.GetZavKeyStateInfo(L"l.click").state, KeyState::pressed);
    EXPECT_EQ(fresh.GetZavKeyStateInfo(L"*").state, KeyState::up);
    EXPECT_EQ(host.LogCount("invalid key state: '9' for key: 'space'"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("invalid key state: '-1' for key: '7'"), 1) << host.Log();

    pugi::xml_document empty;
    empty.append_child("save");
    Testing::CheckCapture capture;
    // A save without an input element fails with one check, and the states loaded before it
    // survive.
    EXPECT_FALSE(fresh.InitFromData(empty.child("save")));
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_EQ(fresh.GetZavKeyStateInfo(L"l.click").state, KeyState::pressed);
}

// What the loader hands over: the states read from the save and the flags of the keys then.
TEST_F(InputHostTest, AfterALoadOnlyPressesMadeAfterItCount)
{
    // Held through the load, let go just before it, and a wheel notch not yet taken.
    Input().UpdateImplKeyState(SDLK_F9, TriggerKeyState::down);
    Input().UpdateImplKeyState(SDLK_F5, TriggerKeyState::down);
    host.Steps(2);
    // Not stepped yet, so the release is still waiting and f5 keeps its pressed_start state when
    // the presses are forgotten.
    Input().UpdateImplKeyState(SDLK_F5, TriggerKeyState::up);
    Input().UpdateZavKeyState(L"wheel.up", TriggerKeyState::down);
    ASSERT_EQ(State(L"f5"), KeyState::pressed_start);

    Input().ForgetEarlierPresses(CInputMgr::RawKeyStates(Input().GetKeyUpdateTable()));
    // The first pass checks before any step, the later ones after one and two steps, so a waiting
    // release or notch cannot surface late.
    for (int step = 0; step < 3; ++step) {
        for (const wchar_t* key : {L"f9", L"f5", L"wheel.up"})
            EXPECT_EQ(State(key), KeyState::none)
                << "step " << step << " key " << ::testing::PrintToString(std::wstring(key));
        host.Step();
    }
    // The held key counts once it has been let go and pressed again.
    Input().UpdateImplKeyState(SDLK_F9, TriggerKeyState::up);
    host.Step();
    // The release of a forgotten press is silent: the key goes to none without passing through up.
    EXPECT_EQ(State(L"f9"), KeyState::none);
    Input().UpdateImplKeyState(SDLK_F9, TriggerKeyState::down);
    host.Step();
    EXPECT_EQ(State(L"f9"), KeyState::down);
    // And a new notch of the wheel is one.
    Input().UpdateZavKeyState(L"wheel.up", TriggerKeyState::down);
    host.Step();
    EXPECT_EQ(State(L"wheel.up"), KeyState::down);
}

}  // namespace
}  // namespace zav
