// The editor link: switching between editing, playing and pausing on an embedding host, what returning
// to editing puts back, the refusals, and the scene reset to a script line.

#include "Code/98.CoreConnector/ZavCoreConnector.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/EventFunction.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Support/CheckCapture.h"
#include "Support/EngineGame.h"

namespace zav {
namespace {

using State = ZavEditor::EditorState;
using Testing::CheckCapture;
using Testing::EngineGame;
using ZavCoreConnector::ResetToLine;
using ZavCoreConnector::TogglePlay_Internal;

class sPlaced : public NState_Abstract {
public:
    // The transform must be added here, because X and SetX fetch it from the state without asking
    // whether it is there.
    sPlaced() { AddComponent<CTransform>(); }
};

// A scene object with a position.
class Placed : public StateObj<sPlaced> {
public:
    explicit Placed(const std::wstring& name) : StateObj<sPlaced>(NType::cg, name) {}

    float X() { return GetState().GetComponent<CTransform>().getZavPositionTLXY().x(); }
    // Writing asks for the state with PUSH, while X reads it with the default method. The tests
    // lean on this: a position written at one script line has to come back after a later write
    // made in play mode is dropped.
    void SetX(float x) { GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetXY(x, 0.0f); }
};

// Log entries reach the capture through the log's worker.
void FlushLog()
{
    if (CLogMgr::Exists())
        CLogMgr::GetInstance().RunOnWorkerForTests([] {}, true);
}

EngineGame::Options Host(int appType)
{
    EngineGame::Options options;
    options.appType = appType;
    return options;
}

// An editor host (an embedding host, application type 2) editing an eight-line script.
class EditorLinkTest : public ::testing::Test {
protected:
    // The script is written before Init, so the engine finds it when it starts. It holds nothing
    // but comment lines, so moving through it changes no scene by itself and whatever the tests
    // observe comes from their own calls. EXPECT is used because gtest's ASSERT macros return from
    // the function, which a constructor does not allow.
    EditorLinkTest() : game(Host(2))
    {
        game.WriteScript("start.txt", "// 1\n// 2\n// 3\n// 4\n// 5\n// 6\n// 7\n// 8\n");
        EXPECT_TRUE(game.Core().Init());
        EXPECT_FALSE(vars().gameplaymode);
    }

    CoreVariables& vars() { return CoreHelper::CoreVars(); }
    Parser& main() { return *game.Main(); }
    // The editor moves the script to a line.
    void EditAt(int32_t line) { ASSERT_TRUE(main().jump_to_line(line)); }
    // The object is recorded at the line the script stands on, so call EditAt first to choose it.
    // The caller gets a shared pointer and can go on reading the object after the scene has
    // dropped it, which is why the tests look objects up by name to learn whether they are still
    // in the scene.
    std::shared_ptr<Placed> Place(const std::wstring& name)
    {
        auto obj = std::make_shared<Placed>(name);
        EXPECT_TRUE(CObjMgr::GetInstance().AddToEntities(obj));
        return obj;
    }
    std::wstring TitleSuffix() { return CoreHelper::SysVars().title_suffix.getCurVal(); }

