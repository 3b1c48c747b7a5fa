// A parser game for the temporaries' tests, with the command doubles they share:
//   tick                      records its parser's unique id and runs again next frame;
//   pushtemp                  pushes `pending` as a temporary from inside a parser's line;
//   if C BODY                 when C is 1, queues BODY as a temporary that blocks its source;
//   unique_script_lock B      B "true" takes the lock when nobody holds it, "false" releases the
//                             caller's own lock;
//   save / quickSave / breakpoint / SystemError   record their word and succeed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/ParserGame.h"

namespace zav::Testing {

struct TemporaryTestGame {
    explicit TemporaryTestGame(const std::string& mainScript = "tick\n")
    {
        game.WriteScript("main.txt", mainScript);
        game.AddCommand(L"tick", [this](const ParseInfo& info) {
            ticked.push_back(info.source_parser_unique_id);
            return CommandResult::rerun_next_frame;
        });
        game.AddCommand(L"pushtemp", [this](const ParseInfo&) {
            pushed = Mgr().PushParseInfo_temporary(pending, false);
            return CommandResult::success;
        });
        CommandList& commands = CCommandMgr::GetInstance().Commands();
        game.SwapHandler(commands.vif, [](const ParseInfo& info) {
            if (info.tokens[1] == L"1")
                ParseHandler::PushParseCmdLine(info.source_parser_unique_id,
                                               ParseHandler::ParseInfo::CreateFromLine(
                                                   ParseHandler::JoinTokensFrom(info.tokens, 2)),
                                               true);
            return CommandResult::success;
        });
        game.SwapHandler(commands.unique_script_lock, [this](const ParseInfo& info) {
            CParserMgr& mgr = Mgr();
            if (info.tokens[1] == L"true")
                return !mgr.unique_script_locked() && mgr.unique_script_lock(info.source_parser_unique_id)
                           ? CommandResult::success
                           : CommandResult::failure_error_handled;
            if (mgr.unique_script_locked() == info.source_parser_unique_id)
                mgr.unique_script_unlock();
            return CommandResult::success;
        });
        for (const auto* command : {&commands.save, &commands.quickSave, &commands.breakpoint, &commands.SystemError})
            game.SwapHandler(*command, [this](const ParseInfo& info) {
                game.logged.push_back(info.tokens[0]);
                return CommandResult::success;
            });
        initialised = game.Init();
    }

    CParserMgr& Mgr() { return game.Mgr(); }

    // Pushes a line for a source between frames (in gameplay mode it is queued without running).
    std::optional<int32_t> Push(const std::wstring& line, int32_t source, bool block = false, bool suspend = false,
                                bool runNow = false)
    {
        return Mgr().PushParseInfo_temporary(Temporary(line, source, block, suspend), runNow);
    }

    static ParseInfo_temporary Temporary(const std::wstring& line, int32_t source, bool block = false,
                                         bool suspend = false)
    {
        ParseInfo_temporary temporary;
        temporary.line = line;
        temporary.source_parser_unique_id = source;
        temporary.block_source_parser_until_finished = block;
        temporary.suspend_parsers_until_started = suspend;
        return temporary;
    }

    // A parser on top of the stack, ticking unless given other lines.
    std::shared_ptr<Parser> PushParser(const std::wstring& id, const std::wstring& content = L"tick\n")
    {
        auto parser = Parser::CreateWithContent(id, content, ScriptType::MAIN_STACK_SCRIPT);
        Mgr().PushParser(parser);
        parser->setParserState(ParserState::PARSE_CONT);
        return parser;
    }

    // A screen space opened by this parser on top of the screen-space stack.
    void AddScreenspace(const std::wstring& name, int32_t baseParser)
    {
        CoreHelper::SysVars().screenSpaceStack.getCurValMod().push_back(
            std::make_shared<Screenspace>(NType::screenspace, name, Screenspace::Properties{baseParser, false}));
        Mgr().UpdateBaseParserIndex();
    }

    // The parsers continued in one frame.
    std::vector<int32_t> Frame()
    {
        ticked.clear();
        game.Frame(16.0);
        return ticked;
    }

    std::vector<int32_t> QueuedIds()
    {
        std::vector<int32_t> ids;
        for (const ParseInfo_temporary& temporary : Mgr().GetTemporaries())
            ids.push_back(temporary.unique_id);
        return ids;
    }

    ParserGame game;
    bool initialised = false;
    std::vector<int32_t> ticked;
    ParseInfo_temporary pending;
    std::optional<int32_t> pushed;
};

}  // namespace zav::Testing
