// The command list: one shared command per row of CommandTable.def, as members in registration
// order. Constructing it creates and registers every command (CCommandMgr::createCommand), so only
// CCommandMgr makes one; other code reaches a command as a member, e.g. Commands().bookmark.
#pragma once

#include <cstddef>
#include <memory>

#include "Code/88.Managers/CommandMgr/Commands/Command.h"

namespace zav {

struct CommandList {
    CommandList();
    CommandList(const CommandList&) = delete;
    CommandList& operator=(const CommandList&) = delete;

private:
    enum class Row : std::size_t {
#define ZAV_COMMAND(member, ...) member,
#include "Code/88.Managers/CommandMgr/CommandTable.def"
#undef ZAV_COMMAND
    };
    // Registers the command of one row.
    static std::shared_ptr<NCommand> create(Row row);

public:
    // Initialised in declaration order, so the commands register in table order.
#define ZAV_COMMAND(member, ...) const std::shared_ptr<NCommand> member = create(Row::member);
#include "Code/88.Managers/CommandMgr/CommandTable.def"
#undef ZAV_COMMAND
};

}  // namespace zav
