// The settings loader: the settings file's "Settings" and "GameSettings" into the core variables,
// the defaults of the system variables and the player's saved system variables.
#include <charconv>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <SDL.h>
#include <fmt/format.h>
#include <fmt/xchar.h>
#include <pugixml.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/PictureBudget.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

using NHelperXML::getAttribute;

// The attribute, appended when missing; a missing attribute or one without a value gives nothing.
std::pair<pugi::xml_attribute, bool> keyWithValue(pugi::xml_node node, const wchar_t* key)
{
    const pugi::xml_attribute attribute = getAttribute(node, key).first;
    return {attribute, attribute.value()[0] != '\0'};
}

bool readBool(pugi::xml_node node, const wchar_t* key, bool fallback)
{
    auto [attribute, given] = keyWithValue(node, key);
    const bool value = given ? NHelperXML::attributeBool(node, key) : fallback;
    attribute.set_value(value);
    return value;
}

int readInt(pugi::xml_node node, const wchar_t* key, int fallback)
{
    auto [attribute, given] = keyWithValue(node, key);
    const int value = given ? NHelperXML::attributeInt(node, key) : fallback;
    attribute.set_value(value);
    return value;
}

// Read as a token; written back as "a" and the method's number.
TweenMethod readTweenMethod(pugi::xml_node node, const wchar_t* key, TweenMethod fallback)
{
    auto [attribute, given] = keyWithValue(node, key);
    const std::wstring token = given ? NHelperXML::attributeValue(attribute) : to_string(fallback);
    const TweenMethod value = CTweenHelper::getTweenMethodFromToken(token).method;
    attribute.set_value(NHelper::ws2s(to_string(value)).c_str());
    return value;
}

// A new default; with full, the history goes, so the default becomes the current value.
template <typename T>
void applyDefault(LineTrackVar<T>& member, T value, bool full)
{
    member.reset(std::move(value), full);
}

std::wstring SettingsFileName() { return NHelperXML::getConfigFile_filepath().GetFilepathFromTop(); }

// Stores the player's saved variable of that name from its "vnvar" child, else from makeDefault.
void load_system_var(pugi::xml_node gameSettings, SysVars::UserVars& vars, const std::wstring& name,
                     const std::function<void()>& makeDefault)
{
    for (const pugi::xml_node& child : gameSettings.children()) {
        if (NHelperXML::name(child) != L"vnvar" || NHelperXML::attributeText(child, L"name") != name)
            continue;
        VNVar& stored =
            vars.el.insert_or_assign(name, VNVar::CreateFromData(child, SettingsFileName())).first->second;
        if (stored.value && stored.value->type != Calc::TokenType::undefined)
            return;
        break;
    }
    makeDefault();
}

struct PlayerVar {
    const wchar_t* name;
    bool isBool;
    float number;
    bool flag;
};

// In loading order.
constexpr PlayerVar kPlayerVars[] = {
    {L"vn_sysMasterVolume", false, 100.0f, false},  {L"vn_sysBgmVolume", false, 100.0f, false},
    {L"vn_sysSfxVolume", false, 100.0f, false},     {L"vn_sysVoiceVolume", false, 100.0f, false},
    {L"vn_sysMasterVolumeOn", true, 0.0f, true},    {L"vn_sysBgmVolumeOn", true, 0.0f, true},
    {L"vn_sysSfxVolumeOn", true, 0.0f, true},       {L"vn_sysVoiceVolumeOn", true, 0.0f, true},
    {L"vn_sysTextSpeed", false, 30.0f, false},      {L"vn_sysAutoSpeed", false, 50.0f, false},
    {L"vn_sysAutoWait", false, 4500.0f, false},
};

