// Handlers of the system group: window mode and size, and the engine, render and timing settings.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/Transform.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/88.Managers/VNLayerMgr/SettingsFallback.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

namespace {

// The shell's screen mode for each script window mode.
constexpr std::array<int, 5> kShellScreenModes{4, 1, 3, 4, 3};

// A token that passed the number check, read from its digits before the point.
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
    const int32_t mode = CmdHandlers::TokenToInt(tokens[1]);

    const std::shared_ptr<NHelperXML::XmlAutoSave> config_ = NHelperXML::getConfigSettings_autoSave();
    if (!config_) {
        CHECK(config_);
        return CommandResult::failure_error_handled;
    }

    CoreMath::Vector2i size(0, 0);
    if (tokens.size() >= 4 && NHelper::checkStringIsNumber(tokens[2]) && NHelper::checkStringIsNumber(tokens[3]))
        size = CoreMath::Vector2i(CmdHandlers::TokenToInt(tokens[2]), CmdHandlers::TokenToInt(tokens[3]));
    if (!IsUsableSize(size)) {
        size = CoreMath::Vector2i(NHelperXML::attributeInt(config_->gameSettings, L"vn_win_width"),
                                  NHelperXML::attributeInt(config_->gameSettings, L"vn_win_height"));
    }
    if (!IsUsableSize(size)) {
        // Settings without a usable size have had their error at the start and run at the render size.
        const std::optional<CoreMath::Vector2i> configured = SettingsFallback::ReadRenderSize(config_->settings);
        size = configured ? *configured : CoreHelper::CoreVars().viewport_size;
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

namespace {

// The settings file keeps the rates a script chose, so the next start uses them again.
CommandResult WriteSetting(std::wstring_view attribute, int32_t value)
{
    const std::shared_ptr<NHelperXML::XmlAutoSave> config_ = NHelperXML::getConfigSettings_autoSave();
    if (!config_) {
        CHECK(config_);
        return CommandResult::failure_error_handled;
    }
    NHelperXML::setAttribute(config_->settings, attribute, static_cast<int>(value));
    return CommandResult::success;
}

// renderFilterObj and collisionFilterObj: the object is checked before the distance.
CommandResult SetDistanceFilter(const ParseInfo& info, LineTrackVar<SysVars::DistanceFilterObj> SysVars::*filter)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (tokens.size() < 3)
        return CommandResult::error_invalid_input;
    const std::shared_ptr<NObj> obj = CObjHelper::getObjWithName(tokens[1]);
    if (!obj) {
        ZAV_LOG_ERROR(L"obj: '{}' doesn't exist.", tokens[1]);
        return CommandResult::error_invalid_input;
    }
    if (!obj->GetAbstractState().HasComponent<CTransform>()) {
        ZAV_LOG_ERROR(L"obj: '{}' doesn't have transform.", tokens[1]);
        return CommandResult::error_invalid_input;
    }
    if (!NHelper::checkStringIsNumber(tokens[2]))
        return CommandResult::error_invalid_input;
    const int64_t distance = CmdHandlers::TokenToInt(tokens[2]);
    // A square beyond the field's range is stored as its largest value: no distance is farther.
    const int64_t squared = std::min<int64_t>(distance * distance, std::numeric_limits<int32_t>::max());
    (CoreHelper::SysVars().*filter)
        .setCurVal(SysVars::DistanceFilterObj{tokens[1], static_cast<int32_t>(squared), false});
    return CommandResult::success;
}

}  // namespace

CommandResult Execute_allowRender(const ParseInfo& info)
{
    return CmdHandlers::SetSwitch(info, &SysVars::allow_render);
}

CommandResult Execute_errorOnNoCommandMatch(const ParseInfo& info)
{
    return CmdHandlers::SetSwitch(info, &SysVars::errorOnNoCommandMatch);
}

CommandResult Execute_update_fps_max_mode(const ParseInfo& info)
{
    return CmdHandlers::SetSwitch(info, &SysVars::update_fps_max_mode);
}

CommandResult Execute_objectDepthTest(const ParseInfo& info)
{
    return CmdHandlers::SetSwitch(info, &SysVars::use_depth_test);
}

CommandResult Execute_objectSortByCameraZ(const ParseInfo& info)
{
    if (!NHelper::checkArgsAreBool(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    const bool on = NHelper::isTrueToken(info.tokens[1]);
    SysVars& vars = CoreHelper::SysVars();
    // A layer-range shader draws its layers in layer order, which the camera order would break.
    if (on && vars.shader_auto_applied.getCurVal().shader) {
        CLogMgr::Log(CLogMgr::error, std::string_view("cannot use objectSortByCameraZ when shader_auto_applied true"));
        return CommandResult::failure_error_handled;
    }
    vars.object_sort_by_camera_z.setCurVal(on);
    return CommandResult::success;
}

// Accepted for older scripts; they change nothing.
CommandResult Execute_errorOnSameLayerObjects(const ParseInfo&) { return CommandResult::success; }

CommandResult Execute_async_resource_load_use_sync(const ParseInfo&) { return CommandResult::success; }

CommandResult Execute_onCameraToFront(const ParseInfo&) { return CommandResult::success; }

CommandResult Execute_filepathPrefix(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_vsync(const ParseInfo& info)
{
    if (auto refused = CmdHandlers::RequirePlayerProgram())
        return *refused;
    LineTrackVar<std::optional<bool>>& vsync = CoreHelper::SysVars().vsync;
    // "default" hands the choice back to the setting read at start.
    if (NHelper::checkArgsAreDefault(info.tokens, {1})) {
        vsync.setCurVal(std::nullopt);
        return CommandResult::success;
    }
    if (!NHelper::checkArgsAreBool(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    vsync.setCurVal(NHelper::isTrueToken(info.tokens[1]));
    return CommandResult::success;
}

CommandResult Execute_render_fps(const ParseInfo& info)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    const int32_t fps = CmdHandlers::TokenToInt(info.tokens[1]);
    // The time manager refuses 0 and below with its own error line; nothing else may change then.
    if (!CTimeMgr::Exists()) {
        CHECK(CTimeMgr::Exists());
        return CommandResult::failure_error_handled;
    }
    if (!CTimeMgr::GetInstance().SetRenderFPS(fps))
        return CommandResult::failure_error_handled;
    CoreHelper::CoreVars().render_fps = fps;
    return WriteSetting(L"render_fps", fps);
}

CommandResult Execute_cpu_low_usage_mode(const ParseInfo& info)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    const int32_t level = CmdHandlers::TokenToInt(info.tokens[1]);
    if (level < 0)
        return CommandResult::error_invalid_input;
    CoreHelper::CoreVars().cpu_low_usage_mode = level;
    return WriteSetting(L"cpu_low_usage_mode", level);
}

CommandResult Execute_renderFilterObj(const ParseInfo& info)
{
    return SetDistanceFilter(info, &SysVars::render_filter_from_obj);
}

CommandResult Execute_collisionFilterObj(const ParseInfo& info)
{
    return SetDistanceFilter(info, &SysVars::collision_filter_from_obj);
}

CommandResult Execute_breakpoint(const ParseInfo&)
{
    CoreVariables& core = CoreHelper::CoreVars();
    // Only an editor host that is playing can hold the engine; the player has nothing to resume it.
    if (core.app_type.load() == 1 || !core.gameplaymode.load())
        return CommandResult::failure_no_error;
    core.engineState = EngineState::paused;
    return CommandResult::success;
}

}  // namespace zav::NCommands
