/*
 * Runs the clear as one straight pass: two command handlers called with an empty ParseInfo, then
 * lists of tracked system variables, with the collision tables emptied in between. The variables
 * belong to the current engine state; without one, CoreHelper::SysVars() fails its check and the
 * pass changes a fallback object instead.
 */
#include "Code/00.Core/ClearCoreState.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"

namespace zav {

namespace {

template <typename T>
void RestoreDefault(LineTrackVar<T>& member)
{
    member.setCurVal(member.getDefaultVal());
}

// The comma fold runs left to right and deduces T for each member, so variables of different types
// share one list.
template <typename... Members>
void RestoreDefaults(Members&... members)
{
    (RestoreDefault(members), ...);
}

}  // namespace

bool ClearCoreState()
{
    // The handlers answer for themselves; the clear goes on whatever they say.
    (void)NCommands::Execute_cameraReset(ParseInfo{});
    (void)NCommands::Execute_keyTriggerReset(ParseInfo{});

    SysVars& vars = CoreHelper::SysVars();
    RestoreDefaults(vars.update_fps_max_mode, vars.use_depth_test, vars.object_sort_by_camera_z,
                    vars.object_sort_on_camera_to_front, vars.light_mode, vars.render_filter_from_obj,
                    vars.shader_auto_applied, vars.autoApplyMask, vars.collision_filter_from_obj, vars.run_physics,
                    vars.physics_entry_allowance);

    // A headless host starts without the managers, so there may be no collision tables to empty.
    if (CColliderMgr::Exists()) {
        CColliderMgr& colliders = CColliderMgr::GetInstance();
        colliders.ClearCollisionChecks();
        colliders.ClearGroups();
    }

    RestoreDefaults(vars.voiceAutoRes, vars.logAmplitude, vars.resourceTransitionDuration_ms, vars.tweenMethodDefault,
                    vars.tweenMethodDefaultColour, vars.tweenMethodDefaultCamera, vars.imageDefaultQuality,
                    vars.customTextures, vars.animationRes, vars.macros, vars.commandMacros, vars.stringMacros,
                    vars.textOverflowAutoWait, vars.textAutoWaitMethod, vars.textAutoNewline,
                    vars.rollbackPointAutoAddMethod, vars.rollbackPointsMax);
    return true;
}

}  // namespace zav
