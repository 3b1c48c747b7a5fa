// The "SysVars" element of saves, and the global variables of the global-data document.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Code/88.Managers/VarParserMgr/VNVar_save.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

using NHelperXML::appendAttribute;
using NHelperXML::appendChild;
using NHelperXML::attributeText;
using NHelperXML::childNamed;

// "member.field", the attribute of one field of a member.
std::wstring Key(std::wstring_view key, std::wstring_view field)
{
    // For example, key "clear" and field "r" give "clear.r". The Load and Save overloads for
    // compound members both build their names here, which keeps the two sides in step.
    return std::wstring(key) + L"." + std::wstring(field);
}

// Comments and text between the elements are not entries.
template <typename F>
void ForEachElement(const pugi::xml_node& node, F visit)
{
    // A null node has no children in pugixml, so visit is then not called. Callers rely on this
    // when they pass in the result of a section lookup without testing it.
    for (const pugi::xml_node& child : node.children())
        if (child.type() == pugi::node_element)
            visit(child);
}

// Finds the payload of a wrapper element. The auto-applied shader is stored this way, with the
// layer bounds as attributes of the wrapper and the shader's own data as a child element.
pugi::xml_node FirstElement(const pugi::xml_node& node)
{
    for (const pugi::xml_node& child : node.children())
        if (child.type() == pugi::node_element)
            return child;
    // An empty handle, which tests as false.
    return {};
}

// ---- Reading: a missing attribute keeps the fallback, so a partial writer cannot switch off
// rendering or physics by leaving a key out. ----

bool Has(const pugi::xml_node& node, std::wstring_view attribute)
{
    // Tests presence, not content, so an attribute saved as empty text counts as present. On a
    // null node pugixml finds no attribute, so when a whole section is absent each of its fields
    // takes its fallback.
    return static_cast<bool>(node.attribute(NHelper::ws2s(attribute).c_str()));
}

// Saved empty text comes back as empty text and does not turn into the fallback. Only an absent
// attribute selects the fallback.
std::wstring ReadText(const pugi::xml_node& node, std::wstring_view attribute, const std::wstring& fallback)
{
    return Has(node, attribute) ? attributeText(node, attribute) : fallback;
}

// The fallback is chosen here, by presence, because the value alone cannot tell a saved 0 from a
// missing attribute. The bool and float readers below work the same way.
int32_t ReadInt(const pugi::xml_node& node, std::wstring_view attribute, int32_t fallback)
{
    return Has(node, attribute) ? NHelperXML::attributeInt(node, attribute) : fallback;
}

bool ReadBoolAttribute(const pugi::xml_node& node, std::wstring_view attribute, bool fallback)
{
    return Has(node, attribute) ? NHelperXML::attributeBool(node, attribute) : fallback;
}

float ReadFloatAttribute(const pugi::xml_node& node, std::wstring_view attribute, float fallback)
{
    return Has(node, attribute) ? NHelperXML::attributeFloat(node, attribute) : fallback;
}

// The one-byte enumerations keep the low byte of the saved number.
template <typename E>
    requires(std::is_enum_v<E> && sizeof(E) == 1)
E ReadEnum(const pugi::xml_node& node, std::wstring_view attribute, E fallback)
{
    if (!Has(node, attribute))
        return fallback;
    // The narrowing goes through uint8_t, so numbers from 0 to 255 pass unchanged, while 258 would
    // become 2. The result is not compared with the named enumerators.
    return static_cast<E>(static_cast<uint8_t>(NHelperXML::attributeInt(node, attribute)));
}

// The Load overloads are picked by the member's type, and each takes the member's own default as
// its fallback. A new setting thus needs one Load line in CreateFromData and one Save line in
// SaveToData, with the same attribute name in both.
void Load(const pugi::xml_node& node, std::wstring_view attribute, LineTrackVar<std::wstring>& member)
{
    member.setCurVal(ReadText(node, attribute, member.getDefaultVal()));
}

void Load(const pugi::xml_node& node, std::wstring_view attribute, LineTrackVar<int32_t>& member)
{
    member.setCurVal(ReadInt(node, attribute, member.getDefaultVal()));
}

void Load(const pugi::xml_node& node, std::wstring_view attribute, LineTrackVar<bool>& member)
{
    member.setCurVal(ReadBoolAttribute(node, attribute, member.getDefaultVal()));
}

void Load(const pugi::xml_node& node, std::wstring_view attribute, LineTrackVar<float>& member)
{
    member.setCurVal(ReadFloatAttribute(node, attribute, member.getDefaultVal()));
}

// Serves each one-byte enumeration, TweenMethod included. An enumeration of another size does not
// match the constraint and fails to compile here, which stops the low-byte read from cutting its
// values.
template <typename E>
    requires(std::is_enum_v<E> && sizeof(E) == 1)
void Load(const pugi::xml_node& node, std::wstring_view attribute, LineTrackVar<E>& member)
{
    member.setCurVal(ReadEnum(node, attribute, member.getDefaultVal()));
}

// Components as floats: a fraction written by the writer comes back unchanged.
void Load(const pugi::xml_node& node, std::wstring_view key, LineTrackVar<CoreMath::Colour>& member)
{
    // The components fall back one by one. If a save holds only "clear.r" with 40, the default of
    // 0, 0, 0, 255 becomes 40, 0, 0, 255.
    CoreMath::Colour colour = member.getDefaultVal();
    colour.r = ReadFloatAttribute(node, Key(key, L"r"), colour.r);
    colour.g = ReadFloatAttribute(node, Key(key, L"g"), colour.g);
    colour.b = ReadFloatAttribute(node, Key(key, L"b"), colour.b);
    colour.a = ReadFloatAttribute(node, Key(key, L"a"), colour.a);
    member.setCurVal(colour);
}