// The whole text is one number, as the engine writes them (white space around it aside).
bool ReadsAsNumber(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    double number = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool hasKind(const SysVars::UserVars& vars, const PlayerVar& var, pugi::xml_node gameSettings)
{
    const auto found = vars.el.find(var.name);
    if (found == vars.el.end() || !found->second.value)
        return false;
    if (var.isBool)
        return found->second.value->IsBool();
    if (!found->second.value->IsNumber())
        return false;
    // A number that does not read would become 0 and be written back as such: it is of the wrong kind.
    const std::string name = NHelper::ws2s(var.name);
    const pugi::xml_node stored = gameSettings.find_child_by_attribute("vnvar", "name", name.c_str());
    return !stored || ReadsAsNumber(stored.child("value").attribute("number").value());
}

// Every variable's kind is checked, not only the first of each group: a text in "vn_sysAutoWait"
// would otherwise fail the auto mode's read in every step.
void load_system_vars_from_settings(pugi::xml_node gameSettings, SysVars::UserVars& vars, bool reset)
{
    for (;;) {
        if (reset)
            while (pugi::xml_node child = gameSettings.first_child())
                gameSettings.remove_child(child);

        bool kindsRight = true;
        for (const PlayerVar& var : kPlayerVars) {
            load_system_var(gameSettings, vars, var.name, [&vars, &var] {
                vars.el.insert_or_assign(var.name, var.isBool ? VNVar(var.flag, VNVarRange::SYSTEM)
                                                              : VNVar(var.number, VNVarRange::SYSTEM));
            });
            kindsRight = kindsRight && hasKind(vars, var, gameSettings);
        }
        // With the children gone every variable is its default, so a second pass always passes.
        if (kindsRight || reset)
            return;
        CLogMgr::Log(CLogMgr::error, std::wstring(L"vnvars in settings.xml have incorrect types. likely due to "
                                                  L"update. resetting to default values"));
        reset = true;
    }
}

// The start-up keys of "Settings", in their order.
void loadStartupSettings(pugi::xml_node settings)
{
    CoreVariables& core = CoreHelper::CoreVars();

    getAttribute(settings, L"Version").first.set_value(CoreHelper::GetCoreVersion().c_str());

    const std::wstring novelTitle = NHelperXML::attributeText(settings, L"NovelTitle");
    core.novel_title = novelTitle;

    auto [projectFolder, projectGiven] = keyWithValue(settings, L"sysProjectFolder");
    if (!projectGiven) {
        getAttribute(settings, L"NovelTitle");
        // The name the write folder was chosen by: the title made one folder name.
        projectFolder.set_value(NHelper::ws2s(PlainFolderNameFrom(novelTitle)).c_str());
    }
    core.project_folder = NHelperXML::attributeValue(projectFolder);

    // A test build always shows its frame rates, memory and script in the title.
    const bool test = CoreHelper::IsCoreVersionTest();
    core.display_fps = readBool(settings, L"displayFPS", true) || test;
    core.display_ram = readBool(settings, L"displayRAM", true) || test;
    core.display_script = readBool(settings, L"displayScript", false) || test;
    core.display_patch_source = readBool(settings, L"displayPatchSource", true) || test;

    auto [renderFps, renderGiven] = keyWithValue(settings, L"render_fps");
    int fps = renderGiven ? NHelperXML::attributeInt(settings, L"render_fps") : core.render_fps;
    if (CTimeMgr::Exists() && !CTimeMgr::GetInstance().SetRenderFPS(fps))
        fps = CTimeMgr::GetInstance().GetRenderFPS();
    core.render_fps = fps;
    renderFps.set_value(fps);

    core.cap_update_dt_to_fixed_update_dt = readBool(settings, L"cap_update_dt_to_fixed_update_dt", false);
    core.sys_memory_management_type = static_cast<uint8_t>(readInt(settings, L"sysMemoryManagementType", 2));
    core.memory_auto_release_display_error = readBool(settings, L"memory_auto_release_display_error", true);
    core.copy_dialogue_to_clipboard = readBool(settings, L"copy_dialogue_to_clipboard", false);
    // Not a positive number: the default.
    auto [pictureBound, pictureBoundGiven] = keyWithValue(settings, L"TextureMemoryLimitMB");
    const int pictureBoundMiB = pictureBoundGiven ? NHelperXML::attributeInt(settings, L"TextureMemoryLimitMB") : 0;
    PictureBudget::SetBoundMiB(pictureBoundMiB);
    pictureBound.set_value(static_cast<long long>(PictureBudget::BoundMiB()));
    if (readBool(settings, L"createOriginDefaultCenter", false))
        core.origin_default = CoreMath::Vector3f(0.5f, 0.5f, 0.5f);
}

// The keys of "Settings" read on every load: defaults of system variables.
void loadDefaultSettings(pugi::xml_node settings, SysVars& sys, bool full)
{
    applyDefault(sys.textAutoWaitMethod,
                 static_cast<TextAutoWaitMethod>(readInt(settings, L"TextAutoWaitMethodDefault",
                                                         static_cast<int>(sys.textAutoWaitMethod.getDefaultVal()))),
                 full);
    applyDefault(sys.resourceTransitionDuration_ms,
                 static_cast<int32_t>(readInt(settings, L"resourceTransitionDurationDefault",
                                              sys.resourceTransitionDuration_ms.getDefaultVal())),
                 full);
    // Each falls back to the general default, so that one goes first.
    applyDefault(sys.tweenMethodDefault,
                 readTweenMethod(settings, L"tweenMethodDefault", sys.tweenMethodDefault.getDefaultVal()), full);
    applyDefault(sys.tweenMethodDefaultColour,
                 readTweenMethod(settings, L"tweenMethodDefaultColour", sys.tweenMethodDefaultColour.getDefaultVal()),
                 full);
    applyDefault(sys.tweenMethodDefaultCamera,
                 readTweenMethod(settings, L"tweenMethodDefaultCamera", sys.tweenMethodDefaultCamera.getDefaultVal()),
                 full);
    applyDefault(sys.textDrawMethod,
                 static_cast<TextDrawMethod>(
                     readInt(settings, L"textDrawMethodDefault", sys.textDrawMethod.getDefaultVal())),
                 full);
}

// A GameSettings integer; missing or without a value gives the fallback. Never written.
int gameSettingInt(pugi::xml_node gameSettings, const wchar_t* key, int fallback)
{
    const std::wstring text = NHelperXML::attributeText(gameSettings, key);
    return text.empty() ? fallback : NHelperXML::attributeInt(gameSettings, key);
}

}  // namespace

