/*
 * Expands CommandTable.def into an array of rows, from which constructing a CommandList creates
 * and files one command per row.
 */
#include "Code/88.Managers/CommandMgr/CommandTable.h"

#include <string>
#include <utility>
#include <vector>

#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"

namespace zav {

namespace {

struct TableRow {
    const wchar_t* name;
    CommandResult (*handler)(const ParseInfo&);
    // Counts the command word too; -1 switches off both limits.
    int32_t min;
    // 0 means the same as min, -1 no upper limit.
    int32_t max;
    const wchar_t* suffix;
    int32_t symbol;
    // With 2, a third word draws a warning once the line has run; a negative value disables this.
    int32_t read;
};

constexpr TableRow kRows[] = {
#define ZAV_COMMAND(member, name, min, max, suffix, symbol, read) \
    {name, &NCommands::Execute_##member, min, max, suffix, symbol, read},
#include "Code/88.Managers/CommandMgr/CommandTable.def"
#undef ZAV_COMMAND
};

}  // namespace

// The member initialisers in the header do the work; defined here so only this file runs them.
CommandList::CommandList() = default;

std::shared_ptr<NCommand> CommandList::create(Row row)
{
    // Row and kRows expand from the same .def, so the enum value is the index.
    const TableRow& r = kRows[static_cast<std::size_t>(row)];
    std::vector<std::wstring> suffixes;
    // An empty suffix would list accepted words twice.
    if (r.suffix[0] != L'\0')
        suffixes.emplace_back(r.suffix);
    std::shared_ptr<NCommand> command =
        CCommandMgr::createCommand(r.name, r.handler, std::move(suffixes), r.min, r.max, r.symbol);
    if (command)
        command->setReadTokens(r.read);
    return command;
}

std::unique_ptr<CommandList> CCommandMgr::RegisterCommandTable()
{
    return std::make_unique<CommandList>();
}

}  // namespace zav
