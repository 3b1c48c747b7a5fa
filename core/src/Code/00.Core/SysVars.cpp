/*
 * Keeps the engine-wide settings that follow the script line, together with the root screen and
 * the stack of layers. The constructor installs defaults, which stay when a move back empties a
 * history. Update then drops entries from later lines, steps the layers, prunes the tables keyed
 * by layer name and publishes three settings as script variables. That order matters: the pruning
 * needs the stack as the layers' own step left it. The remaining functions name enum values, look
 * up the current layer or text object, and store macros.
 */
#include "Code/00.Core/SysVars.h"

#include <algorithm>
#include <unordered_set>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"

#include "Code/90.Utility/Check.h"

namespace zav {

// Saves and settings store these numbers, and scripts read some of them: never renumber.
static_assert(static_cast<int>(TextReadMethod::normal) == 0);
static_assert(static_cast<int>(TextReadMethod::read_continue) == 1);
static_assert(static_cast<int>(TextReadMethod::read_skip) == 2);
static_assert(static_cast<int>(TextReadMethod::normal_force) == 3);
static_assert(static_cast<int>(RollbackPointAutoAdd::none) == 0);
static_assert(static_cast<int>(RollbackPointAutoAdd::on_line_end) == 1);
static_assert(static_cast<int>(RollbackPointAutoAdd::on_blank_line) == 2);
static_assert(static_cast<int>(SaveTextMethod::remove_new_lines) == 0);
static_assert(static_cast<int>(SaveTextMethod::keep_new_lines) == 1);
static_assert(static_cast<int>(VoicePlayMethod::cut_after_text) == 0);
static_assert(static_cast<int>(VoicePlayMethod::continue_after_text) == 1);
static_assert(static_cast<int>(VoicePlayMethod::cut_on_new_voice) == 2);
static_assert(static_cast<int>(TouchFilterRange::accept_all) == 0);
static_assert(static_cast<int>(TouchFilterRange::accept_topmost_only) == 1);
static_assert(static_cast<int>(ImageQuality::as_is) == 0);
static_assert(static_cast<int>(ImageQuality::smooth) == 1);
static_assert(static_cast<int>(TextAutoWaitMethod::disabled) == 0);
static_assert(static_cast<int>(TextAutoWaitMethod::on_text_wait) == 1);
static_assert(static_cast<int>(TextAutoWaitMethod::on_text_newline) == 2);
// The stored widths are part of the save format too.
static_assert(sizeof(TextReadMethod) == 1 && sizeof(RollbackPointAutoAdd) == 1 && sizeof(SaveTextMethod) == 1);
static_assert(sizeof(VoicePlayMethod) == 1 && sizeof(ImageQuality) == 1 && sizeof(TextAutoWaitMethod) == 1);
// Four bytes wide, unlike the six enums above, so it cannot share their check.
static_assert(sizeof(TouchFilterRange) == 4);

// The switch has no default, so a compiler with that warning on can point out an enumerator added
// without a name. A value outside the enum, such as a bad number cast to it, falls out of the
// switch to the failed check and comes back as "undefined". The overloads below work the same way.
std::wstring to_string(const TextReadMethod& value)
{
    switch (value) {
    case TextReadMethod::normal: return L"normal";
    case TextReadMethod::read_continue: return L"read_continue";
    case TextReadMethod::read_skip: return L"read_skip";
    case TextReadMethod::normal_force: return L"normal_force";
    }
    CHECK(false);
    return L"undefined";
}

std::wstring to_string(const RollbackPointAutoAdd& value)
{
    switch (value) {
    case RollbackPointAutoAdd::none: return L"none";
    case RollbackPointAutoAdd::on_line_end: return L"on_line_end";
    case RollbackPointAutoAdd::on_blank_line: return L"on_blank_line";
    }
    CHECK(false);
    return L"undefined";
}

std::wstring to_string(const SaveTextMethod& value)
{
    switch (value) {
    case SaveTextMethod::remove_new_lines: return L"remove_new_lines";
    case SaveTextMethod::keep_new_lines: return L"keep_new_lines";
    }
    CHECK(false);
    return L"undefined";
}

std::wstring to_string(const VoicePlayMethod& value)
{
    switch (value) {
    case VoicePlayMethod::cut_after_text: return L"cut_after_text";
    case VoicePlayMethod::continue_after_text: return L"continue_after_text";
    case VoicePlayMethod::cut_on_new_voice: return L"cut_on_new_voice";
    }
    CHECK(false);
    return L"undefined";
}

std::wstring to_string(const TouchFilterRange& value)
{
    switch (value) {
    case TouchFilterRange::accept_all: return L"accept_all";
    case TouchFilterRange::accept_topmost_only: return L"accept_topmost_only";
    }
    CHECK(false);
    return L"undefined";
}

std::wstring to_string(const ImageQuality& value)
{
    switch (value) {
    case ImageQuality::as_is: return L"as_is";
    case ImageQuality::smooth: return L"smooth";
    }
    CHECK(false);
    return L"undefined";
}

std::wstring to_string(const TextAutoWaitMethod& value)
{
    switch (value) {
    case TextAutoWaitMethod::disabled: return L"disabled";
    case TextAutoWaitMethod::on_text_wait: return L"on_text_wait";
    case TextAutoWaitMethod::on_text_newline: return L"on_text_newline";
    }
    CHECK(false);
    return L"undefined";
}

// Both layers start with parser id -1, meaning that no parser started them. Only the root screen
// sets the flag that lets a return to the main script pass over it.
SysVars::SysVars()
{
    // Every other member already holds its default from its declaration.
    screen = std::make_shared<Screenspace>(NType::screen, L"vn_screen", Screenspace::Properties{-1, true});
    // The main layer is part of the default, not an entry at some line. Trimming removes entries
    // only, so going back before every recorded change still leaves a stack with this layer on it.
    screenSpaceStack.reset(ScreenspaceStack{
        std::make_shared<Screenspace>(NType::screenspace, L"vn_screenspace_main", Screenspace::Properties{-1, false})});

    // The settings loader replaces these the same way later.
    textDrawMethod.reset(0);
    textAutoWaitMethod.reset(TextAutoWaitMethod::on_text_newline);
    resourceTransitionDuration_ms.reset(300);
    tweenMethodDefault.reset(TweenMethod::OutBack);
    tweenMethodDefaultColour.reset(TweenMethod::OutQuad);
    tweenMethodDefaultCamera.reset(TweenMethod::OutQuad);
    rollbackPointAutoAddMethod.reset(RollbackPointAutoAdd::none);
    rollbackPointsMax.reset(0);
}

// The last element is the top of the stack. Reading it trims first, so after a move back the
// answer can be an earlier layer. An empty stack fails the check and gives null, which callers
// have to handle.
std::shared_ptr<Screenspace> SysVars::current_screenspace()
{
    const ScreenspaceStack& val = screenSpaceStack.getCurVal();
    CHECK(!val.empty());
    return val.empty() ? nullptr : val.back();
}

// Works without an instance: before the core variables exist it returns an empty name, which
// ScreenspaceType takes as "no current layer" and answers with its default value.
std::wstring SysVars::GetCurrentScreenspaceName()
{
    if (!CoreHelper::SysVars_Exists())
        return {};
    const std::shared_ptr<Screenspace> current = CoreHelper::SysVars().current_screenspace();
    return current ? current->getName() : std::wstring();
}

namespace {

// Null slots are skipped and layers sharing a name count once, so the set can be smaller than the
// stack.
std::unordered_set<std::wstring> NamesOf(const SysVars::ScreenspaceStack& stack)
{
    std::unordered_set<std::wstring> names;
    for (const auto& screenspace : stack)
        if (screenspace)
            names.insert(screenspace->getName());
    return names;
}

// Drops, in place, the entries of screen spaces no longer on the stack; an empty set prunes nothing.
template <typename Map>
void KeepOnlyScreenspaces(Map& map, const std::unordered_set<std::wstring>& names)
{
    // The name set is also empty while the core variables do not exist. Without this return, that
    // case would wipe the whole map.
    if (names.empty())
        return;
    std::erase_if(map, [&names](const auto& entry) { return names.count(entry.first) == 0; });
}

}  // namespace

std::unordered_set<std::wstring> SysVars::GetCurrentScreenspaceNameSet()
{
    if (!CoreHelper::SysVars_Exists())
        return {};
    return NamesOf(CoreHelper::SysVars().screenSpaceStack.getCurVal());
}

// Lets the ScreenspaceType template ask for the name without its header having to know this class.
std::wstring CurrentScreenspaceNameForValue() { return SysVars::GetCurrentScreenspaceName(); }

void SysVars::Update(double delta_ms)
{
    title_suffix.trim();
    sysMsgboxScript.trim();
    errorOnNoCommandMatch.trim();
    errorOnSameLayerObjects.trim();
    mouseCursorAutoHide_ms.trim();
    render_fps_script_defined.trim();
    update_fps_max_mode.trim();
    releaseUnusedMemoryAutoBound.trim();
    windowClearColour.trim();
    clear.trim();
    allow_render.trim();
    use_depth_test.trim();
    object_sort_by_camera_z.trim();
    object_sort_on_camera_to_front.trim();
    light_mode.trim();
    render_filter_from_obj.trim();
    shader_auto_applied.trim();
    autoApplyMask.trim();
    collision_filter_from_obj.trim();
    run_physics.trim();
    physics_entry_allowance.trim();
    default_walk_speed_ms_per_unit.trim();

    // The root screen is held apart from the stack, so the loop below would not reach it.
    if (screen)
        screen->UpdateObj(delta_ms);

    screenSpaceStack.trim();
    // A copy: an update may change the stack, and every screen space it held gets its step.
    const ScreenspaceStack stack = screenSpaceStack.getCurVal();
    // The copy holds shared pointers, so a layer taken off the stack during the loop stays alive
    // until its step is done.
    for (const auto& screenspace : stack)
        if (screenspace)
            screenspace->UpdateObj(delta_ms);

    prevent_scripts_under_unique_id.trim();
    scripts_to_prevent_load.trim();
    keyTriggers.trim();
    // In place: pruning is bookkeeping, not a change a line should record.
    const std::unordered_set<std::wstring> currentNames = GetCurrentScreenspaceNameSet();
    // The names were read after the layers' step, so a layer closed during that step loses its key
    // triggers in this same call. Using getCurValMod here could copy the whole table into a new
    // entry and notify the owner.
    KeepOnlyScreenspaces(keyTriggers.getCurValInPlace().map(), currentNames);

    input_locked.trim();
    // An entry left behind would apply again to a later layer opened under the same name.
    KeepOnlyScreenspaces(input_locked.getCurValInPlace().map(), currentNames);

    keyTriggersActive.trim();

    btn_wait_group_prefixes.trim();
    const auto isEmptyGroup = [](const auto& entry) { return entry.second.names.empty(); };
    // Tested on the read-only value first, because getCurValMod adds an entry and notifies when
    // the line has none. Calling it unconditionally would do that even with no empty group to
    // remove.
    if (std::ranges::any_of(btn_wait_group_prefixes.getCurVal(), isEmptyGroup))
        std::erase_if(btn_wait_group_prefixes.getCurValMod(), isEmptyGroup);

    touchFilterRange.trim();
    const std::unordered_set<std::wstring> ownNames = NamesOf(screenSpaceStack.getCurVal());
    const TouchFilterRangeStates& ranges = touchFilterRange.getCurVal();
    // The sizes serve as a quick test before any names are compared. With three ranges and two
    // layers on the stack, 3 differs from 2, and the rebuild keeps the ranges whose layer is still
    // there.
    if (ranges.size() != ownNames.size()) {
        TouchFilterRangeStates kept;
        for (const auto& [name, range] : ranges)
            if (ownNames.count(name) != 0)
                kept.emplace(name, range);
        // Recorded, unlike the pruning above: outside play mode the line gets an entry of its own,
        // so going back to an earlier line finds the ranges that line had.
        touchFilterRange.getCurValMod() = std::move(kept);
    }

    sysVoicePlayConfig.trim();
    voiceAutoRes.trim();
    bgmAutoContinue.trim();
    logAmplitude.trim();
    resourceTransitionDuration_ms.trim();
    tweenMethodDefault.trim();
    tweenMethodDefaultColour.trim();
    imageDefaultQuality.trim();
    customTextures.trim();
    animationRes.trim();
    macros.trim();
    commandMacros.trim();
    stringMacros.trim();
    backlog_showing.trim();
    backlog_current_speaker.trim();
    backlog_new_page_prefix.trim();
    backlog_button_offset_voice.trim();
    backlog_button_offset_jump.trim();
    backlog_overwrite_playing_voices.trim();
    backlog_jump_active.trim();
    curBacklogUseTextboxName.trim();
    curUseTextboxName.trim();
    textDrawMethod.trim();
    textOverflowAutoWait.trim();
    textAutoWaitMethod.trim();
    textAutoNewline.trim();
    restoreReadOnContinue.trim();
    events.trim();
    save_text_method.trim();
    noSaveRange.trim();
    noSaveScreenshotRange.trim();
    rollbackPointAutoAddMethod.trim();
    rollbackPointsMax.trim();
    user_vars.trim();

    // Scripts read these as variables; written in place so they never enter the history.
    auto& vars = user_vars.getCurValInPlace().el;
    // Each call overwrites the variable, so anything else stored under one of these names lasts
    // until the next Update at most. Numbers are stored as floats: read_skip is published as 2.0.
    const auto publish = [&vars](const wchar_t* name, int number) {
        vars.insert_or_assign(name, VNVar(static_cast<float>(number), VNVarRange::SYSTEM_NON_MODIFIABLE));
    };
    publish(L"vn_sysTextSkipMethod", sysTextSkipMethod);
    publish(L"vn_sysTextReadMethod", static_cast<int>(sysTextReadMethod));
    publish(L"vn_sysVoicePlayType", static_cast<int>(sysVoicePlayConfig.getCurVal().method));
}

std::wstring SysVars::curUseTextareaName() { return curUseTextboxName.getCurVal(); }

// Gives the text box or text object named by curUseTextboxName, not a layer from the stack.
std::shared_ptr<NObj> SysVars::GetCurrentScreenspaceObj()
{
    return CObjHelper::getObjWithName_andOfType(curUseTextboxName.getCurVal(), {NType::textbox, NType::text}, true)
        .foundEntity;
}

// A linear search for an exact key, null when there is none. The pointer leads into the container
// itself, so look it up again after a set instead of keeping it.
const SysVars::MacroRes::Res* SysVars::MacroRes::find(const std::wstring& key) const
{
    const auto it = std::find_if(el.begin(), el.end(), [&](const auto& entry) { return entry.first == key; });
    return it == el.end() ? nullptr : &it->second;
}

// Replacing keeps the entry's place and a new key goes to the end, so keys stay unique and in
// order of first use. With a and b stored, setting a leaves a, b, and setting c then gives a, b,
// c.
void SysVars::MacroRes::set(const std::wstring& key, Res res)
{
    for (auto& entry : el) {
        if (entry.first == key) {
            entry.second = std::move(res);
            return;
        }
    }
    el.emplace_back(key, std::move(res));
}

}  // namespace zav