bool CVNLayerMgr::LoadSettings(bool full)
{
    SysVars& sys = CoreHelper::SysVars();
    SysVars::UserVars& vars = sys.user_vars.getCurValMod();

    pugi::xml_document doc;
    if (!NHelperXML::LoadConfigFile(doc))
        return false;
    pugi::xml_node root = NHelperXML::getChildOrAdd(doc, L"BrindleNovel");
    const pugi::xml_node settings = NHelperXML::getChildOrAdd(root, L"Settings");

    if (full)
        loadStartupSettings(settings);
    loadDefaultSettings(settings, sys, full);

    pugi::xml_node gameSettings = NHelperXML::getChildOrAdd(root, L"GameSettings");
    vars.el.insert_or_assign(L"vn_system_name",
                             VNVar(NHelper::s2ws(SDL_GetPlatform()), VNVarRange::SYSTEM_NON_MODIFIABLE));

    load_system_vars_from_settings(gameSettings, vars, false);

    vars.el.insert_or_assign(L"vn_sysTextReadVersion", VNVar(0.0f, VNVarRange::SYSTEM));
    vars.el.insert_or_assign(L"vn_sysTextAutoOn", VNVar(false, VNVarRange::SYSTEM));
    vars.el.insert_or_assign(L"vn_sysTextSkipOn", VNVar(false, VNVarRange::SYSTEM));
    vars.el.insert_or_assign(L"vn_sysTextNormalForce", VNVar(false, VNVarRange::SYSTEM));

    sys.sysTextSkipMethod = static_cast<int8_t>(gameSettingInt(gameSettings, L"vn_sysTextSkipMethod", 1));
    SysVars::VoicePlayConfig voice;
    voice.method = static_cast<VoicePlayMethod>(
        static_cast<uint8_t>(gameSettingInt(gameSettings, L"vn_sysVoicePlayType", 1)));
    voice.fadeout_ms = gameSettingInt(gameSettings, L"vn_sysVoicePlayType_extra", 0);
    sys.sysVoicePlayConfig.reset(voice, true);

    if (full) {
        while (pugi::xml_node child = gameSettings.first_child())
            gameSettings.remove_child(child);
        for (const auto& varPair : vars.el) {
            if (varPair.second.range != VNVarRange::SYSTEM)
                continue;
            if (!varPair.second.SaveObjToData(gameSettings, varPair.first.c_str())) {
                ReportFailedCheck("varPair.second.SaveObjToData(gameSettings, varPair.first.c_str())", __FILE__,
                                  __LINE__, __func__, {});
                return false;
            }
        }
        NHelperXML::SaveConfigFile(doc);
    }

    if (CInputMgr::Exists())
        CInputMgr::GetInstance().resetSystemVars();
    sys.Update(0.0);
    return sys.LoadGlobalVars();
}

}  // namespace zav
