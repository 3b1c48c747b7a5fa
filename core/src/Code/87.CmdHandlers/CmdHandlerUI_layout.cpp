// Handlers of the layout box commands: hbox, vbox, and gbox and gboxPush, which do nothing.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Code/80.Obj/UI/LayoutBox/NLayoutBox.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"
#include "Code/87.CmdHandlers/CmdHandlerUI.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::CmdHandlers {

CommandResult HandleLayoutBox(const ParseInfo& info, uint8_t direction)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {2, 3, 4, 5, 6}))
        return CommandResult::error_invalid_input;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const CObjHelper::ObjSearchResult older = CObjHelper::getObjWithName_andOfType(name, {NType::layout_box}, true);
    if (!older.is_valid_search)
        return CommandResult::failure_error_handled;
    std::optional<int32_t> spacing;
    if (NHelper::checkArgsAreNumbers(tokens, {7}))
        spacing = static_cast<int32_t>(static_cast<float>(TokenToDouble(tokens[7])));
    const auto number = [&tokens](size_t i) { return static_cast<float>(TokenToDouble(tokens[i])); };
    const std::shared_ptr<NLayoutBox> box =
        NLayoutBox::Create(name, direction, {number(2), number(3), number(4)}, {number(5), number(6)}, spacing);
    return ReplaceAndAdd(older.foundEntity, box);
}

}  // namespace zav::CmdHandlers

namespace zav::NCommands {

CommandResult Execute_hbox(const ParseInfo& info) { return CmdHandlers::HandleLayoutBox(info, 0); }

CommandResult Execute_vbox(const ParseInfo& info) { return CmdHandlers::HandleLayoutBox(info, 1); }

CommandResult Execute_gbox(const ParseInfo& /*info*/) { return CommandResult::success; }

CommandResult Execute_gboxPush(const ParseInfo& /*info*/) { return CommandResult::success; }

}  // namespace zav::NCommands
