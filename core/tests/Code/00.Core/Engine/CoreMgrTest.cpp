// The core's start and shutdown: the headless host, the player's start with its log, the order of the
// shutdown (what it destroys, what it leaves, the queues), the read lines kept over the exit, a
// start that fails, and the tick that closes the engine. A program of its own: once a log manager has
// started, the log's console echo goes to plain output for the rest of the process, out of reach of
// the other tests' log captures.

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/EventFunction.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Code/88.Managers/PickingMgr/PickingMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/ResourceMgrs/TilemapBufferMgr/TilemapBufferMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/88.Managers/TweenMgr/TweenMgr.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Platform/Console.h"
#include "Support/CheckCapture.h"
#include "Support/EngineGame.h"

namespace zav {
namespace {

using Testing::CheckCapture;
using Testing::EngineGame;

struct Singleton {
    const char* name;
    bool (*exists)();
};

template <typename T>
Singleton Of(const char* name)
{
    return {name, &T::Exists};
}

// Every manager the start creates, in its order.
const std::vector<Singleton>& StartedManagers()
{
    static const std::vector<Singleton> managers{
        Of<CTimeMgr>("CTimeMgr"),           Of<CRenderMgr>("CRenderMgr"),
        Of<CBufferMgr>("CBufferMgr"),       Of<CTextureMgr>("CTextureMgr"),
        Of<CFontMgr>("CFontMgr"),           Of<CTilemapBufferMgr>("CTilemapBufferMgr"),
        Of<CAudioMgr>("CAudioMgr"),         Of<CShaderMgr>("CShaderMgr"),
        Of<CCSVMgr>("CCSVMgr"),             Of<CCommandMgr>("CCommandMgr"),
        Of<CVNLayerMgr>("CVNLayerMgr"),     Of<CObjMgr>("CObjMgr"),
        Of<CInputMgr>("CInputMgr"),         Of<CPickingMgr>("CPickingMgr"),
        Of<CGameStateMgr>("CGameStateMgr"), Of<CColliderMgr>("CColliderMgr"),
        Of<CPathfinderMgr>("CPathfinderMgr"), Of<CVarParserMgr>("CVarParserMgr"),
        Of<CTweenMgr>("CTweenMgr"),         Of<CExternScriptMgr>("CExternScriptMgr"),
        Of<CLogMgr>("CLogMgr"),             Of<CParserMgr>("CParserMgr"),
    };
    return managers;
}

// What the shutdown destroys; everything else stays until the process ends.
bool DestroyedByShutdown(const std::string& name)
{
    for (const char* destroyed :
         {"CObjMgr", "CCommandMgr", "CParserMgr", "CRenderMgr", "CTextureMgr", "CTilemapBufferMgr", "CFontMgr",
          "CAudioMgr", "CShaderMgr", "CBufferMgr", "CColliderMgr", "CPathfinderMgr", "CLogMgr"})
        if (name == destroyed)
            return true;
    return false;
}

EngineGame::Options Headless()
{
    EngineGame::Options options;
    options.appType = 3;
    options.logMgrFirst = false;
    return options;
}

constexpr const char* kThreeLines = "// one\n// two\n// three\n";

TEST(CoreMgrStart, AHeadlessHostStartsWithoutManagersAndIsNeverClosed)
{
    EngineGame game(Headless());
    // Written before the start: the reset puts it back.
    CoreHelper::CoreVars().render_fps = 30;
    CheckCapture capture;

    ASSERT_TRUE(game.Core().Init());
    EXPECT_TRUE(game.Core().IsInitialised());
    for (const Singleton& manager : StartedManagers())
        EXPECT_FALSE(manager.exists()) << manager.name;
    ASSERT_EQ(game.Core().vnstates.size(), 1u);
    const Entities& entities = CoreHelper::Entities();
    EXPECT_TRUE(entities.pRoot);
    EXPECT_TRUE(entities.pCamera);
    EXPECT_TRUE(entities.pMouseCursor);
    EXPECT_FALSE(entities.pBacklog);

    const CoreVariables& vars = CoreHelper::CoreVars();
    EXPECT_EQ(vars.app_type, 3);
    EXPECT_FALSE(vars.gameplaymode);
    EXPECT_FALSE(vars.gameover);
    EXPECT_EQ(vars.gamemode_triggerline, 0);
    EXPECT_EQ(vars.core_thread_id.load(), std::this_thread::get_id());
    EXPECT_EQ(vars.render_fps, 120);

    game.Core().CloseEngine();
    EXPECT_EQ(game.host.exits, 0);
    EXPECT_EQ(game.Core().vnstates.size(), 1u);
    EXPECT_FALSE(vars.gameover);
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
}

TEST(CoreMgrStart, ThePlayerStartsEveryManagerAndLogsItsDirectories)
{
    // Before the game: the log manager's own capture must end on top of it, not under it.
    CheckCapture capture;
    EngineGame game;
    game.WriteScript("start.txt", kThreeLines);
    ASSERT_TRUE(game.Core().Init());
    for (const Singleton& manager : StartedManagers())
        EXPECT_TRUE(manager.exists()) << manager.name;
    EXPECT_TRUE(CoreHelper::CoreVars().gameplaymode);
    EXPECT_EQ(CoreHelper::CoreVars().app_type, 1);
    ASSERT_TRUE(game.Main());
    EXPECT_EQ(game.Main()->getParserState(), ParserState::PARSE_CONT);
    EXPECT_TRUE(CoreHelper::Entities().pCamera);
    EXPECT_TRUE(CoreHelper::Entities().pBacklog);

    game.Core().CloseEngine();
    const std::string log = game.user.Read("debug.txt").value_or("");
    std::vector<std::string> expected = {
        "(warning) CoreMgr::InitManagers: logmgr created before here!",
        "zav read directory: '" + game.game.Path() + "'",
        "zav write directory: '" + game.user.Path() + "'",
        "CoreMgr::Init complete",
        "\nCloseEngine \n",
    };
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << log;
        if (found != std::string::npos)
            at = found + line.size();
    }
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
}

TEST(CoreMgrShutdown, DestroysItsManagersInOrderAndLeavesTheOthers)
{
    EngineGame game;
    game.WriteScript("start.txt", kThreeLines);
    ASSERT_TRUE(game.Core().Init());
    CoreMgr& core = game.Core();
    std::vector<std::string> ran;
    const auto record = [&ran](std::string tag) { return [&ran, tag] { ran.push_back(tag); }; };
    core.PushEventFunction(EventFunction::BacklogJump(L"b", record("main")), EventFunctionPushMode::compulsory);
    core.PushEventFunction_immediate(EventFunction::ParseEvent(L"e", record("immediate")),
                                     EventFunctionPushMode::unique_id);
    core.PushEventFunction_lazy(EventFunction::Collision(L"c", record("lazy")), EventFunctionPushMode::unique_id);
    // The shell's own last log line comes after the log has shut down.
    game.host.onExit = [] { ZAV_LOG("exiting zav application"); };

    core.CloseEngine();
    EXPECT_EQ(game.host.exits, 1);
    EXPECT_TRUE(CoreHelper::CoreVars().gameover);
    EXPECT_TRUE(core.vnstates.empty());
    for (const Singleton& manager : StartedManagers())
        EXPECT_EQ(manager.exists(), !DestroyedByShutdown(manager.name)) << manager.name;
    EXPECT_TRUE(CStreamLoadMgr::Exists());
    EXPECT_TRUE(CoreMgr::Exists());

    // Every entry of the main queue went, whatever its mode; the other two queues are untouched.
    EXPECT_FALSE(core.HasQueuedEventOfKind(EventFunctionKind::backlog_jump));
    EXPECT_TRUE(core.HasQueuedEventOfKind(EventFunctionKind::parse_event));
    EXPECT_TRUE(core.HasQueuedEventOfKind(EventFunctionKind::collision));
    core.RunEventFunctions(true);
    EXPECT_EQ(ran, (std::vector<std::string>{"immediate", "lazy"}));

    const std::string log = game.user.Read("debug.txt").value_or("");
    EXPECT_NE(log.find("destroying CLogMgr"), std::string::npos) << log;
    EXPECT_EQ(log.find("exiting zav application"), std::string::npos);

    // A second close, also from the shell's exit, returns at once.
    CheckCapture capture;
    core.CloseEngine();
    EXPECT_EQ(game.host.exits, 1);
    EXPECT_EQ(capture.Count("CloseEngine"), 0);
}

TEST(CoreMgrShutdown, TheLinesReadSinceTheLastSaveAreWrittenWithTheGlobalData)
{
    EngineGame game;
    game.WriteScript("start.txt", kThreeLines);
    ASSERT_TRUE(game.Core().Init());
    game.Core().Tick(1);
    ASSERT_TRUE(game.Main());
    ASSERT_EQ(game.Main()->readlineno, 3);

    game.Core().CloseEngine();
    const auto saved = game.user.Read("SaveData/global0.xml");
    ASSERT_TRUE(saved) << "no global data written";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(saved->c_str())) << *saved;
    const pugi::xml_node script =
        doc.child("ReadTracker").find_child_by_attribute("Script", "name", "/scripts/start.txt");
    ASSERT_TRUE(script) << *saved;
    // The range runs up to the line read last.
    EXPECT_EQ(script.child("start-end").attribute("end").as_int(), 3) << *saved;
}

