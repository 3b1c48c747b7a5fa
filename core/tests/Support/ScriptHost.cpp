#include "Support/ScriptHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ObjMgr/ObjTypeRegistry.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/ResourceMgrs/TilemapBufferMgr/TilemapBufferMgr.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Code/88.Managers/PickingMgr/PickingMgr.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/88.Managers/TweenMgr/TweenMgr.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser_token.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav::Testing {

namespace {

// The settings are written before the engine game makes its log manager, which copies them into
// the player's write folder.
EngineGame::Options EngineOptions(const ScriptHost::Options& hostOptions)
{
    EngineGame::Options options;
    options.appType = hostOptions.appType;
    // The player's layer manager reads a window size from the settings.
    const std::string windowSize = hostOptions.appType == 3 || hostOptions.settingsAttributes.find("Width=") !=
                                                                    std::string::npos
                                       ? std::string()
                                       : std::string("Width=\"1280\" Height=\"720\" ");
    options.devSettings = hostOptions.devSettings;
    options.writeInGameFolder = hostOptions.writeInGameFolder;
    options.initialScript = "main.txt";
    options.settingsXml = "<?xml version=\"1.0\"?>\n<BrindleNovel>\n\t<Settings InitialScript=\"main.txt\" "
                          "CommandFile=\"commands.xml\" lang=\"eng\" "
                          + windowSize + hostOptions.settingsAttributes + " />\n\t<GameSettings "
                          + hostOptions.gameSettingsAttributes + " />\n</BrindleNovel>\n";
    return options;
}

}  // namespace

ScriptHost::ScriptHost(const Options& options) : engine(EngineOptions(options)), _playMode(options.playMode) {}

ScriptHost::~ScriptHost() = default;

void ScriptHost::WriteScript(std::string_view name, std::string_view text) const { engine.WriteScript(name, text); }

void ScriptHost::WriteFile(std::string_view relativePath, std::string_view bytes) const
{
    engine.game.Write(std::string(relativePath), bytes);
}

bool ScriptHost::Start(std::string_view mainScript)
{
    WriteScript("main.txt", mainScript);
    if (!engine.Core().Init()) {
        ADD_FAILURE() << "CoreMgr::Init failed";
        return false;
    }
    CoreHelper::CoreVars().gameplaymode = _playMode;
    // The headless host starts no managers: these are the ones the commands reach. The player's core
    // has started them all but the camera manager, which its shell makes with the render size.
    if (!CTimeMgr::Exists())
        CTimeMgr::Create();
    if (!CCommandMgr::Exists()) {
        CCommandMgr::Create();
        if (!CCommandMgr::GetInstance().Init()) {
            ADD_FAILURE() << "CCommandMgr::Init failed";
            return false;
        }
    }
    if (!CObjMgr::Exists())
        CObjMgr::Create();
    // As the player's start does: a headless load restores every kind of object.
    CObjTypeRegistry::RegisterEngineReaders();
    // Images are decoded without a GL context; their GL textures wait for a draw that has one.
    if (!CTextureMgr::Exists())
        CTextureMgr::Create();
    // Tile maps read their map files through its cache.
    if (!CTilemapBufferMgr::Exists())
        CTilemapBufferMgr::Create();
    // The null back end in tests; the engine game destroys it.
    if (!CAudioMgr::Exists())
        CAudioMgr::Create();
    if (!CInputMgr::Exists())
        CInputMgr::Create();
    if (!CPickingMgr::Exists())
        CPickingMgr::Create();
    if (!CCameraMgr::Exists())
        CCameraMgr::Create(CoreHelper::Entities().pCamera);
    if (!CGameStateMgr::Exists())
        CGameStateMgr::Create();
    // Every save holds the text tables.
    if (!CCSVMgr::Exists())
        CCSVMgr::Create();
    if (!CColliderMgr::Exists())
        CColliderMgr::Create();
    if (!CPathfinderMgr::Exists())
        CPathfinderMgr::Create();
    if (!CVarParserMgr::Exists())
        CVarParserMgr::Create();
    if (!CTweenMgr::Exists())
        CTweenMgr::Create();
    if (!CExternScriptMgr::Exists())
        CExternScriptMgr::Create();
    if (!CVNLayerMgr::Exists()) {
        CVNLayerMgr::Create();
        if (!CVNLayerMgr::GetInstance().Init()) {
            ADD_FAILURE() << "CVNLayerMgr::Init failed";
            return false;
        }
    }
    // The first step measures from here.
    CTimeMgr::GetInstance().AddUpdateFrame();
    return true;
}

