// A command double that records each of its lines while it lives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/Commands/Command.h"
#include "Code/89.Misc/Helper.h"

namespace zav::Testing {

// Stands in for a command while it lives, recording "word rest of the line" into a shared list.
class RecordedCommand {
public:
    RecordedCommand(const wchar_t* word, std::vector<std::wstring>& lines)
        : _registration(CCommandMgr::GetInstance().RegisterCommandForTest(std::make_shared<NCommand>(
            word,
            [&lines](const ParseInfo& info) {
                lines.push_back(NHelper::joinWithSpaces(info.tokens));
                return CommandResult::success;
            },
            std::vector<std::wstring>{}, 1, -1, 0)))
    {
    }

private:
    CCommandMgr::TestCommandRegistration _registration;
};

// The lines recorded while the host takes two more steps; the list is emptied for the next ones.
template <typename Host>
std::vector<std::wstring> LinesAfterSteps(Host& host, std::vector<std::wstring>& lines)
{
    host.Steps(2);
    std::vector<std::wstring> taken;
    taken.swap(lines);
    return taken;
}

}  // namespace zav::Testing