void Load(const pugi::xml_node& node, std::wstring_view key, LineTrackVar<CoreMath::Vector2<int>>& member)
{
    // Starts from the default so that a missing x or y keeps its own default and does not disturb
    // the other component.
    CoreMath::Vector2<int> vector = member.getDefaultVal();
    vector.x() = ReadInt(node, Key(key, L"x"), vector.x());
    vector.y() = ReadInt(node, Key(key, L"y"), vector.y());
    member.setCurVal(vector);
}

void Load(const pugi::xml_node& node, std::wstring_view key, LineTrackVar<SysVars::DistanceFilterObj>& member)
{
    // Works on a copy of the default and stores it once at the end, so the member never holds a
    // filter with only some of its fields read.
    SysVars::DistanceFilterObj filter = member.getDefaultVal();
    filter.name = ReadText(node, Key(key, L"name"), filter.name);
    filter.distance_squared = ReadInt(node, Key(key, L"distance_squared"), filter.distance_squared);
    filter.includes_z = ReadBoolAttribute(node, Key(key, L"includes_z"), filter.includes_z);
    member.setCurVal(filter);
}

// ---- Writing: the current value of each member (after the trim), never its history. ----

void Save(pugi::xml_node node, std::wstring_view attribute, LineTrackVar<std::wstring>& member)
{
    // The node parameter is taken by value in these overloads. A pugixml node is a light handle,
    // so the attribute still lands in the caller's element.
    appendAttribute(node, attribute, std::wstring_view(member.getCurVal()));
}

void Save(pugi::xml_node node, std::wstring_view attribute, LineTrackVar<int32_t>& member)
{
    appendAttribute(node, attribute, static_cast<int>(member.getCurVal()));
}

void Save(pugi::xml_node node, std::wstring_view attribute, LineTrackVar<bool>& member)
{
    appendAttribute(node, attribute, member.getCurVal());
}

void Save(pugi::xml_node node, std::wstring_view attribute, LineTrackVar<float>& member)
{
    appendAttribute(node, attribute, member.getCurVal());
}

// Counterpart of the enumeration Load: the value goes out as its plain number, so renaming an
// enumerator leaves old saves readable, while renumbering one changes their meaning.
template <typename E>
    requires(std::is_enum_v<E> && sizeof(E) == 1)
void Save(pugi::xml_node node, std::wstring_view attribute, LineTrackVar<E>& member)
{
    appendAttribute(node, attribute, static_cast<int>(member.getCurVal()));
}

// Writes four attributes on the same element, named like "clear.r" to "clear.a", which is the form
// that the Colour overload of Load expects.
void Save(pugi::xml_node node, std::wstring_view key, LineTrackVar<CoreMath::Colour>& member)
{
    const CoreMath::Colour& colour = member.getCurVal();
    appendAttribute(node, Key(key, L"r"), colour.r);
    appendAttribute(node, Key(key, L"g"), colour.g);
    appendAttribute(node, Key(key, L"b"), colour.b);
    appendAttribute(node, Key(key, L"a"), colour.a);
}

void Save(pugi::xml_node node, std::wstring_view key, LineTrackVar<CoreMath::Vector2<int>>& member)
{
    const CoreMath::Vector2<int>& vector = member.getCurVal();
    appendAttribute(node, Key(key, L"x"), vector.x());
    appendAttribute(node, Key(key, L"y"), vector.y());
}

// Produces "name", "distance_squared" and "includes_z" under the member's key. The distance is
// stored as the member holds it, already squared.
void Save(pugi::xml_node node, std::wstring_view key, LineTrackVar<SysVars::DistanceFilterObj>& member)
{
    const SysVars::DistanceFilterObj& filter = member.getCurVal();
    appendAttribute(node, Key(key, L"name"), std::wstring_view(filter.name));
    appendAttribute(node, Key(key, L"distance_squared"), static_cast<int>(filter.distance_squared));
    appendAttribute(node, Key(key, L"includes_z"), filter.includes_z);
}

// Writes one "info" element per macro, going through the vector from front to back. Because macros
// apply in that order, the order of the elements is part of the saved data and must not be sorted.
void SaveMacros(pugi::xml_node parent, std::wstring_view section, std::wstring_view keyName,
                LineTrackVar<SysVars::MacroRes>& member)
{
    // The section is created before the loop, so a table without macros still leaves an empty
    // element.
    pugi::xml_node node = appendChild(parent, section);
    for (const auto& [key, res] : member.getCurVal().el) {
        pugi::xml_node info = appendChild(node, L"info");
        appendAttribute(info, keyName, std::wstring_view(key));
        appendAttribute(info, L"result", std::wstring_view(res.result));
        appendAttribute(info, L"created_at", std::wstring_view(res.created_at));
    }
}

// Feeds the elements to MacroRes::set in document order. As a new key goes last, this rebuilds the
// order in which the macros were defined. The keyName must be the one SaveMacros was given for the
// same section.
void LoadMacros(const pugi::xml_node& parent, std::wstring_view section, std::wstring_view keyName,
                LineTrackVar<SysVars::MacroRes>& member)
{
    SysVars::MacroRes& macros = member.getCurValMod();
    ForEachElement(childNamed(parent, section), [&](const pugi::xml_node& info) {
        macros.set(attributeText(info, keyName),
                   {attributeText(info, L"result"), attributeText(info, L"created_at")});
    });
}

// The reader's filter for script variables. It is applied to the range number in the save and
// again to the variable built from it. It accepts TEMP_GLOBAL whatever the engine state, since
// whether such variables are present was decided when the save was written.
bool IsSaveRange(VNVarRange range) { return range == VNVarRange::DATA || range == VNVarRange::TEMP_GLOBAL; }

}  // namespace

