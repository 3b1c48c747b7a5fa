/*
 * Sets up enough of the engine to run scripts frame by frame in a test. The constructor writes a
 * small game to a temporary folder, creates the command, core and time managers and replaces some
 * command handlers with simple doubles; Init then names the first script and brings up the layer
 * manager. After that Frame passes time to the parser manager, and the log, rerun and fetch
 * commands let a test see and steer what scripts do. The destructor takes it all down in an order
 * that depends on who uses whom.
 */
#include "Support/ParserGame.h"

#include <charconv>

#include <gtest/gtest.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Support/CheckCapture.h"
#include "Support/SampleGameFiles.h"

namespace zav::Testing {

namespace {

// The parser a command runs for: its source, else the current one.
Parser* SourceParser(const ParseInfo& info)
{
    // The handlers below answer a null parser with error_invalid_source_parser.
    if (!CParserMgr::Exists())
        return nullptr;
    return CParserMgr::GetInstance().GetParserWithUniqueIdOrCur(info.source_parser_unique_id);
}

// Without an argument the parser is put in the PARSE_FIN state; with one it pauses for that many
// milliseconds. tokens[0] is the command word itself.
CommandResult Wait(const ParseInfo& info)
{
    Parser* parser = SourceParser(info);
    if (!parser)
        return CommandResult::error_invalid_source_parser;
    if (info.tokens.size() < 2) {
        parser->setParserState(ParserState::PARSE_FIN);
        return CommandResult::success;
    }
    const std::string number = NHelper::ws2s(info.tokens[1]);
    double ms = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), ms);
    // The whole token must be a number: "12x" stops at the x and is refused.
    if (error != std::errc() || end != number.data() + number.size())
        return CommandResult::error_invalid_input;
    parser->PauseParserForTime(ms);
    return CommandResult::success;
}

// The script command's steps, without bookmarks and values.
CommandResult Script(const ParseInfo& info)
{
    CParserMgr& mgr = CParserMgr::GetInstance();
    Parser* source = SourceParser(info);
    if (!source)
        return CommandResult::error_invalid_source_parser;
    // While one script holds the lock, only that script may start another.
    if (const auto locked = mgr.unique_script_locked(); locked && *locked != source->unique_id)
        return CommandResult::failure_error_handled;
    const bool parallel = info.tokens[0] == L"parallel_script";
    const NFilepath path = EvalZavPath(L"Scripts/", info.tokens[1]);
    if (!mgr.CheckScriptLoadAllowed(path.GetFilepathFromTop()))
        return CommandResult::failure_no_error;
    std::shared_ptr<Parser> parser = Parser::Create(
        path.GetFilepathFromTop(), path, parallel ? ScriptType::PARALLEL_SCRIPT : ScriptType::MAIN_STACK_SCRIPT);
    if (!parser)
        return CommandResult::failure_error_handled;
    parser->starting_point = Parser::JoinCommandLine(info.tokens[0], info.tokens[1], {});
    if (!mgr.PushParser(parser))
        return CommandResult::failure_error_handled;
    // A script on the main stack makes its source wait for it by id; a parallel one gets no such
    // link and both go on. The link is made before the new script is read.
    if (!parallel) {
        parser->source_script_id = source->unique_id;
        source->waiting_for_branch_script_ids.insert(parser->unique_id);
    }
    // Asked before the calls below change the manager's place, since the way back depends on it.
    const bool parsing = mgr.GetCurParsingParserIndex().has_value();
    mgr.TopMostParserForRead();
    parser->setParserState(ParserState::PARSE_CONT);
    parser->ReadScript(-1);
    // Outside play mode a parser is popped right after this one read; in play mode it stays for
    // later frames.
    if (!CoreHelper::CoreVars().gameplaymode.load())
        mgr.PopParser();
    // When the command came from a running parse, the index returns to the source so that parse
    // goes on there. Otherwise the index is reset to the top and the source is set as the current
    // parser.
    if (parsing) {
        mgr.SetParserIndex(source->parserIdx);
    } else {
        mgr.ResetParserIndexToTop();
        mgr.SetCurParserIndex(static_cast<uint32_t>(source->parserIdx));
    }
    return CommandResult::success;
}

}  // namespace

