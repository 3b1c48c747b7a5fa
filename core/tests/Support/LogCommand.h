// A "log" command double for an engine whose command registry exists: each run records the rest of
// its line and the source the line runs with (a key trigger's or an object's description).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/Commands/Command.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"

namespace zav::Testing {

class LogCommand {
public:
    struct Entry {
        std::wstring text;
        std::wstring source;
    };

    LogCommand()
        : _registration(CCommandMgr::GetInstance().RegisterCommandForTest(std::make_shared<NCommand>(
            L"log",
            [this](const ParseInfo& info) {
                entries.push_back({ParseHandler::JoinTokensFrom(info.tokens, 1), ParseHandler::cur_parse_source});
                return CommandResult::success;
            },
            std::vector<std::wstring>{}, 1, -1, 0)))
    {
    }
    // The lambda holds this double.
    LogCommand(const LogCommand&) = delete;
    LogCommand& operator=(const LogCommand&) = delete;

    std::vector<std::wstring> Texts() const
    {
        std::vector<std::wstring> texts;
        for (const Entry& entry : entries)
            texts.push_back(entry.text);
        return texts;
    }

    std::vector<Entry> entries;

private:
    CCommandMgr::TestCommandRegistration _registration;
};

}  // namespace zav::Testing
