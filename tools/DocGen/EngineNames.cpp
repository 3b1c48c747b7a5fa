#include "EngineNames.h"

#include <string_view>

#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Platform/Utf8.h"

namespace zav::Docs {

DocCatalogue::Names EngineNames()
{
    DocCatalogue::Names names;
    struct Row {
        std::wstring_view name;
        std::string_view mark;
    };
    static constexpr Row kRows[] = {
#define ZAV_COMMAND(member, name, min, max, suffix, symbol, mark) {name, #mark},
#include "Code/88.Managers/CommandMgr/CommandTable.def"
#undef ZAV_COMMAND
    };
    for (const Row& row : kRows) {
        names.commands.push_back(Utf8::Encode(row.name));
        if (row.mark == "built")
            names.builtCommands.insert(names.commands.back());
    }
    // A manager of its own: the function table is filled by its constructor and needs nothing else.
    const CVarParserMgr functions;
    for (const std::wstring& name : functions.FunctionNames())
        names.functions.push_back(Utf8::Encode(name));
    return names;
}

}  // namespace zav::Docs