bool ScriptHost::StartEmpty()
{
    if (!Start("// lines come from the test\n"))
        return false;
    CoreHelper::CoreVars().viewport_size = CoreMath::Vector2i(1280, 720);
    Step();
    return true;
}

void ScriptHost::Step(double ms)
{
    engine.clock.AdvanceMs(ms);
    CTimeMgr::GetInstance().AddUpdateFrame();
    // Tick(2) runs a step without counting a frame; each host step is a frame of its own, as the
    // paced tick counts it, so objects see a fresh frame id.
    ++CoreHelper::CoreVars().core_update_frame_id;
    engine.Core().Tick(2);
}

void ScriptHost::Steps(int count, double ms)
{
    for (int i = 0; i < count; ++i)
        Step(ms);
}

namespace {

constexpr auto kFetchPatience = std::chrono::seconds(10);

}  // namespace

bool ScriptHost::StepUntil(const std::function<bool()>& done, double ms)
{
    const auto deadline = std::chrono::steady_clock::now() + kFetchPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Step(ms);
    }
    return true;
}

CommandResult ScriptHost::RunFetched(const std::wstring& line, int32_t uniqueId)
{
    const auto deadline = std::chrono::steady_clock::now() + kFetchPatience;
    CommandResult result = ParseHandler::ParseCmdLine(uniqueId, ParseHandler::ParseInfo::CreateFromLine(line));
    while (result == CommandResult::async_resource_loading && std::chrono::steady_clock::now() <= deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        result = ParseHandler::ParseCmdLine(uniqueId, ParseHandler::ParseInfo::CreateFromLine(line));
    }
    return result;
}

void ScriptHost::AwaitSaveWrites() const
{
    if (CGameStateMgr::Exists()) {
        EXPECT_TRUE(CGameStateMgr::GetInstance().AwaitAllWrites());
    }
}

CommandResult ScriptHost::Run(const std::wstring& line)
{
    return ParseHandler::ParseCmdLine(0, ParseHandler::ParseInfo::CreateFromLine(line));
}

CommandResult ScriptHost::RunAll(const std::vector<std::wstring>& lines)
{
    CommandResult result = CommandResult::success;
    for (const std::wstring& line : lines)
        result = Run(line);
    return result;
}

namespace {

// Entries are written by the log manager's worker: wait until it has written those queued so far.
void FlushLog()
{
    if (CLogMgr::Exists())
        CLogMgr::GetInstance().RunOnWorkerForTests([] {}, true);
}

}  // namespace

std::string ScriptHost::Log()
{
    FlushLog();
    return _log.Text();
}

int ScriptHost::LogCount(std::string_view text)
{
    const std::string all = WithoutScriptPlaces(Log());
    if (text.empty())
        return 0;
    int count = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size()))
        ++count;
    return count;
}

void ScriptHost::ClearLog()
{
    FlushLog();
    _log.Clear();
}

Parser* ScriptHost::Main() const { return engine.Main(); }

Parser* ScriptHost::Top() const
{
    if (!CParserMgr::Exists() || !CParserMgr::GetInstance().HasMainParser())
        return nullptr;
    return CParserMgr::GetInstance().GetParsers().back().get();
}

Parser* ScriptHost::ById(int32_t uniqueId) const
{
    if (!CParserMgr::Exists())
        return nullptr;
    return CParserMgr::GetInstance().GetParserWithUniqueId_Optional(uniqueId).get();
}

std::optional<VNVar> ScriptHost::ScriptVar(const std::wstring& name, Parser* parser) const
{
    if (!parser)
        parser = Main();
    if (!parser)
        return std::nullopt;
    const Parser::Vars& vars = parser->_script_vars.getCurVal();
    const auto found = vars.find(name);
    if (found == vars.end())
        return std::nullopt;
    return found->second;
}

std::optional<VNVar> ScriptHost::UserVar(const std::wstring& name) const
{
    const auto& vars = Sys().user_vars.getCurVal().el;
    const auto found = vars.find(name);
    if (found == vars.end())
        return std::nullopt;
    return found->second;
}

std::string ScriptHost::VarText(const std::wstring& name, Parser* parser) const
{
    std::optional<VNVar> var = ScriptVar(name, parser);
    if (!var)
        var = UserVar(name);
    if (!var || !var->value)
        return "<missing>";
    return NHelper::ws2s(var->value->GetDebugString());
}

SysVars& ScriptHost::Sys() const { return CoreHelper::SysVars(); }

CoreVariables& ScriptHost::Core() const { return CoreHelper::CoreVars(); }

}  // namespace zav::Testing