// Appends one "SysVars" element to parent, divided into sections that CreateFromData looks up by
// name. It returns false as soon as a script variable cannot be written, and what was appended
// until then stays in parent, so a caller must not treat that document as a complete save. Some
// members, such as vsync, textDrawMethod and backlog_showing, are not written and have their
// defaults after a load.
bool SysVars::SaveToData(pugi::xml_node& parent)
{
    pugi::xml_node sysVarsNode = appendChild(parent, L"SysVars");
    pugi::xml_node settings = appendChild(sysVarsNode, L"Settings");

    // Written field by field because no Save overload takes this struct. The reader likewise
    // rebuilds both fields by hand.
    const VoicePlayConfig& voice = sysVoicePlayConfig.getCurVal();
    appendAttribute(settings, L"sysVoicePlayConfig.method", static_cast<int>(voice.method));
    appendAttribute(settings, L"sysVoicePlayConfig.fadeout_ms", static_cast<int>(voice.fadeout_ms));
    Save(settings, L"title_suffix", title_suffix);
    // The path is stored as text, and the reader constructs an NFilepath from it again.
    appendAttribute(settings, L"sysMsgboxScript", std::wstring_view(sysMsgboxScript.getCurVal().GetFilepathFromTop()));
    Save(settings, L"errorOnNoCommandMatch", errorOnNoCommandMatch);
    Save(settings, L"errorOnSameLayerObjects", errorOnSameLayerObjects);
    Save(settings, L"mouseCursorAutoHide_ms", mouseCursorAutoHide_ms);
    Save(settings, L"render_fps_script_defined", render_fps_script_defined);
    Save(settings, L"allow_render", allow_render);
    Save(settings, L"use_depth_test", use_depth_test);
    Save(settings, L"object_sort_by_camera_z", object_sort_by_camera_z);
    Save(settings, L"object_sort_on_camera_to_front", object_sort_on_camera_to_front);
    Save(settings, L"light_mode", light_mode);
    Save(settings, L"render_filter_from_obj", render_filter_from_obj);
    Save(settings, L"collision_filter_from_obj", collision_filter_from_obj);
    Save(settings, L"run_physics", run_physics);
    Save(settings, L"physics_entry_allowance", physics_entry_allowance);

    // The "screen" wrapper is written even without a root screen. The reader then finds no "obj"
    // inside it, logs an error and keeps its fresh screen.
    pugi::xml_node screenNode = appendChild(settings, L"screen");
    if (screen)
        screen->SaveObjToData(appendChild(screenNode, L"obj"));
    // Goes from the bottom of the stack to the top. The reader appends in document order, so the
    // last element becomes the current screen space again.
    pugi::xml_node stackNode = appendChild(settings, L"screenSpaceStack");
    for (const std::shared_ptr<Screenspace>& space : screenSpaceStack.getCurVal())
        if (space)
            space->SaveObjToData(appendChild(stackNode, L"obj"));

    Save(settings, L"prevent_scripts_under_unique_id", prevent_scripts_under_unique_id);
    Save(settings, L"save_text_method", save_text_method);
    Save(settings, L"windowClearColour", windowClearColour);
    Save(settings, L"clear", clear);
    Save(settings, L"resourceTransitionDuration_ms", resourceTransitionDuration_ms);
    Save(settings, L"tweenMethodDefault", tweenMethodDefault);
    Save(settings, L"tweenMethodDefaultColour", tweenMethodDefaultColour);
    Save(settings, L"tweenMethodDefaultCamera", tweenMethodDefaultCamera);
    Save(settings, L"imageDefaultQuality", imageDefaultQuality);
    Save(settings, L"bgmAutoContinue", bgmAutoContinue);
    Save(settings, L"logAmplitude", logAmplitude);
    Save(settings, L"default_walk_speed_ms_per_unit", default_walk_speed_ms_per_unit);

    // One "info" element per screen space that has a range of its own. The range is stored as a
    // number, which the reader checks before it accepts it.
    pugi::xml_node touchNode = appendChild(settings, L"touchFilterRange");
    for (const auto& [space, range] : touchFilterRange.getCurVal()) {
        pugi::xml_node info = appendChild(touchNode, L"info");
        appendAttribute(info, L"screenspace", std::wstring_view(space));
        appendAttribute(info, L"range", static_cast<int>(range));
    }
    pugi::xml_node groupsNode = appendChild(settings, L"btn_wait_group_prefixes");
    for (const auto& [prefix, group] : btn_wait_group_prefixes.getCurVal()) {
        pugi::xml_node groupNode = appendChild(groupsNode, L"btn_wait_group_prefix");
        appendAttribute(groupNode, L"prefix", std::wstring_view(prefix));
        appendAttribute(groupNode, L"one_clicked", group.one_clicked);
        // Created even for a group without names, because the reader rejects the whole record if a
        // group lacks its "names" element.
        pugi::xml_node namesNode = appendChild(groupNode, L"names");
        // Names come out of an unordered set, so their order can differ between two saves of the
        // same state. Empty ones are dropped here and again on reading.
        for (const std::wstring& name : group.names)
            if (!name.empty())
                appendAttribute(appendChild(namesNode, L"name"), L"name", std::wstring_view(name));
    }

    Save(settings, L"noSaveRange", noSaveRange);
    Save(settings, L"noSaveScreenshotRange", noSaveScreenshotRange);
    Save(settings, L"rollbackPointAutoAddMethod", rollbackPointAutoAddMethod);
    Save(settings, L"rollbackPointsMax", rollbackPointsMax);

    pugi::xml_node scriptsNode = appendChild(settings, L"scripts_to_prevent_load");
    for (const std::wstring& script : scripts_to_prevent_load.getCurVal())
        appendAttribute(appendChild(scriptsNode, L"name"), L"name", std::wstring_view(script));
    // The section exists only while a shader is set. Without one the layer bounds are left out
    // too, and a loaded record has the default of -1 for both.
    const AutoShader& autoShader = shader_auto_applied.getCurVal();
    if (autoShader.shader) {
        pugi::xml_node shaderNode = appendChild(settings, L"shader_auto_applied");
        appendAttribute(shaderNode, L"shader_auto_applied.layer_min", static_cast<int>(autoShader.layer_min));
        appendAttribute(shaderNode, L"shader_auto_applied.layer_max", static_cast<int>(autoShader.layer_max));
        // The shader adds its data under the same node that carries the bounds. The reader hands
        // the first child element to NShader::CreateFromData, so no other element may be put in
        // front of it.
        autoShader.shader->SaveObjToData(shaderNode);
    }

    Save(settings, L"backlog_current_speaker", backlog_current_speaker);
    Save(settings, L"backlog_new_page_prefix", backlog_new_page_prefix);
    Save(settings, L"backlog_button_offset_voice", backlog_button_offset_voice);
    Save(settings, L"backlog_button_offset_jump", backlog_button_offset_jump);
    Save(settings, L"backlog_overwrite_playing_voices", backlog_overwrite_playing_voices);
    Save(settings, L"backlog_jump_active", backlog_jump_active);
    const AutoApplyMask& mask = autoApplyMask.getCurVal();
    appendAttribute(settings, L"autoApplyMask.use", mask.use);
    appendAttribute(settings, L"autoApplyMask.mask_name", std::wstring_view(mask.mask_name));
    appendAttribute(settings, L"autoApplyMask.mask_inverse", mask.mask_inverse);
    // Formatted as decimal text to keep the full 64-bit range. The int cast used for the other
    // numbers would cut a bound of 3000000000 bytes.
    settings.append_attribute("releaseUnusedMemoryAutoBound")
        .set_value(fmt::format("{}", releaseUnusedMemoryAutoBound.getCurVal()).c_str());

    pugi::xml_node entity = appendChild(sysVarsNode, L"EntityRelated");
    Save(entity, L"curBacklogUseTextboxName", curBacklogUseTextboxName);
    // The attribute name differs from the member name, here and for textAutoWaitMethod below,
    // which is stored as "textAutoWait". CreateFromData uses the same spellings, so changing one
    // side alone would make the reader fall back to the default.
    Save(entity, L"curUseTextareaName", curUseTextboxName);
    Save(entity, L"textOverflowAutoWait", textOverflowAutoWait);
    Save(entity, L"textAutoWait", textAutoWaitMethod);
    Save(entity, L"textAutoNewline", textAutoNewline);
    Save(entity, L"restoreReadOnContinue", restoreReadOnContinue);

    pugi::xml_node animations = appendChild(sysVarsNode, L"Animations");
    for (const auto& [name, anim] : animationRes.getCurVal().el) {
        pugi::xml_node node = appendChild(animations, L"animRes");
        appendAttribute(node, L"name", std::wstring_view(name));
        appendAttribute(node, L"type", static_cast<int>(anim.type));
        // The token list becomes one attribute, joined with spaces. The reader splits it with
        // ParseHandler::Line2ZavTokens, so the two functions have to agree on how tokens are
        // separated.
        appendAttribute(node, L"tokens", std::wstring_view(NHelper::joinWithSpaces(anim.tokens)));
        appendAttribute(node, L"texture_filepaths", std::wstring_view(NHelper::joinWithSpaces(anim.texture_filepaths)));
        appendAttribute(node, L"cache_type", static_cast<int>(anim.cache_type));
    }
    pugi::xml_node textures = appendChild(sysVarsNode, L"CustomTextures");
    for (const auto& [name, tokens] : customTextures.getCurVal()) {
        pugi::xml_node node = appendChild(textures, L"texture");
        appendAttribute(node, L"name", std::wstring_view(name));
        appendAttribute(node, L"tokens", std::wstring_view(NHelper::joinWithSpaces(tokens)));
    }
    pugi::xml_node voices = appendChild(sysVarsNode, L"voiceAutoRes");
    // next_number is saved along with the format, so after a load the numbering goes on from where
    // it stood and does not start again at 0.
    for (const auto& [name, info] : voiceAutoRes.getCurVal().el) {
        pugi::xml_node node = appendChild(voices, L"info");
        appendAttribute(node, L"name", std::wstring_view(name));
        appendAttribute(node, L"format", std::wstring_view(info.format));
        appendAttribute(node, L"next_number", static_cast<int>(info.next_number));
        appendAttribute(node, L"volume_var", std::wstring_view(info.volume_var));
        appendAttribute(node, L"volume_on_var", std::wstring_view(info.volume_on_var));
    }
    // The three tables share one layout but not one key attribute: command macros use
    // "registered_command" and the other two use "regex".
    SaveMacros(sysVarsNode, L"Macros", L"regex", macros);
    SaveMacros(sysVarsNode, L"CommandMacros", L"registered_command", commandMacros);
    SaveMacros(sysVarsNode, L"StringMacros", L"regex", stringMacros);

    pugi::xml_node input = appendChild(sysVarsNode, L"InputTriggers");
    pugi::xml_node triggers = appendChild(input, L"KeyTriggers");
    // Flattens three nested maps into one element per binding. A key bound for two states in one
    // screen space gives two "KeyTrigger" elements that repeat the screen space and the key. A
    // screen space whose table is empty leaves no trace.
    for (const auto& [space, keys] : keyTriggers.getCurVal().map())
        for (const auto& [key, states] : keys)
            for (const auto& [state, record] : states) {
                pugi::xml_node node = appendChild(triggers, L"KeyTrigger");
                appendAttribute(node, L"screenspace", std::wstring_view(space));
                appendAttribute(node, L"key", std::wstring_view(key));
                appendAttribute(node, L"keystate", static_cast<int>(state));
                appendAttribute(node, L"trigger_function", std::wstring_view(record.trigger_function));
                appendAttribute(node, L"created_at", std::wstring_view(record.created_at));
            }
    Save(input, L"keyTriggersActive", keyTriggersActive);
    pugi::xml_node locks = appendChild(input, L"input_locked");
    // An entry that is stored as unlocked is written as well, so the reader restores both values
    // and not just the locks that are on.
    for (const auto& [space, locked] : input_locked.getCurVal().map()) {
        pugi::xml_node node = appendChild(locks, L"info");
        appendAttribute(node, L"name", std::wstring_view(space));
        appendAttribute(node, L"locked", locked);
    }

    // One "Trigger" element per event and trigger kind. An event with commands for kinds 0 and 1
    // therefore appears twice under the same event name.
    pugi::xml_node eventsNode = appendChild(sysVarsNode, L"Events");
    for (const auto& [event, byKind] : events.getCurVal())
        for (const auto& [kind, command] : byKind) {
            pugi::xml_node node = appendChild(eventsNode, L"Trigger");
            appendAttribute(node, L"event", std::wstring_view(event));
            appendAttribute(node, L"trigger_on", static_cast<int>(kind));
            appendAttribute(node, L"cmd", std::wstring_view(command));
        }

    // Has to stay the last section written: the loop below can leave the function early, and any
    // section placed after it would then be absent.
    pugi::xml_node varsNode = appendChild(sysVarsNode, L"Variables");
    // TEMP_GLOBAL variables go only into saves that ask for them; the saver sets this state then.
    const bool withTempGlobal = CoreHelper::CoreVars().engineState == EngineState::saving;
    // Only DATA variables, plus TEMP_GLOBAL ones when asked for, get past the range test.
    // Variables of other ranges are passed over without a message, since being left out is normal
    // for them.
    for (const auto& varPair : user_vars.getCurVal().el) {
        const VNVarRange range = varPair.second.range;
        if (range != VNVarRange::DATA && !(range == VNVarRange::TEMP_GLOBAL && withTempGlobal))
            continue;
        // The map key is passed as the name, because the variable is stored under it and
        // CreateFromData reads it back from the "name" attribute.
        if (!varPair.second.SaveObjToData(varsNode, varPair.first.c_str())) {
            CHECK_FAILED("varPair.second.SaveObjToData(varsNode, varPair.first.c_str())");
            // Gives up at the first variable that cannot be written, so that a save lacking script
            // data is reported as failed.
            return false;
        }
    }
    return true;
}