ParserGame::ParserGame()
{
    CoreHelper::CoreVars(true);
    CoreHelper::CoreVars().gameplaymode = true;
    CoreHelper::CoreVars().app_type = 1;
    // File contents cached by an earlier test must not stand in for the files written next.
    NHelperXML::ResetFileCachesForTests();
    game.Write("Config/commands.xml", SampleCommandsXml());
    game.Write("Config/settings.xml", MinimalSettingsXml("main.txt"));
    game.MakeDir("Data/Scripts");
    // The loader is built from the folders' paths, so the config files and the script folder are
    // there first.
    _loader.emplace(game.WPath(), user.WPath());
    EXPECT_TRUE(_loader->Initialised());

    EXPECT_TRUE(CCommandMgr::Create().Init());
    CoreMgr::Create(&app).vnstates.push_back(std::make_shared<VNState>());
    // Like the engine, the expression manager lives until the process ends.
    if (!CVarParserMgr::Exists())
        CVarParserMgr::Create();
    _time = &CTimeMgr::CreateDerived<FrameWorkTimeMgr>();

    // The doubles take the place of handlers on the engine's own commands, so their words and
    // token rules stay as the config gives them.
    CommandList& commands = CCommandMgr::GetInstance().Commands();
    SwapHandler(commands.wait, Wait);
    SwapHandler(commands.commentStart, [](const ParseInfo&) { return CommandResult::success_no_action; });
    SwapHandler(commands.script, Script);
    SwapHandler(commands.parallel_script, Script);
    AddCommand(L"log", [this](const ParseInfo& info) {
        logged.push_back(ParseHandler::JoinTokensFrom(info.tokens, 1));
        return CommandResult::success;
    });
    // Answers rerun_next_frame and success in turn, so a single line runs twice. The flag is
    // shared by all rerun lines of the game.
    AddCommand(L"rerun", [this](const ParseInfo&) {
        _rerunAnswered = !_rerunAnswered;
        return _rerunAnswered ? CommandResult::rerun_next_frame : CommandResult::success;
    });
    // Gives the same answer each time, so the command by itself never reports success; fetchRuns
    // shows how often it was tried.
    AddCommand(L"fetch", [this](const ParseInfo&) {
        ++fetchRuns;
        return CommandResult::async_resource_loading;
    });
}

// Layers and parsers go first, while the commands and core they work with still exist.
// Registrations and swaps go before the command manager they came from; the added handlers also
// hold this object.
ParserGame::~ParserGame()
{
    if (CVNLayerMgr::Exists())
        CVNLayerMgr::Destroy();
    if (CParserMgr::Exists())
        CParserMgr::Destroy();
    // A game state manager that was there before Init belongs to someone else and stays.
    if (_ownsGameState && CGameStateMgr::Exists())
        CGameStateMgr::Destroy();
    _registrations.clear();
    _swaps.clear();
    CTimeMgr::Destroy();
    CoreMgr::Destroy();
    CCommandMgr::Destroy();
    _loader.reset();
    NHelperXML::ResetFileCachesForTests();
    CoreHelper::CoreVars(true);
}

void ParserGame::WriteScript(std::string_view name, std::string_view text) const
{
    game.Write("Data/Scripts/" + std::string(name), text);
}

bool ParserGame::Init(std::string_view initialScript)
{
    // Replaces the settings from the constructor; the cache must be emptied again, or the old
    // first script could still be read from it.
    game.Write("Config/settings.xml", MinimalSettingsXml(initialScript));
    NHelperXML::ResetFileCachesForTests();
    if (!CGameStateMgr::Exists()) {
        CGameStateMgr::Create();
        _ownsGameState = true;
    }
    if (!CVNLayerMgr::Exists())
        CVNLayerMgr::Create();
    return CVNLayerMgr::GetInstance().Init();
}

void ParserGame::Frame(double ms) { Mgr().Continue(ms); }

void ParserGame::Frames(int count, double ms)
{
    for (int i = 0; i < count; ++i)
        Frame(ms);
}

CParserMgr& ParserGame::Mgr() const
{
    if (!CParserMgr::Exists())
        ADD_FAILURE() << "no parser manager: call Init first";
    return CParserMgr::GetInstance();
}

Parser& ParserGame::Main() const
{
    Parser* main = Mgr().GetParsers().empty() ? nullptr : Mgr().GetParsers().front().get();
    if (!main) {
        ADD_FAILURE() << "no main parser";
        // The return type is a reference, so there is nothing to give back without a parser; the
        // failure is recorded before the process stops.
        std::abort();
    }
    return *main;
}

void ParserGame::SwapHandler(const std::shared_ptr<NCommand>& command, CommandFunction handler)
{
    _swaps.push_back(CCommandMgr::SwapHandlerForTest(command, std::move(handler)));
}

void ParserGame::AddCommand(const std::wstring& word, CommandFunction handler, int32_t minTokens, int32_t maxTokens)
{
    auto command = std::make_shared<NCommand>(word, std::move(handler), std::vector<std::wstring>{}, minTokens,
                                              maxTokens, 0);
    // The registration is kept as a member, so the command lasts until the destructor clears the
    // list.
    _registrations.push_back(CCommandMgr::GetInstance().RegisterCommandForTest(std::move(command)));
}

bool ParserGame::CheckReported(const CheckCapture& capture, const std::string& expression) const
{
    // The words before and the space and line break after the expression make the match exact: a
    // report for "a == b" does not count for "a".
    const std::string report = "FAILED CHECK: " + expression + " \n";
    if (capture.Text().find(report) != std::string::npos)
        return true;
    // A report may have gone to a message box instead of the captured text, so both places are
    // searched.
    for (const auto& box : app.Boxes())
        if (box.text.find(report) != std::string::npos)
            return true;
    return false;
}

}  // namespace zav::Testing
