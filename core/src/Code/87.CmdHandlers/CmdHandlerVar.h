// The assignment body of the variable commands ("name = value", compound operators, element writes);
// later commands that store variables reuse it.
#pragma once

#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"

namespace zav::CmdHandlers {

// Splits the command text after its word into name, operator and value, evaluates both sides and
// stores the result in the table of the wanted scope (TEMP_LOCAL: the script variables of the
// source parser; any other: the user variables). Logs its own refusals and answers 12 for them;
// 7 when the parser the line names has gone.
CommandResult ExecuteVarSet(const ParseInfo& source, VNVarRange var_range);

}  // namespace zav::CmdHandlers
