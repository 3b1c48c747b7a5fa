// What the interface commands share: finding the buttons a line names, and the body of the layout
// box commands. Handlers: CmdHandlerUI_button, _touch, _layout, _trackbar and _dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"

namespace zav {
class NButton;
}

namespace zav::CmdHandlers {

// The button of that name, its "{{ }}" expressions evaluated; null (the lookup logs another kind)
// when no button holds it.
std::shared_ptr<NButton> FindButton(const std::wstring& nameToken);

// hbox (direction 0) and vbox (1): a new layout box in place of one of the same name.
CommandResult HandleLayoutBox(const ParseInfo& info, uint8_t direction);

}  // namespace zav::CmdHandlers