// Fills a fresh record from the "SysVars" element under parent. Three things make it return an
// empty pointer: no such element, a foreign element among the button wait groups, or a group
// without "names". Elsewhere a missing value keeps its default and an unusable entry is skipped,
// so a caller has to test the pointer but need not expect an exact copy of what was saved.
std::shared_ptr<SysVars> SysVars::CreateFromData(const pugi::xml_node& parent)
{
    // The constructor has already set the defaults, the root screen and the first stack. The steps
    // below only replace what the save provides, and an early return simply drops the record.
    auto record = std::make_shared<SysVars>();
    SysVars& r = *record;

    const pugi::xml_node sysVarsNode = childNamed(parent, L"SysVars");
    CHECK(sysVarsNode);
    if (!sysVarsNode)
        return nullptr;

    // No test is needed here: if "Settings" is absent, the reads below find no attributes and keep
    // the defaults.
    const pugi::xml_node settings = childNamed(sysVarsNode, L"Settings");
    VoicePlayConfig voice = r.sysVoicePlayConfig.getDefaultVal();
    voice.method = ReadEnum(settings, L"sysVoicePlayConfig.method", voice.method);
    voice.fadeout_ms = ReadInt(settings, L"sysVoicePlayConfig.fadeout_ms", voice.fadeout_ms);
    r.sysVoicePlayConfig.setCurVal(voice);
    Load(settings, L"title_suffix", r.title_suffix);
    // Presence is tested by hand because no Load overload takes an NFilepath. An absent attribute
    // keeps the default, an undefined path.
    r.sysMsgboxScript.setCurVal(Has(settings, L"sysMsgboxScript")
                                    ? NFilepath(attributeText(settings, L"sysMsgboxScript"))
                                    : r.sysMsgboxScript.getDefaultVal());
    Load(settings, L"errorOnNoCommandMatch", r.errorOnNoCommandMatch);
    Load(settings, L"errorOnSameLayerObjects", r.errorOnSameLayerObjects);
    Load(settings, L"mouseCursorAutoHide_ms", r.mouseCursorAutoHide_ms);
    Load(settings, L"render_fps_script_defined", r.render_fps_script_defined);
    Load(settings, L"allow_render", r.allow_render);
    Load(settings, L"use_depth_test", r.use_depth_test);
    Load(settings, L"object_sort_by_camera_z", r.object_sort_by_camera_z);
    Load(settings, L"object_sort_on_camera_to_front", r.object_sort_on_camera_to_front);
    Load(settings, L"light_mode", r.light_mode);
    Load(settings, L"render_filter_from_obj", r.render_filter_from_obj);
    Load(settings, L"collision_filter_from_obj", r.collision_filter_from_obj);
    Load(settings, L"run_physics", r.run_physics);
    Load(settings, L"physics_entry_allowance", r.physics_entry_allowance);
    // Read as 64 bits and then narrowed, so the same id is understood in signed or unsigned form:
    // 4294967295 becomes -1, which means that no script is held back.
    r.prevent_scripts_under_unique_id.setCurVal(
        Has(settings, L"prevent_scripts_under_unique_id")
            ? static_cast<int32_t>(NHelperXML::attributeInt64(settings, L"prevent_scripts_under_unique_id"))
            : r.prevent_scripts_under_unique_id.getDefaultVal());
    Load(settings, L"save_text_method", r.save_text_method);
    Load(settings, L"windowClearColour", r.windowClearColour);
    Load(settings, L"clear", r.clear);
    Load(settings, L"resourceTransitionDuration_ms", r.resourceTransitionDuration_ms);
    Load(settings, L"tweenMethodDefault", r.tweenMethodDefault);
    Load(settings, L"tweenMethodDefaultColour", r.tweenMethodDefaultColour);
    Load(settings, L"tweenMethodDefaultCamera", r.tweenMethodDefaultCamera);
    Load(settings, L"imageDefaultQuality", r.imageDefaultQuality);
    Load(settings, L"bgmAutoContinue", r.bgmAutoContinue);
    Load(settings, L"logAmplitude", r.logAmplitude);
    Load(settings, L"default_walk_speed_ms_per_unit", r.default_walk_speed_ms_per_unit);

    // Without a root screen or a current screen space nothing can be drawn: the fresh ones stay.
    const pugi::xml_node screenObj = childNamed(childNamed(settings, L"screen"), L"obj");
    // A missing "obj" and one that cannot be read end in the same branch, which logs the problem
    // and leaves the constructor's root screen in place.
    if (std::shared_ptr<Screenspace> loadedScreen = screenObj ? Screenspace::CreateFromData(screenObj) : nullptr)
        r.screen = std::move(loadedScreen);
    else
        CLogMgr::Log(CLogMgr::error, std::wstring(L"save has no readable root screen space; keeping vn_screen"));

    // Collected in a local stack first, so the default is not lost before at least one screen
    // space has been read.
    ScreenspaceStack stack;
    // Unreadable entries are left out and the others close up in their saved order. If the last
    // entry fails, the one before it becomes the current screen space.
    ForEachElement(childNamed(settings, L"screenSpaceStack"), [&](const pugi::xml_node& obj) {
        if (std::shared_ptr<Screenspace> space = Screenspace::CreateFromData(obj))
            stack.push_back(std::move(space));
    });
    // The back of the stack serves as the current screen space, so an empty stack must not reach
    // the record.
    if (stack.empty()) {
        CLogMgr::Log(CLogMgr::error, std::wstring(L"save has no readable screen space in screenSpaceStack; "
                                                  L"keeping vn_screenspace_main"));
        stack = r.screenSpaceStack.getDefaultVal();
    }
    // Replaces the whole stack. Pushing onto the existing one would leave vn_screenspace_main
    // underneath the loaded screen spaces.
    r.screenSpaceStack.setCurVal(std::move(stack));

    TouchFilterRangeStates& touch = r.touchFilterRange.getCurValMod();
    ForEachElement(childNamed(settings, L"touchFilterRange"), [&](const pugi::xml_node& info) {
        const std::wstring space = attributeText(info, L"screenspace");
        // Kept as a plain int until it has been checked. A saved 2, for instance, is logged and
        // skipped, and that screen space ends up without an entry of its own.
        const int range = NHelperXML::attributeInt(info, L"range");
        if (!IsTouchFilterRange(range)) {
            CLogMgr::Log(CLogMgr::error,
                         fmt::format(L"not loading touch filter range {} of screenspace: '{}'", range, space));
            return;
        }
        // If a screen space is listed twice, the later valid range wins.
        touch[space] = static_cast<TouchFilterRange>(range);
    });

    ButtonWaitGroupStates& groups = r.btn_wait_group_prefixes.getCurValMod();
    // A save without this section loads with no groups. The strict checks below apply only once
    // the section is present.
    if (const pugi::xml_node groupsNode = childNamed(settings, L"btn_wait_group_prefixes")) {
        const auto tstring = [](const char* text) { return NHelper::s2ws(text); };
        for (const pugi::xml_node& btn_wait_group_prefix_node : groupsNode.children()) {
            // Comments and text have to be skipped before the name test, which would otherwise
            // reject the whole record because of them.
            if (btn_wait_group_prefix_node.type() != pugi::node_element)
                continue;
            if (tstring(btn_wait_group_prefix_node.name()) != L"btn_wait_group_prefix") {
                // Repeats the condition that has just failed so that the check reports it. The
                // return after it is what stops the load.
                CHECK(tstring(btn_wait_group_prefix_node.name()) == L"btn_wait_group_prefix");
                // The enclosing loop is a plain one and not ForEachElement because a return inside
                // a visitor would leave only the visitor, not this function.
                return nullptr;
            }
            ButtonWaitGroupInfo group;
            group.prefix = attributeText(btn_wait_group_prefix_node, L"prefix");
            group.one_clicked = NHelperXML::attributeBool(btn_wait_group_prefix_node, L"one_clicked");
            const pugi::xml_node names_node = childNamed(btn_wait_group_prefix_node, L"names");
            // An empty "names" element is fine and gives a group without names. A missing one
            // means the group is incomplete, and the record is given up.
            CHECK(names_node);
            if (!names_node)
                return nullptr;
            ForEachElement(names_node, [&](const pugi::xml_node& nameNode) {
                std::wstring name = attributeText(nameNode, L"name");
                if (!name.empty())
                    group.names.insert(std::move(name));
            });
            // The key is copied first because the group, with the prefix inside it, is moved in
            // the same call. A second group with the same prefix replaces the first one whole;
            // their names are not merged.
            const std::wstring prefix = group.prefix;
            groups.insert_or_assign(prefix, std::move(group));
        }
    }

    Load(settings, L"noSaveRange", r.noSaveRange);
    Load(settings, L"noSaveScreenshotRange", r.noSaveScreenshotRange);
    Load(settings, L"rollbackPointAutoAddMethod", r.rollbackPointAutoAddMethod);
    Load(settings, L"rollbackPointsMax", r.rollbackPointsMax);
    // A missing section gives an empty set, which blocks no script, and a path listed twice is
    // kept once.
    std::set<std::wstring> scripts;
    ForEachElement(childNamed(settings, L"scripts_to_prevent_load"),
                   [&](const pugi::xml_node& name) { scripts.insert(attributeText(name, L"name")); });
    r.scripts_to_prevent_load.setCurVal(std::move(scripts));

    // Stored below whether or not the section exists. Without it the default goes in, with layer
    // bounds of -1.
    AutoShader autoShader = r.shader_auto_applied.getDefaultVal();
    if (const pugi::xml_node shaderNode = childNamed(settings, L"shader_auto_applied")) {
        autoShader.layer_min = ReadInt(shaderNode, L"shader_auto_applied.layer_min", autoShader.layer_min);
        autoShader.layer_max = ReadInt(shaderNode, L"shader_auto_applied.layer_max", autoShader.layer_max);
        // The layer bounds are attributes of the wrapper, while the shader reads itself from the
        // wrapper's first child element.
        autoShader.shader = NShader::CreateFromData(FirstElement(shaderNode));
    }
    r.shader_auto_applied.setCurVal(std::move(autoShader));

    Load(settings, L"backlog_current_speaker", r.backlog_current_speaker);
    Load(settings, L"backlog_new_page_prefix", r.backlog_new_page_prefix);
    Load(settings, L"backlog_button_offset_voice", r.backlog_button_offset_voice);
    Load(settings, L"backlog_button_offset_jump", r.backlog_button_offset_jump);
    Load(settings, L"backlog_overwrite_playing_voices", r.backlog_overwrite_playing_voices);
    Load(settings, L"backlog_jump_active", r.backlog_jump_active);
    // Each of the three fields falls back separately, so a mask name saved without
    // "autoApplyMask.use" is kept but leaves the use flag at its default, false.
    AutoApplyMask mask = r.autoApplyMask.getDefaultVal();
    mask.use = ReadBoolAttribute(settings, L"autoApplyMask.use", mask.use);
    mask.mask_name = ReadText(settings, L"autoApplyMask.mask_name", mask.mask_name);
    mask.mask_inverse = ReadBoolAttribute(settings, L"autoApplyMask.mask_inverse", mask.mask_inverse);
    r.autoApplyMask.setCurVal(std::move(mask));
    // Read through pugixml directly, since ReadInt would not hold a 64-bit count. Text that is not
    // a number gives 0, which stands for no bound.
    const pugi::xml_attribute bound = settings.attribute("releaseUnusedMemoryAutoBound");
    r.releaseUnusedMemoryAutoBound.setCurVal(bound ? static_cast<uint64_t>(bound.as_ullong())
                                                   : r.releaseUnusedMemoryAutoBound.getDefaultVal());

    const pugi::xml_node entity = childNamed(sysVarsNode, L"EntityRelated");
    Load(entity, L"curBacklogUseTextboxName", r.curBacklogUseTextboxName);
    // Uses the attribute name of the writer, "curUseTextareaName", although the member is called
    // curUseTextboxName.
    Load(entity, L"curUseTextareaName", r.curUseTextboxName);
    Load(entity, L"textOverflowAutoWait", r.textOverflowAutoWait);
    Load(entity, L"textAutoWait", r.textAutoWaitMethod);
    Load(entity, L"textAutoNewline", r.textAutoNewline);
    Load(entity, L"restoreReadOnContinue", r.restoreReadOnContinue);

    AnimResCache& animations = r.animationRes.getCurValMod();
    ForEachElement(childNamed(sysVarsNode, L"Animations"), [&](const pugi::xml_node& node) {
        // Indexing creates the entry if the name is new. For a repeated name the four assignments
        // below overwrite each field, so the last element counts.
        AnimRes& anim = animations.el[attributeText(node, L"name")];
        anim.type = NHelperXML::attributeInt(node, L"type");
        anim.tokens = ParseHandler::Line2ZavTokens(attributeText(node, L"tokens"));
        anim.texture_filepaths = ParseHandler::Line2ZavTokens(attributeText(node, L"texture_filepaths"));
        anim.cache_type = NHelperXML::attributeInt(node, L"cache_type");
    });
    CustomTextures& textures = r.customTextures.getCurValMod();
    ForEachElement(childNamed(sysVarsNode, L"CustomTextures"), [&](const pugi::xml_node& node) {
        // Splits the joined line back into tokens. A texture name that appears twice keeps the
        // later definition.
        textures[attributeText(node, L"name")] = ParseHandler::Line2ZavTokens(attributeText(node, L"tokens"));
    });
    VoiceAutoRes& voices = r.voiceAutoRes.getCurValMod();
    ForEachElement(childNamed(sysVarsNode, L"voiceAutoRes"), [&](const pugi::xml_node& node) {
        // Refers to the entry inside the map, so the assignments below fill it directly and
        // nothing has to be stored afterwards.
        VoiceAutoResInfo& info = voices.el[attributeText(node, L"name")];
        info.format = attributeText(node, L"format");
        info.next_number = NHelperXML::attributeInt(node, L"next_number");
        info.volume_var = attributeText(node, L"volume_var");
        info.volume_on_var = attributeText(node, L"volume_on_var");
    });
    // Each call must name the same section and key attribute as the matching SaveMacros call,
    // otherwise the keys are looked up under an attribute that is not there.
    LoadMacros(sysVarsNode, L"Macros", L"regex", r.macros);
    LoadMacros(sysVarsNode, L"CommandMacros", L"registered_command", r.commandMacros);
    LoadMacros(sysVarsNode, L"StringMacros", L"regex", r.stringMacros);

    // If this element is missing, both lookups inside it find nothing. The record then has no
    // loaded key bindings or locks, and keyTriggersActive keeps its default, true.
    const pugi::xml_node input = childNamed(sysVarsNode, L"InputTriggers");
    KeyTriggerMap& triggers = r.keyTriggers.getCurValMod();
    ForEachElement(childNamed(input, L"KeyTriggers"), [&](const pugi::xml_node& node) {
        // The number is cut to its low byte before it becomes a KeyState, as ReadEnum does for the
        // settings.
        const auto state = static_cast<KeyState>(static_cast<uint8_t>(NHelperXML::attributeInt(node, L"keystate")));
        // Rebuilds the nesting from the flat elements, creating the screen-space and key tables as
        // they are first met. If screen space, key and state are all repeated, the later command
        // replaces the earlier one.
        triggers.map()[attributeText(node, L"screenspace")][attributeText(node, L"key")][state] =
            KeyTriggerRecord{attributeText(node, L"trigger_function"), attributeText(node, L"created_at")};
    });
    Load(input, L"keyTriggersActive", r.keyTriggersActive);
    ScreenspaceType<bool>& locks = r.input_locked.getCurValMod();
    ForEachElement(childNamed(input, L"input_locked"), [&](const pugi::xml_node& node) {
        // Sets entries by screen-space name and leaves the value used for other screen spaces,
        // false by default, untouched.
        locks.map()[attributeText(node, L"name")] = NHelperXML::attributeBool(node, L"locked");
    });

    Events& eventMap = r.events.getCurValMod();
    ForEachElement(childNamed(sysVarsNode, L"Events"), [&](const pugi::xml_node& node) {
        // Elements that share an event name gather under one entry with one command per trigger
        // kind, which reverses the flattening done by the writer.
        eventMap[attributeText(node, L"event")][NHelperXML::attributeInt(node, L"trigger_on")] =
            attributeText(node, L"cmd");
    });

    // A save carries only what the writer writes: script data. System, global and published
    // variables come from the settings and the global data, never from a save.
    UserVars& vars = r.user_vars.getCurValMod();
    ForEachElement(childNamed(sysVarsNode, L"Variables"), [&](const pugi::xml_node& node) {
        const std::wstring name = attributeText(node, L"name");
        const int range = NHelperXML::attributeInt(node, L"range");
        // Tested before the variable is built, so an entry with a bad name or a range that saves
        // may not set costs one log line and cannot reach user_vars. The rest of the record still
        // loads.
        if (!VNVar::IsValidVarName(name) || !IsSaveRange(static_cast<VNVarRange>(range))) {
            CLogMgr::Log(CLogMgr::error,
                         fmt::format(L"not loading saved variable: '{}' (range {}): only DATA and TEMP_GLOBAL "
                                     L"variables with valid names load from a save",
                                     name, range));
            return;
        }
        VNVar var = VNVar::CreateFromData(node);
        // An entry it could not read has been reported and comes back as a default variable.
        if (!IsSaveRange(var.range))
            return;
        // Stored under the name that was checked above. If a name occurs twice, the later readable
        // entry replaces the earlier one.
        vars.el.insert_or_assign(name, std::move(var));
    });

    // The reading mode is not part of a save, so a game saved while skipping resumes with normal
    // reading.
    r.sysTextReadMethod = TextReadMethod::normal;
    return record;
}