TEST(CoreMgrStart, AStartWhoseScriptCannotOpenFailsAndTheShutdownStillRuns)
{
    EngineGame::Options options;
    options.initialScript = "missing.txt";
    // Before the game: the log manager's own capture must end on top of it, not under it.
    CheckCapture capture;
    EngineGame game(options);
    EXPECT_FALSE(game.Core().Init());
    EXPECT_FALSE(game.Core().IsInitialised());
    // The one reason the start stopped, for the shell's fatal line; no failed check.
    EXPECT_EQ(game.Core().StartStopReason(),
              L"the first script '/scripts/missing.txt' is missing, empty or not text; the game cannot start");
    EXPECT_EQ(capture.Count("FAILED CHECK"), 0) << capture.Text();

    // The shell's exit after a failed start still shuts down.
    game.Core().CloseEngine();
    EXPECT_EQ(game.host.exits, 1);
    EXPECT_FALSE(CLogMgr::Exists());
}

TEST(CoreMgrStart, ASecondEngineInTheProcessWritesToTheConsoleOnceTheFirstHasClosed)
{
    {
        EngineGame first;
        first.WriteScript("start.txt", kThreeLines);
        // Made after the log manager's console capture and ended after the close ended that capture.
        CheckCapture capture;
        ASSERT_TRUE(first.Core().Init());
        first.Core().CloseEngine();
    }
    EXPECT_EQ(&Console::Target(Console::Channel::error), &std::cerr);
    EXPECT_EQ(&Console::Target(Console::Channel::debug), &std::cout);

    // Its stream loader echoes to the console before its log manager exists.
    EngineGame second;
    second.WriteScript("start.txt", kThreeLines);
    EXPECT_TRUE(second.Core().Init());
}

