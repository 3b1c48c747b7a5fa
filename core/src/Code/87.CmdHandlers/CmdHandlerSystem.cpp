// Handlers of the system group: window mode and size.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

namespace {

// The shell's screen mode for each script window mode.
constexpr std::array<int, 5> kShellScreenModes{4, 1, 3, 4, 3};

// A token that passed the number check, read from its digits before the point.
int32_t TokenToInt(const std::wstring& token) { return static_cast<int32_t>(std::wcstol(token.c_str(), nullptr, 10)); }

// A window size needs both sides; a side of 0 or less means none was given.
bool IsUsableSize(CoreMath::Vector2i size) { return size.x() > 0 && size.y() > 0; }

}  // namespace

CommandResult Execute_screen(const ParseInfo& info)
{
    if (auto refused = CmdHandlers::RequirePlayerProgram())
        return *refused;
    const std::vector<std::wstring>& tokens = info.tokens;
    if (tokens.size() < 2 || !NHelper::checkStringIsNumber(tokens[1]))
        return CommandResult::error_invalid_input;
    const int32_t mode = TokenToInt(tokens[1]);

    const std::shared_ptr<NHelperXML::XmlAutoSave> config_ = NHelperXML::getConfigSettings_autoSave();
    if (!config_) {
        CHECK(config_);
        return CommandResult::failure_error_handled;
    }

    CoreMath::Vector2i size(0, 0);
    if (tokens.size() >= 4 && NHelper::checkStringIsNumber(tokens[2]) && NHelper::checkStringIsNumber(tokens[3]))
        size = CoreMath::Vector2i(TokenToInt(tokens[2]), TokenToInt(tokens[3]));
    if (!IsUsableSize(size)) {
        size = CoreMath::Vector2i(NHelperXML::attributeInt(config_->gameSettings, L"vn_win_width"),
                                  NHelperXML::attributeInt(config_->gameSettings, L"vn_win_height"));
    }
    if (!IsUsableSize(size)) {
        size = CoreMath::Vector2i(NHelperXML::attributeInt(config_->settings, L"Width"),
                                  NHelperXML::attributeInt(config_->settings, L"Height"));
        if (!IsUsableSize(size)) {
            CLogMgr::Log(CLogMgr::error, std::string_view("settings: Width == 0 || Height == 0"));
            return CommandResult::failure_error_handled;
        }
    }

    NHelperXML::setAttribute(config_->gameSettings, L"vn_sysWindowMode", mode);
    NHelperXML::setAttribute(config_->gameSettings, L"vn_win_width", size.x());
    NHelperXML::setAttribute(config_->gameSettings, L"vn_win_height", size.y());

    // Only the low byte selects a window mode; a stored mode beyond the table is kept but not applied.
    const uint8_t windowMode = static_cast<uint8_t>(mode & 0xFF);
    if (windowMode < kShellScreenModes.size()) {
        CoreVariables& vars = CoreHelper::CoreVars();
        vars.window_mode = windowMode;
        vars.window_size = size;
        CoreHelper::App().setScreenMode(kShellScreenModes[windowMode], size);
    }
    return CommandResult::success;
}

CommandResult Execute_allowRender(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_async_resource_load_use_sync(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_breakpoint(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_collisionFilterObj(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_cpu_low_usage_mode(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_errorOnNoCommandMatch(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_errorOnSameLayerObjects(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_filepathPrefix(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_objectDepthTest(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_objectSortByCameraZ(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_onCameraToFront(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_renderFilterObj(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_render_fps(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_update_fps_max_mode(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_vsync(const ParseInfo&) { return CommandResult::error_not_implemented; }

}  // namespace zav::NCommands
