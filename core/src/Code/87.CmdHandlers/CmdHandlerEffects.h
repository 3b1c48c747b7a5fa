// What the effect commands share (user shaders, masks, render parents and made textures).
#pragma once

#include <optional>
#include <string>

#include "Code/88.Managers/CommandMgr/CommandResult.h"

namespace zav::CmdHandlers {

// Fetches a game's shader file under "Shaders/" for an effect command. A result ends the command
// with it: async_resource_loading while the file loads, failure_error_handled when it cannot be.
std::optional<CommandResult> FetchShaderFile(const std::wstring& name);

}  // namespace zav::CmdHandlers
