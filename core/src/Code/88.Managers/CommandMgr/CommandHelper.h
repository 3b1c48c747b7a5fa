// Running one parsed command line, and the localised script words (option and object-type words)
// that command handlers test their tokens against. No state of its own: it reads CCommandMgr.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "Code/80.Obj/00/NType.h"
#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"

namespace zav {

class CCommandHelper {
public:
    // Runs the command that the first token selects. A line no command runs is logged as an unknown
    // command (with the nearest names) or as a known one given too few or too many words, and
    // answers error_unmatched_line (or success, with a warning, while errorOnNoCommandMatch is off).
    static CommandResult ExecuteLine(const ParseInfo& info);

    // The option's word in the configured language; "unknown_option" after a failed check.
    static std::wstring GetCmdOption(const std::wstring& key);
    // Whether the token is the option in any language, carrying the suffix when one is given.
    static bool tokenIsCmdOption(const std::wstring& token, const std::wstring& key,
                                 const std::wstring& suffix = std::wstring());
    // The same for tokens[index] with no suffix; false for an index outside the list.
    static bool tokenIsCmdOption(std::span<const std::wstring> tokens, int32_t index, const std::wstring& key);

    // The object type a type word names (quotes and "{{ }}" evaluated first); undefined when none.
    static NType stringToType(const std::wstring& word);
    // The type's word in the configured language, else its built-in name.
    static std::wstring typeToString(NType type);
};

}  // namespace zav