// The programs are built by the draws that need them, not by the start.
TEST(CoreMgrStart, ThePlayerStartsWithoutBuildingProgramsAndNotWithoutGlsl)
{
    {
        EngineGame game;
        game.WriteScript("start.txt", kThreeLines);
        ASSERT_TRUE(game.Core().Init());
        EXPECT_EQ(CShaderMgr::GetInstance().CachedCount(), 0u);
        for (const std::wstring& name : CShaderMgr::BuiltInNames())
            EXPECT_TRUE(CShaderMgr::GetInstance().loadShader(name));
        EXPECT_EQ(CShaderMgr::GetInstance().CachedCount(), CShaderMgr::BuiltInNames().size());
        game.Core().CloseEngine();
    }
    EngineGame::Options options;
    options.glContext = false;
    // Before the game: the log manager's own capture must end on top of it, not under it.
    CheckCapture capture;
    EngineGame game(options);
    game.WriteScript("start.txt", kThreeLines);
    EXPECT_FALSE(game.Core().Init());
    EXPECT_EQ(capture.Count("FAILED CHECK: CShaderMgr::GetInstance().Init()"), 1) << capture.Text();
    EXPECT_FALSE(CCSVMgr::Exists());
    game.Core().CloseEngine();
}

TEST(CoreMgrTick, ATickAfterGameoverClosesTheEngine)
{
    EngineGame game;
    game.WriteScript("start.txt", kThreeLines);
    ASSERT_TRUE(game.Core().Init());
    CoreHelper::CoreVars().gameover = true;
    EXPECT_FALSE(game.Core().Tick(0));
    EXPECT_EQ(game.host.exits, 1);
    EXPECT_FALSE(CObjMgr::Exists());
}

TEST(CoreMgrTick, ThePlayersTitleShowsWhatTheEngineRuns)
{
    EngineGame game;
    game.WriteScript("start.txt", kThreeLines);
    ASSERT_TRUE(game.Core().Init());
    CoreVariables& vars = CoreHelper::CoreVars();
    vars.novel_title = L"T";
    vars.display_fps = true;
    vars.display_ram = false;
    vars.display_script = true;
    vars.display_patch_source = true;
    game.Core().Tick(1);
    ASSERT_FALSE(game.host.titles.empty());
    EXPECT_EQ(game.host.titles.back(), "T - Zavren (Tolvex Engine) (fps render: 0 update: 0 scripts/start.txt)");
}

}  // namespace
}  // namespace zav