// Merges the saved GLOBAL variables into this record. It returns false without a game state
// manager or when an entry could not be read. Names already present and entries of another range
// are only logged and do not change the result.
bool SysVars::LoadGlobalVars()
{
    // The check reports the missing manager, and the test after it keeps GetInstance from being
    // called without one.
    CHECK(CGameStateMgr::Exists());
    if (!CGameStateMgr::Exists())
        return false;

    // Global data without a "GlobalVars" element gives a loop with no turns and a result of true,
    // as having no global variables yet is no failure.
    const pugi::xml_node globalVars = childNamed(CGameStateMgr::GetInstance().getGlobalData(), L"GlobalVars");
    // In place: global variables are not undone by a rollback.
    UserVars& vars = user_vars.getCurValInPlace();
    bool allRead = true;
    for (const pugi::xml_node& node : globalVars.children()) {
        if (node.type() != pugi::node_element)
            continue;
        const std::wstring name = attributeText(node, L"name");
        // The value already in the record wins, so a second call does not reset variables that
        // scripts have changed since. For a name listed twice the first readable entry counts,
        // unlike in CreateFromData, where the last one does.
        if (vars.el.contains(name)) {
            CLogMgr::Log(CLogMgr::error,
                         fmt::format(L"attempting to load global var: '{}' that is already loaded", name));
            continue;
        }
        const int range = NHelperXML::attributeInt(node, L"range");
        // Compared as a number before the variable is built, so a DATA entry in the global data
        // cannot enter the record by this route.
        if (range != static_cast<int>(VNVarRange::GLOBAL)) {
            CLogMgr::Log(CLogMgr::error,
                         fmt::format(L"not loading global var: '{}': its range {} is not GLOBAL", name, range));
            continue;
        }
        VNVar var = VNVar::CreateFromData(node);
        // A failed read gives the default variable, whose range is not the saved one. The rest still
        // load: the next global save writes back only what was loaded.
        if (!var.value || var.range != VNVarRange::GLOBAL) {
            CHECK_FAILED("var.value", NHelper::ws2s(fmt::format(L"name: '{}'", name)));
            // Remembered and not returned at once, so one unreadable entry makes the result false
            // without holding back those after it.
            allRead = false;
            continue;
        }
        // The name is known to be absent from the map at this point, so emplace does insert.
        vars.el.emplace(name, std::move(var));
    }
    return allRead;
}

}  // namespace zav