    EngineGame game;
};

TEST(EditorLinkPlayer, ThePlayerRefusesEveryRequest)
{
    EngineGame game(Host(1));
    game.WriteScript("start.txt", "// 1\n");
    ASSERT_TRUE(game.Core().Init());
    CheckCapture capture;
    // The value 7 matches none of the named states. It is refused just like the valid ones, and
    // the zero checks below show that the player refuses quietly, unlike the editor host, which
    // reports a failed check.
    for (State state : {State::editing, State::paused, State::playing, static_cast<State>(7)})
        EXPECT_FALSE(TogglePlay_Internal(state)) << static_cast<int>(state);
    EXPECT_EQ(CoreHelper::GetVNStateCount(), 1u);
    EXPECT_TRUE(CoreHelper::CoreVars().gameplaymode);
    EXPECT_EQ(CoreHelper::CoreVars().engineState, EngineState::normal);
    EXPECT_EQ(capture.Checks(), 0);
}

TEST_F(EditorLinkTest, RequestsForTheStateAlreadyInPlaceAnswerTrueAndChangeNothing)
{
    EditAt(5);
    // If there were not exactly one state, the null pointer would make the address comparison
    // below fail. Comparing addresses and not only counts also catches a state that was swapped
    // for an equal copy.
    const VNState* editing = CoreHelper::GetVNStateCount() == 1 ? &CoreHelper::CurVNState() : nullptr;
    CheckCapture capture;
    EXPECT_TRUE(TogglePlay_Internal(State::editing));
    EXPECT_EQ(CoreHelper::GetVNStateCount(), 1u);
    EXPECT_EQ(&CoreHelper::CurVNState(), editing);

    EXPECT_TRUE(TogglePlay_Internal(State::playing));
    const VNState* playing = &CoreHelper::CurVNState();
    FlushLog();
    EXPECT_EQ(capture.Count("[TogglePlay] Updating editor state to: 2"), 1) << capture.Text();
    EXPECT_TRUE(TogglePlay_Internal(State::playing));
    EXPECT_EQ(CoreHelper::GetVNStateCount(), 2u);
    EXPECT_EQ(&CoreHelper::CurVNState(), playing);
    EXPECT_EQ(vars().gamemode_triggerline, 5);
    FlushLog();
    // The capture gathers text over the whole test, so a count that stays at 1 means the repeated
    // request logged no second switch.
    EXPECT_EQ(capture.Count("[TogglePlay] Updating editor state to: 2"), 1);
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
}

TEST_F(EditorLinkTest, PlayingPausingAndResuming)
{
    EditAt(3);
    ASSERT_TRUE(TogglePlay_Internal(State::playing));
    EXPECT_TRUE(vars().gameplaymode);
    EXPECT_EQ(vars().engineState, EngineState::normal);
    // The trigger line is the line being edited when play began. The root's record checked below
    // lies one past it: 3 + 1 = 4.
    EXPECT_EQ(vars().gamemode_triggerline, 3);
    EXPECT_EQ(main().getParserState(), ParserState::PARSE_CONT);
    // The copy carries every object's record at the play-mode key.
    EXPECT_EQ(CoreHelper::Entities().pRoot->GetStateCurLine(), 4);

    EXPECT_TRUE(TogglePlay_Internal(State::paused));
    EXPECT_EQ(vars().engineState, EngineState::paused);
    EXPECT_TRUE(TogglePlay_Internal(State::paused));
    // The key is set to pressed by hand, standing in for a click made during the pause. Left as it
    // is, it would still count as held once play goes on.
    CInputMgr::GetInstance().GetZavKeyStateInfo(L"l.click").state = KeyState::pressed;

    // Resuming lets go of the keys held while paused.
    EXPECT_TRUE(TogglePlay_Internal(State::playing));
    EXPECT_EQ(vars().engineState, EngineState::normal);
    EXPECT_EQ(CInputMgr::GetInstance().GetZavKeyStateInfo(L"l.click").state, KeyState::up);
    EXPECT_EQ(CoreHelper::GetVNStateCount(), 2u);

    // Paused from playing, then back to editing directly.
    EXPECT_TRUE(TogglePlay_Internal(State::paused));
    EXPECT_TRUE(TogglePlay_Internal(State::editing));
    EXPECT_EQ(vars().engineState, EngineState::normal);
    EXPECT_FALSE(vars().gameplaymode);
    // While editing there is no trigger line, and -1 marks that.
    EXPECT_EQ(vars().gamemode_triggerline, -1);
    EXPECT_EQ(CoreHelper::GetVNStateCount(), 1u);
}

TEST_F(EditorLinkTest, ReturningToEditingPutsTheEditedSceneBack)
{
    EditAt(2);
    CoreHelper::SysVars().title_suffix.setCurVal(L" edit");
    auto placed = Place(L"placed");
    placed->SetX(200.0f);
    EditAt(5);

    ASSERT_TRUE(TogglePlay_Internal(State::playing));
    // Lines read in play mode change the scene.
    CoreHelper::SysVars().title_suffix.setCurVal(L" play");
    placed->SetX(300.0f);
    auto created = Place(L"created");
    ASSERT_TRUE(CObjHelper::getObjWithName(L"created"));
    main().jump_to_line(8);
    EXPECT_EQ(placed->X(), 300.0f);

    CheckCapture capture;
    ASSERT_TRUE(TogglePlay_Internal(State::editing));
    FlushLog();
    EXPECT_EQ(capture.Count("[TogglePlay] Updating editor state to: 0"), 1) << capture.Text();
    EXPECT_EQ(main().readlineno, 5);
    EXPECT_EQ(TitleSuffix(), L" edit");
    // This is the same object the test has held throughout, so its state was wound back from 300
    // to 200 and not merely replaced by a new object of the same name.
    EXPECT_EQ(placed->X(), 200.0f);
    EXPECT_TRUE(CObjHelper::getObjWithName(L"placed"));
    EXPECT_FALSE(CObjHelper::getObjWithName(L"created"));
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();

    // And the same scene plays again from there.
    ASSERT_TRUE(TogglePlay_Internal(State::playing));
    EXPECT_EQ(vars().gamemode_triggerline, 5);
    EXPECT_EQ(TitleSuffix(), L" edit");
}

TEST_F(EditorLinkTest, RequestsThatDoNotFitAreRefusedAndChangeNothing)
{
    // A case puts the engine into an unfitting condition, makes one request and names a piece of
    // the failed check's text that must turn up exactly once.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        State request;
        const char* check;
    };
    const Case cases[] = {
        {"playing while saving", [this] { vars().gameplaymode = true; vars().engineState = EngineState::saving; },
         State::playing, "engineState == zav::EngineState::paused"},
        {"playing with a second state", [] { CoreHelper::PushVNStateCopy(); }, State::playing, "state_count == 1"},
        {"pausing while loading", [this] { vars().engineState = EngineState::loading; }, State::paused,
         "engineState == zav::EngineState::normal"},
        {"editing without the playing copy", [this] { vars().gameplaymode = true; }, State::editing,
         "state_count == 2"},
        {"no such state", [] {}, static_cast<State>(3), "FAILED CHECK: false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // The snapshot is taken after arrange, since arrange itself changes the engine. In the
        // second case, for example, the count to be kept is 2 and not 1.
        const size_t states = CoreHelper::GetVNStateCount();
        const EngineState engineState = vars().engineState;
        const bool playMode = vars().gameplaymode;
        CheckCapture capture;
        EXPECT_FALSE(TogglePlay_Internal(c.request));
        FlushLog();
        EXPECT_EQ(capture.Count(c.check), 1) << capture.Text();
        // The switch message must be absent, so a request has to be refused before the switch is
        // announced.
        EXPECT_EQ(capture.Count("[TogglePlay]"), 0);
        EXPECT_EQ(CoreHelper::GetVNStateCount(), states);
        EXPECT_EQ(vars().engineState, engineState);
        EXPECT_EQ(vars().gameplaymode, playMode);
        // Back to plain editing.
        while (CoreHelper::GetVNStateCount() > 1)
            game.Core().vnstates.pop_back();
        // The cases share one engine, so the mode is reset by hand. TogglePlay_Internal could not
        // do it, as it refuses requests from these very conditions.
        vars().gameplaymode = false;
        vars().engineState = EngineState::normal;
    }
}

TEST_F(EditorLinkTest, ResettingToALineRemovesLaterObjectsAndClearsTheBacklogAtTheTop)
{
    struct Case {
        int32_t line;
        int32_t readLine;
        bool backlogCleared;
    };
    for (const Case& c : {Case{-1, 0, true}, Case{0, 0, true}, Case{3, 3, false}}) {
        SCOPED_TRACE(c.line);
        EditAt(0);
        CoreHelper::SysVars().curBacklogUseTextboxName.setCurVal(L"backlog_box");
        EditAt(1);
        Place(L"at1");
        EditAt(4);
        Place(L"at4");
        // Queued work of the abandoned position goes too.
        bool ran = false;
        // The callback writes to a local of this loop pass. It must be dropped by the reset and
        // not run, so both the queue and the flag are checked.
        game.Core().PushEventFunction(EventFunction::Collision(L"c", [&ran] { ran = true; }),
                                      EventFunctionPushMode::unique_id);

        ResetToLine(c.line);
        EXPECT_EQ(main().readlineno, c.readLine);
        EXPECT_EQ(CObjHelper::getObjWithName(L"at1") != nullptr, c.line >= 1);
        EXPECT_FALSE(CObjHelper::getObjWithName(L"at4"));
        EXPECT_FALSE(game.Core().HasQueuedEventOfKind(EventFunctionKind::collision));
        EXPECT_EQ(CoreHelper::SysVars().curBacklogUseTextboxName.getCurVal().empty(), c.backlogCleared);
        EXPECT_FALSE(ran);
        ResetToLine(0);
    }
}

}  // namespace
}  // namespace zav
