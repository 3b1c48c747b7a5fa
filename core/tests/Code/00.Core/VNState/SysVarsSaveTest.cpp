// The "SysVars" element of saves and the loading of global variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Support/TestEffect.h"
#include "Code/88.Managers/VarParserMgr/VNVar_save.h"
#include "Code/88.Managers/ObjMgr/SceneFixture.h"
#include "Support/ReportCapture.h"

namespace zav {
namespace {

using Testing::ReportCapture;
using Testing::SceneFixture;

// format_raw leaves out indentation and line breaks, so the text depends on the node's content and
// not on its depth. Canonicalise relies on this text as a sort key, and the round-trip test
// compares whole saves with it.
std::string Print(const pugi::xml_node& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// Elements whose children come from hash maps or sets: their order says nothing, so they are sorted
// before two saves are compared. Everything else (the screen-space stack, the macros) keeps its order.
bool IsUnorderedContainer(const std::string& name)
{
    // These are element names as they appear in the XML. A new hash-based member needs its element
    // added here, or two equal saves may print differently. An ordered element must stay out,
    // because sorting it would hide a change of order.
    static const std::vector<std::string> names = {"touchFilterRange", "btn_wait_group_prefixes", "names",
                                                   "Animations",       "CustomTextures",          "voiceAutoRes",
                                                   "KeyTriggers",      "input_locked",            "Events",
                                                   "Variables",        "hashmap_content"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Works from the leaves up. A container is sorted by the printed text of its children, and that
// text is stable only once the children's own containers are sorted: a btn_wait_group_prefix holds
// a names element, so its names must be in order before the groups are compared.
void Canonicalise(pugi::xml_node node)
{
    for (pugi::xml_node child : node.children())
        Canonicalise(child);
    if (!IsUnorderedContainer(node.name()))
        return;
    // The children are gathered first because append_move relinks siblings, which would disturb a
    // loop still walking them.
    std::vector<std::pair<std::string, pugi::xml_node>> children;
    for (pugi::xml_node child : node.children())
        children.emplace_back(Print(child), child);
    // Only the text is compared. Children with equal text print the same, so their order among
    // themselves cannot change the result.
    std::sort(children.begin(), children.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // append_move puts a node behind its siblings, so moving them one by one in sorted order
    // leaves the whole list sorted. With b, a in the document, moving a changes nothing, and
    // moving b then gives a, b.
    for (auto& [text, child] : children)
        node.append_move(child);
}

// The record's "SysVars" element, written into a fresh document.
std::string Save(SysVars& vars, bool* result = nullptr)
{
    // The document lives only for this call, so the helper hands back text rather than a node. The
    // text is returned even when SaveToData reports failure, which is why a caller that cares
    // passes result.
    pugi::xml_document doc;
    pugi::xml_node parent = doc.append_child("save");
    const bool written = vars.SaveToData(parent);
    if (result)
        *result = written;
    Canonicalise(parent);
    return Print(parent);
}

// Goes through text, as a save read back from storage would. EXPECT_TRUE records a parse failure
// but does not stop the helper, and the document is gone on return, so the record handed back
// outlives the nodes it was read from. A null result means CreateFromData refused the record.
std::shared_ptr<SysVars> Load(const std::string& xml)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
    return SysVars::CreateFromData(doc.child("save"));
}

// A save wrapping the given "SysVars" content.
std::string SaveDoc(const std::string& sysVarsContent)
{
    return "<save><SysVars>" + sysVarsContent + "</SysVars></save>";
}

// Every carried member away from its default.
void FillCarried(SysVars& v)
{
    // Values are chosen to differ from the defaults, because a member left at its default would
    // pass the round trip even if it were never written. A newly carried member needs a line here
    // as well as in CarriedHistorySizes.
    v.sysVoicePlayConfig.setCurVal({VoicePlayMethod::cut_on_new_voice, 250});
    v.title_suffix.setCurVal(L" - chapter 2");
    v.sysMsgboxScript.setCurVal(NFilepath(L"scripts/dialog.txt"));
    v.errorOnNoCommandMatch.setCurVal(false);
    v.errorOnSameLayerObjects.setCurVal(true);
    v.mouseCursorAutoHide_ms.setCurVal(1500);
    v.render_fps_script_defined.setCurVal(30);
    v.allow_render.setCurVal(false);
    v.use_depth_test.setCurVal(false);
    v.object_sort_by_camera_z.setCurVal(true);
    v.object_sort_on_camera_to_front.setCurVal(true);
    v.light_mode.setCurVal(2);
    v.render_filter_from_obj.setCurVal({L"hero", 400, true});
    v.collision_filter_from_obj.setCurVal({L"npc", 900, true});
    v.run_physics.setCurVal(false);
    v.physics_entry_allowance.setCurVal(3);
    // The new space is pushed onto a copy of the current stack, so the default vn_screenspace_main
    // stays below menu. LoadedValuesMatchTheSavedOnes expects the two names in that order.
    SysVars::ScreenspaceStack stack = v.screenSpaceStack.getCurVal();
    stack.push_back(std::make_shared<Screenspace>(NType::screenspace, L"menu", Screenspace::Properties{7, true}));
    v.screenSpaceStack.setCurVal(stack);
    v.prevent_scripts_under_unique_id.setCurVal(42);
    v.save_text_method.setCurVal(SaveTextMethod::keep_new_lines);
    v.windowClearColour.setCurVal(CoreMath::Colour(127.5f, 10.0f, 20.0f, 200.0f));
    v.clear.setCurVal(CoreMath::Colour(1.0f, 2.0f, 3.0f, 4.25f));
    v.resourceTransitionDuration_ms.setCurVal(450);
    v.tweenMethodDefault.setCurVal(TweenMethod::InOutBack);
    v.tweenMethodDefaultColour.setCurVal(TweenMethod::Linear);
    v.tweenMethodDefaultCamera.setCurVal(TweenMethod::InExpo);
    v.imageDefaultQuality.setCurVal(ImageQuality::as_is);
    v.bgmAutoContinue.setCurVal(false);
    v.logAmplitude.setCurVal(true);
    v.default_walk_speed_ms_per_unit.setCurVal(37.25f);
    v.touchFilterRange.setCurVal(
        {{L"vn_screenspace_main", TouchFilterRange::accept_topmost_only}, {L"menu", TouchFilterRange::accept_all}});
    // The prefix appears twice, once as the map key and once as the first field of the group. The
    // two must agree, since the loaded map is looked up by the prefix that was saved.
    v.btn_wait_group_prefixes.setCurVal({{L"choice_", {L"choice_", true, {L"choice_a", L"choice_b"}}},
                                         {L"opt_", {L"opt_", false, {L"opt_1"}}}});
    v.noSaveRange.setCurVal(L"tmp_.*");
    v.noSaveScreenshotRange.setCurVal(L"ui_.*");
    v.rollbackPointAutoAddMethod.setCurVal(RollbackPointAutoAdd::on_blank_line);
    v.rollbackPointsMax.setCurVal(25);
    v.scripts_to_prevent_load.setCurVal({L"/scripts/a", L"/scripts/b"});
    v.shader_auto_applied.setCurVal({2, 5, std::make_shared<Testing::TestEffect>(L"sepia")});
    v.backlog_current_speaker.setCurVal(L"Mira");
    v.backlog_new_page_prefix.setCurVal(L"##");
    v.backlog_button_offset_voice.setCurVal({3, -4});
    v.backlog_button_offset_jump.setCurVal({-7, 8});
    v.backlog_overwrite_playing_voices.setCurVal(false);
    v.backlog_jump_active.setCurVal(false);
    v.autoApplyMask.setCurVal({true, L"vignette", true});
    // Larger than 4294967295, the highest unsigned 32-bit value, so a narrower type on the way out
    // or back changes the number.
    v.releaseUnusedMemoryAutoBound.setCurVal(5'000'000'000ULL);
    v.curBacklogUseTextboxName.setCurVal(L"backlog_box");
    v.curUseTextboxName.setCurVal(L"main_box");
    v.textOverflowAutoWait.setCurVal(false);
    v.textAutoWaitMethod.setCurVal(TextAutoWaitMethod::on_text_wait);
    v.textAutoNewline.setCurVal(true);
    v.restoreReadOnContinue.setCurVal(false);
    v.animationRes.setCurVal({{{L"walk", {2, {L"frame1", L"frame2"}, {L"images/w1.png", L"images/w2.png"}, 1}},
                               {L"idle", {1, {L"f"}, {L"images/i.png"}, 0}}}});
    v.customTextures.setCurVal({{L"bar", {L"rect", L"10", L"20"}}, {L"box", {L"rect", L"5"}}});
    v.voiceAutoRes.setCurVal({{{L"mira", {L"voice/mira_{}.ogg", 4, L"vol", L"vol_on"}},
                               {L"kai", {L"voice/kai_{}.ogg", 9, L"", L""}}}});
    // The patterns are added in an order that sorting would reverse: ^hi$ comes before ^bye$. As
    // Canonicalise leaves Macros alone, a load that sorted them would make the second save differ
    // from the first.
    SysVars::MacroRes macros;
    macros.set(L"^hi$", {L"say hi", L"a.txt:1"});
    macros.set(L"^bye$", {L"say bye", L"a.txt:2"});
    v.macros.setCurVal(macros);
    SysVars::MacroRes commandMacros;
    commandMacros.set(L"jump2", {L"jump", L"a.txt:3"});
    v.commandMacros.setCurVal(commandMacros);
    SysVars::MacroRes stringMacros;
    stringMacros.set(L"\\$name", {L"Mira", L"a.txt:4"});
    stringMacros.set(L"\\$town", {L"Vell", L"a.txt:5"});
    v.stringMacros.setCurVal(stringMacros);
    SysVars::KeyTriggerMap triggers;
    // The map goes from screen space to key to key state. Two states under the same space key
    // check that a later state is added beside the earlier one instead of replacing it.
    triggers.map()[L"vn_screenspace_main"][L"space"][KeyState::pressed_start] = {L"jump next", L"a.txt:6"};
    triggers.map()[L"vn_screenspace_main"][L"space"][KeyState::up] = {L"jump after", L"a.txt:7"};
    triggers.map()[L"menu"][L"escape"][KeyState::down] = {L"screenSpaceFin", L"m.txt:1"};
    v.keyTriggers.setCurVal(triggers);
    v.keyTriggersActive.setCurVal(false);
    ScreenspaceType<bool> locks(false);
    locks.map()[L"menu"] = true;
    locks.map()[L"vn_screenspace_main"] = false;
    v.input_locked.setCurVal(locks);
    v.events.setCurVal({{L"close_signal", {{0, L"jump bye"}, {1, L"jump stay"}}}, {L"on_load", {{2, L"refresh"}}}});
    SysVars::UserVars vars;
    // The DATA range is used because such variables are written in the normal engine state. A
    // TEMP_GLOBAL one would be left out unless the state were saving, as
    // VariablesWrittenByRangeAndEngineState shows.
    vars.el.emplace(L"score", VNVar(12.0f, VNVarRange::DATA));
    vars.el.emplace(L"hero_name", VNVar(std::wstring(L"Mira"), VNVarRange::DATA));
    v.user_vars.setCurVal(vars);
}

// History sizes of every member that a save carries and that keeps a history.
std::vector<std::pair<std::string, size_t>> CarriedHistorySizes(SysVars& v)
{
// The macro takes the label and the expression from one token, so the name printed on a failure
// cannot drift from the member that was measured. getMap is the history, keyed by script line, and
// its size is the number of recorded changes.
#define ZAV_HISTORY(member) {#member, v.member.getMap().size()}
    return {ZAV_HISTORY(title_suffix),
            ZAV_HISTORY(sysMsgboxScript),
            ZAV_HISTORY(errorOnNoCommandMatch),
            ZAV_HISTORY(errorOnSameLayerObjects),
            ZAV_HISTORY(mouseCursorAutoHide_ms),
            ZAV_HISTORY(render_fps_script_defined),
            ZAV_HISTORY(releaseUnusedMemoryAutoBound),
            ZAV_HISTORY(windowClearColour),
            ZAV_HISTORY(clear),
            ZAV_HISTORY(allow_render),
            ZAV_HISTORY(use_depth_test),
            ZAV_HISTORY(object_sort_by_camera_z),
            ZAV_HISTORY(object_sort_on_camera_to_front),
            ZAV_HISTORY(light_mode),
            ZAV_HISTORY(render_filter_from_obj),
            ZAV_HISTORY(shader_auto_applied),
            ZAV_HISTORY(autoApplyMask),
            ZAV_HISTORY(collision_filter_from_obj),
            ZAV_HISTORY(run_physics),
            ZAV_HISTORY(physics_entry_allowance),
            ZAV_HISTORY(default_walk_speed_ms_per_unit),
            ZAV_HISTORY(screenSpaceStack),
            ZAV_HISTORY(prevent_scripts_under_unique_id),
            ZAV_HISTORY(scripts_to_prevent_load),
            ZAV_HISTORY(keyTriggers),
            ZAV_HISTORY(input_locked),
            ZAV_HISTORY(keyTriggersActive),
            ZAV_HISTORY(btn_wait_group_prefixes),
            ZAV_HISTORY(touchFilterRange),
            ZAV_HISTORY(sysVoicePlayConfig),
            ZAV_HISTORY(voiceAutoRes),
            ZAV_HISTORY(bgmAutoContinue),
            ZAV_HISTORY(logAmplitude),
            ZAV_HISTORY(resourceTransitionDuration_ms),
            ZAV_HISTORY(tweenMethodDefault),
            ZAV_HISTORY(tweenMethodDefaultColour),
            ZAV_HISTORY(tweenMethodDefaultCamera),
            ZAV_HISTORY(imageDefaultQuality),
            ZAV_HISTORY(customTextures),
            ZAV_HISTORY(animationRes),
            ZAV_HISTORY(macros),
            ZAV_HISTORY(commandMacros),
            ZAV_HISTORY(stringMacros),
            ZAV_HISTORY(backlog_current_speaker),
            ZAV_HISTORY(backlog_new_page_prefix),
            ZAV_HISTORY(backlog_button_offset_voice),
            ZAV_HISTORY(backlog_button_offset_jump),
            ZAV_HISTORY(backlog_overwrite_playing_voices),
            ZAV_HISTORY(backlog_jump_active),
            ZAV_HISTORY(curBacklogUseTextboxName),
            ZAV_HISTORY(curUseTextboxName),
            ZAV_HISTORY(textOverflowAutoWait),
            ZAV_HISTORY(textAutoWaitMethod),
            ZAV_HISTORY(textAutoNewline),
            ZAV_HISTORY(restoreReadOnContinue),
            ZAV_HISTORY(events),
            ZAV_HISTORY(save_text_method),
            ZAV_HISTORY(noSaveRange),
            ZAV_HISTORY(noSaveScreenshotRange),
            ZAV_HISTORY(rollbackPointAutoAddMethod),
            ZAV_HISTORY(rollbackPointsMax),
            ZAV_HISTORY(user_vars)};
#undef ZAV_HISTORY
}

// Returns the names in document order and keeps repeats, so comparing the vector checks order,
// presence and the lack of extras in one step.
std::vector<std::string> AttributeNames(const pugi::xml_node& node)
{
    std::vector<std::string> names;
    for (const pugi::xml_attribute& attribute : node.attributes())
        names.emplace_back(attribute.name());
    return names;
}

// Lists direct children only, in document order. Nested elements, such as the entries inside
// screenSpaceStack, do not appear.
std::vector<std::string> ChildNames(const pugi::xml_node& node)
{
    std::vector<std::string> names;
    for (const pugi::xml_node& child : node.children())
        names.emplace_back(child.name());
    return names;
}

// Names run from the bottom of the stack to the last space pushed. The entries are dereferenced
// without a test, so a stack with a null entry must not be passed.
std::vector<std::wstring> StackNames(SysVars& v)
{
    std::vector<std::wstring> names;
    for (const auto& space : v.screenSpaceStack.getCurVal())
        names.push_back(space->getName());
    return names;
}

// The scene member is built before SetUp runs and lives until after TearDown, so its script lines
// are usable throughout a test. They decide under which line a changed member is recorded in its
// history.
class SysVarsSaveTest : public ::testing::Test {
protected:
    // The engine state is shared by the whole program and changes which variables a save holds.
    // Resetting it here, not at the end of a test, also covers a test that an ASSERT cuts short.
    void TearDown() override { CoreHelper::CoreVars().engineState = EngineState::normal; }

    SceneFixture scene;
};

// ---- Round trip ----

TEST_F(SysVarsSaveTest, SaveLoadSaveGivesIdenticalXml)
{
    SysVars source;
    FillCarried(source);
    bool written = false;
    const std::string first = Save(source, &written);
    ASSERT_TRUE(written);

    const std::shared_ptr<SysVars> loaded = Load(first);
    ASSERT_TRUE(loaded);
    // Both sides have gone through Canonicalise, so hash order cannot cause a difference. This
    // shows that loading loses nothing the first save wrote; it cannot show that the first save
    // wrote the right values, which is left to LoadedValuesMatchTheSavedOnes.
    EXPECT_EQ(Save(*loaded), first);

    // Every value the fixture set must really differ from a fresh record's, or the comparison
    // above proves nothing for it.
    SysVars fresh;
    pugi::xml_document sourceDoc, freshDoc;
    ASSERT_TRUE(sourceDoc.load_string(first.c_str()));
    ASSERT_TRUE(freshDoc.load_string(Save(fresh).c_str()));
    // The check covers the attributes of these three elements, not their child elements. An
    // attribute absent from the fresh save reads as an empty string in pugixml, so a non-empty
    // value still counts as different.
    for (const char* section : {"Settings", "EntityRelated", "InputTriggers"}) {
        const pugi::xml_node set = sourceDoc.child("save").child("SysVars").child(section);
        const pugi::xml_node def = freshDoc.child("save").child("SysVars").child(section);
        for (const pugi::xml_attribute& attribute : set.attributes())
            EXPECT_STRNE(attribute.value(), def.attribute(attribute.name()).value())
                << section << "." << attribute.name();
    }
}

// Compares the loaded members with literal values. The round trip alone would accept a loss that
// happens on writing, since a value cut short in the first save comes back the same in the second.
TEST_F(SysVarsSaveTest, LoadedValuesMatchTheSavedOnes)
{
    SysVars source;
    FillCarried(source);
    const std::shared_ptr<SysVars> loaded = Load(Save(source));
    ASSERT_TRUE(loaded);
    SysVars& v = *loaded;

    // Conversions that a plain integer or 32-bit read would break.
    EXPECT_EQ(v.windowClearColour.getCurVal(), CoreMath::Colour(127.5f, 10.0f, 20.0f, 200.0f));
    EXPECT_EQ(v.clear.getCurVal(), CoreMath::Colour(1.0f, 2.0f, 3.0f, 4.25f));
    // Passed through 32 bits, this number would come back as 705032704, which is 5000000000 less
    // 4294967296.
    EXPECT_EQ(v.releaseUnusedMemoryAutoBound.getCurVal(), 5'000'000'000ULL);
    EXPECT_EQ(v.default_walk_speed_ms_per_unit.getCurVal(), 37.25f);
    EXPECT_EQ(v.backlog_button_offset_voice.getCurVal(), (CoreMath::Vector2<int>(3, -4)));
    EXPECT_EQ(v.tweenMethodDefaultCamera.getCurVal(), TweenMethod::InExpo);
    EXPECT_EQ(v.sysMsgboxScript.getCurVal(), NFilepath(L"scripts/dialog.txt"));
    EXPECT_EQ(v.render_filter_from_obj.getCurVal().name, L"hero");
    EXPECT_EQ(v.collision_filter_from_obj.getCurVal().distance_squared, 900);

    // Structured members.
    EXPECT_EQ(StackNames(v), (std::vector<std::wstring>{L"vn_screenspace_main", L"menu"}));
    EXPECT_EQ(v.screen->getName(), L"vn_screen");
    const SysVars::AutoShader& shader = v.shader_auto_applied.getCurVal();
    EXPECT_EQ(shader.layer_min, 2);
    EXPECT_EQ(shader.layer_max, 5);
    // This has to be an ASSERT, because the next line dereferences the pointer. The effect is
    // rebuilt from its own element, and the name shows that its content was read as well as its
    // type.
    ASSERT_TRUE(shader.shader);
    EXPECT_EQ(shader.shader->GetName(), L"sepia");
    const auto& groups = v.btn_wait_group_prefixes.getCurVal();
    // Checking the count first stops the test with a clear message, where at() on a missing key
    // would throw.
    ASSERT_EQ(groups.count(L"choice_"), 1u);
    EXPECT_TRUE(groups.at(L"choice_").one_clicked);
    EXPECT_EQ(groups.at(L"choice_").names, (std::unordered_set<std::wstring>{L"choice_a", L"choice_b"}));
    EXPECT_EQ(v.scripts_to_prevent_load.getCurVal(), (std::set<std::wstring>{L"/scripts/a", L"/scripts/b"}));
    const auto& triggers = v.keyTriggers.getCurVal().map();
    ASSERT_EQ(triggers.count(L"menu"), 1u);
    EXPECT_EQ(triggers.at(L"menu").at(L"escape").at(KeyState::down).trigger_function, L"screenSpaceFin");
    // Both the pressed_start and the up trigger of the space key must be there.
    EXPECT_EQ(triggers.at(L"vn_screenspace_main").at(L"space").size(), 2u);
    EXPECT_TRUE(v.input_locked.getCurVal().map().at(L"menu"));
    // These three members are compared as whole containers with the source, so an extra entry
    // fails as surely as a missing one.
    EXPECT_EQ(v.events.getCurVal(), source.events.getCurVal());
    EXPECT_EQ(v.touchFilterRange.getCurVal(), source.touchFilterRange.getCurVal());
    EXPECT_EQ(v.customTextures.getCurVal(), source.customTextures.getCurVal());
    EXPECT_EQ(v.animationRes.getCurVal().el.at(L"walk").texture_filepaths,
              (std::vector<std::wstring>{L"images/w1.png", L"images/w2.png"}));
    // Macros apply in the order they were defined, so the order must survive.
    ASSERT_EQ(v.stringMacros.getCurVal().el.size(), 2u);
    EXPECT_EQ(v.stringMacros.getCurVal().el[0].first, L"\\$name");
    EXPECT_EQ(v.stringMacros.getCurVal().el[1].first, L"\\$town");
    EXPECT_EQ(v.user_vars.getCurVal().el.at(L"score"), VNVar(12.0f, VNVarRange::DATA));
    EXPECT_EQ(v.user_vars.getCurVal().el.at(L"hero_name"), VNVar(std::wstring(L"Mira"), VNVarRange::DATA));
}

// Pins the layout of the element by name and position. A new setting must be entered in these
// lists at the place where SaveToData writes it, and a renamed attribute shows up here even though
// the round trip would still pass.
TEST_F(SysVarsSaveTest, WritesSectionsAndSettingsInTheirFixedOrder)
{
    SysVars source;
    FillCarried(source);
    pugi::xml_document doc;
    pugi::xml_node parent = doc.append_child("save");
    // Called directly instead of through Save, so the nodes are looked at as they were written,
    // before any sorting.
    ASSERT_TRUE(source.SaveToData(parent));
    const pugi::xml_node sysVars = parent.child("SysVars");

    EXPECT_EQ(ChildNames(sysVars),
              (std::vector<std::string>{"Settings", "EntityRelated", "Animations", "CustomTextures", "voiceAutoRes",
                                        "Macros", "CommandMacros", "StringMacros", "InputTriggers", "Events",
                                        "Variables"}));
    const pugi::xml_node settings = sysVars.child("Settings");
    // A member with several parts is spread over dotted attributes: sysVoicePlayConfig gives one
    // for method and one for fadeout_ms, and a colour gives r, g, b and a. Members that hold lists
    // or objects are child elements instead and are checked after this.
    EXPECT_EQ(AttributeNames(settings),
              (std::vector<std::string>{"sysVoicePlayConfig.method",
                                        "sysVoicePlayConfig.fadeout_ms",
                                        "title_suffix",
                                        "sysMsgboxScript",
                                        "errorOnNoCommandMatch",
                                        "errorOnSameLayerObjects",
                                        "mouseCursorAutoHide_ms",
                                        "render_fps_script_defined",
                                        "allow_render",
                                        "use_depth_test",
                                        "object_sort_by_camera_z",
                                        "object_sort_on_camera_to_front",
                                        "light_mode",
                                        "render_filter_from_obj.name",
                                        "render_filter_from_obj.distance_squared",
                                        "render_filter_from_obj.includes_z",
                                        "collision_filter_from_obj.name",
                                        "collision_filter_from_obj.distance_squared",
                                        "collision_filter_from_obj.includes_z",
                                        "run_physics",
                                        "physics_entry_allowance",
                                        "prevent_scripts_under_unique_id",
                                        "save_text_method",
                                        "windowClearColour.r",
                                        "windowClearColour.g",
                                        "windowClearColour.b",
                                        "windowClearColour.a",
                                        "clear.r",
                                        "clear.g",
                                        "clear.b",
                                        "clear.a",
                                        "resourceTransitionDuration_ms",
                                        "tweenMethodDefault",
                                        "tweenMethodDefaultColour",
                                        "tweenMethodDefaultCamera",
                                        "imageDefaultQuality",
                                        "bgmAutoContinue",
                                        "logAmplitude",
                                        "default_walk_speed_ms_per_unit",
                                        "noSaveRange",
                                        "noSaveScreenshotRange",
                                        "rollbackPointAutoAddMethod",
                                        "rollbackPointsMax",
                                        "backlog_current_speaker",
                                        "backlog_new_page_prefix",
                                        "backlog_button_offset_voice.x",
                                        "backlog_button_offset_voice.y",
                                        "backlog_button_offset_jump.x",
                                        "backlog_button_offset_jump.y",
                                        "backlog_overwrite_playing_voices",
                                        "backlog_jump_active",
                                        "autoApplyMask.use",
                                        "autoApplyMask.mask_name",
                                        "autoApplyMask.mask_inverse",
                                        "releaseUnusedMemoryAutoBound"}));
    EXPECT_EQ(ChildNames(settings),
              (std::vector<std::string>{"screen", "screenSpaceStack", "touchFilterRange", "btn_wait_group_prefixes",
                                        "scripts_to_prevent_load", "shader_auto_applied"}));
    // The attribute names are not tied to the member names. The record has curUseTextboxName and
    // textAutoWaitMethod, while the element has curUseTextareaName and textAutoWait, so renaming a
    // member must not change these strings.
    EXPECT_EQ(AttributeNames(sysVars.child("EntityRelated")),
              (std::vector<std::string>{"curBacklogUseTextboxName", "curUseTextareaName", "textOverflowAutoWait",
                                        "textAutoWait", "textAutoNewline", "restoreReadOnContinue"}));
    // The written text is checked too: the half must not be rounded away, and the large count must
    // be printed in full digits, not with an exponent.
    EXPECT_STREQ(settings.attribute("windowClearColour.r").value(), "127.5");
    EXPECT_STREQ(settings.attribute("releaseUnusedMemoryAutoBound").value(), "5000000000");
    // The element below shader_auto_applied carries the type of the effect as its name, while the
    // effect's own name, sepia, is part of its content.
    EXPECT_STREQ(settings.child("shader_auto_applied").first_child().name(), "TestEffect");
    // The iterators of pugixml cannot be subtracted, so the entries are counted by walking them:
    // vn_screenspace_main and menu.
    EXPECT_EQ(std::distance(settings.child("screenSpaceStack").children().begin(),
                            settings.child("screenSpaceStack").children().end()),
              2);

    // Without an effect the element is left out, and the member reads back at its default.
    SysVars fresh;
    pugi::xml_document freshDoc;
    pugi::xml_node freshParent = freshDoc.append_child("save");
    ASSERT_TRUE(fresh.SaveToData(freshParent));
    EXPECT_FALSE(freshParent.child("SysVars").child("Settings").child("shader_auto_applied"));
    // Reads straight from the nodes just written. CreateFromData expects the parent that holds
    // SysVars, not the SysVars element itself.
    const std::shared_ptr<SysVars> loaded = SysVars::CreateFromData(freshParent);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->shader_auto_applied.getCurVal().shader);
    EXPECT_EQ(loaded->shader_auto_applied.getCurVal().layer_min, -1);
}

TEST_F(SysVarsSaveTest, EachLoadedMemberHasOneHistoryEntryAtTheLoadLine)
{
    SysVars source;
    // An older history must not travel with the save.
    scene.lines.SetLine(2);
    FillCarried(source);
    scene.lines.SetLine(4);
    FillCarried(source);
    const std::string xml = Save(source);

    // The line has to move before Load, since the load stamps its entries with it. Using 9, unlike
    // either fill, shows whether a key came from the load or was carried over from the source.
    scene.lines.SetLine(9);
    const std::shared_ptr<SysVars> loaded = Load(xml);
    ASSERT_TRUE(loaded);
    for (const auto& [member, size] : CarriedHistorySizes(*loaded))
        EXPECT_EQ(size, 1u) << member;
    // The map's key is the script line, so with one entry the first key tells where the value was
    // set.
    EXPECT_EQ(loaded->title_suffix.getMap().begin()->first, 9);
    EXPECT_EQ(loaded->user_vars.getMap().begin()->first, 9);
}

// Sets members that SaveToData does not carry and expects a load to leave them as in a fresh
// record. sysTextReadMethod, sysTextSkipMethod and lastVoice are plain fields without a history,
// so for them the value is all there is to check.
TEST_F(SysVarsSaveTest, UncarriedMembersComeBackAtTheirDefaults)
{
    SysVars source;
    source.sysTextReadMethod = TextReadMethod::read_skip;
    source.sysTextSkipMethod = 0;
    source.update_fps_max_mode.setCurVal(true);
    source.vsync.setCurVal(true);
    source.lastVoice = {L"voice/a.ogg", L"vol", L"on"};
    source.backlog_showing.setCurVal(true);
    source.textDrawMethod.setCurVal(1);
    source.textExplicitClear.setCurVal(true);

    const std::shared_ptr<SysVars> loaded = Load(Save(source));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->sysTextReadMethod, TextReadMethod::normal);
    EXPECT_EQ(loaded->sysTextSkipMethod, 1);
    // An empty history is the stronger of the two checks. The value alone could equal the default
    // because the load had written it, while an empty map shows that the load did not record
    // anything for this member.
    EXPECT_TRUE(loaded->update_fps_max_mode.getMap().empty());
    EXPECT_FALSE(loaded->update_fps_max_mode.getCurVal());
    EXPECT_TRUE(loaded->vsync.getMap().empty());
    // The default is an optional without a value, which is neither on nor off. Testing for false
    // alone would not tell an unset vsync from one that is switched off.
    EXPECT_FALSE(loaded->vsync.getCurVal().has_value());
    EXPECT_TRUE(loaded->lastVoice.voice_file.empty());
    EXPECT_TRUE(loaded->backlog_showing.getMap().empty());
    EXPECT_FALSE(loaded->backlog_showing.getCurVal());
    EXPECT_TRUE(loaded->textDrawMethod.getMap().empty());
    EXPECT_EQ(loaded->textDrawMethod.getCurVal(), 0);
    EXPECT_TRUE(loaded->textExplicitClear.getMap().empty());
    EXPECT_FALSE(loaded->textExplicitClear.getCurVal());
}

// Whether a variable reaches the save depends on its range and, for TEMP_GLOBAL, also on the
// engine state: it is left out in normal and loading, and written in saving. DATA is written in
// both states tried, and the other four ranges are left out even while saving.
TEST_F(SysVarsSaveTest, VariablesWrittenByRangeAndEngineState)
{
    struct Case {
        VNVarRange range;
        EngineState state;
        bool written;
    };
    const Case cases[] = {
        {VNVarRange::DATA, EngineState::normal, true},
        {VNVarRange::DATA, EngineState::saving, true},
        {VNVarRange::TEMP_GLOBAL, EngineState::normal, false},
        {VNVarRange::TEMP_GLOBAL, EngineState::loading, false},
        {VNVarRange::TEMP_GLOBAL, EngineState::saving, true},
        {VNVarRange::GLOBAL, EngineState::saving, false},
        {VNVarRange::SYSTEM, EngineState::saving, false},
        {VNVarRange::SYSTEM_NON_MODIFIABLE, EngineState::saving, false},
        {VNVarRange::TEMP_LOCAL, EngineState::saving, false},
    };
    for (const Case& c : cases) {
        // A new record for each row keeps the variable of the row before from being found in this
        // one's output.
        SysVars vars;
        vars.user_vars.getCurValMod().el.emplace(L"v", VNVar(1.0f, c.range));
        // The state must be set before SaveToData, which takes no argument for it and reads the
        // shared value.
        CoreHelper::CoreVars().engineState = c.state;
        pugi::xml_document doc;
        pugi::xml_node parent = doc.append_child("save");
        ASSERT_TRUE(vars.SaveToData(parent));
        // A missing child is a null node in pugixml, and asking a null node for a child gives
        // another null node. The chain is therefore fine even without a Variables element, and the
        // cast to bool simply tells whether a vnvar was found.
        const pugi::xml_node var = parent.child("SysVars").child("Variables").child("vnvar");
        EXPECT_EQ(static_cast<bool>(var), c.written)
            << "range " << static_cast<int>(c.range) << " state " << static_cast<int>(c.state);
    }
}

// One unwritable variable makes the whole save report failure, but nothing is rolled back: the
// caller is left with a partly filled document and has to look at the return value.
TEST_F(SysVarsSaveTest, AVariableThatCannotBeWrittenFailsTheSave)
{
    SysVars vars;
    vars.title_suffix.setCurVal(L"kept");
    vars.user_vars.getCurValMod().el.emplace(L"broken", VNVar(1.0f, VNVarRange::DATA));
    // Emptied after insertion, so the entry still has a name and the DATA range. It therefore
    // passes the range filter and fails only when its value is to be written.
    vars.user_vars.getCurValMod().el.at(L"broken").value.reset();

    ReportCapture report;
    pugi::xml_document doc;
    pugi::xml_node parent = doc.append_child("save");
    EXPECT_FALSE(vars.SaveToData(parent));
    // The report quotes the failed condition as it stands in the source, so renaming varPair or
    // varsNode in the saving code needs the same change here.
    EXPECT_EQ(report.Count("varPair.second.SaveObjToData(varsNode, varPair.first.c_str())"), 1);
    EXPECT_NE(report.Text().find("SysVars_save"), std::string::npos);
    // What was written before stays in the document.
    EXPECT_STREQ(parent.child("SysVars").child("Settings").attribute("title_suffix").value(), "kept");
}

// ---- Malformed input ----

TEST_F(SysVarsSaveTest, MalformedInputsThatDropTheWholeRecord)
{
    // The check field is the source text of the condition expected to fail, not a message, so it
    // has to follow the loading code word for word.
    struct Case {
        const char* name;
        std::string xml;
        const char* check;
    };
    // In these rows the structure itself is broken, and the result is a null record rather than
    // one with defaults. The second row puts a valid group before the foreign child, which shows
    // that a good start does not save the record.
    const Case cases[] = {
        {"no SysVars", "<save><Other/></save>", "sysVarsNode"},
        {"foreign child in the groups",
         SaveDoc("<Settings><btn_wait_group_prefixes><btn_wait_group_prefix prefix=\"a\"><names/>"
                 "</btn_wait_group_prefix><group prefix=\"b\"><names/></group></btn_wait_group_prefixes></Settings>"),
         "tstring(btn_wait_group_prefix_node.name()) == L\"btn_wait_group_prefix\""},
        {"group without names",
         SaveDoc("<Settings><btn_wait_group_prefixes><btn_wait_group_prefix prefix=\"a\" one_clicked=\"true\"/>"
                 "</btn_wait_group_prefixes></Settings>"),
         "names_node"},
    };
    for (const Case& c : cases) {
        // Made anew for each row, so a count of 1 cannot include a report from the row before.
        ReportCapture report;
        EXPECT_FALSE(Load(c.xml)) << c.name;
        EXPECT_EQ(report.Count(std::string("FAILED CHECK: ") + c.check), 1) << c.name << "\n" << report.Text();
        EXPECT_NE(report.Text().find("SysVars_save"), std::string::npos) << c.name;
    }
}

// A key missing from the document must give the value of a fresh record. The defaults checked here
// are mostly ones that differ from what pugixml returns for a missing attribute, false or 0, so a
// read that forgets its fallback is caught.
TEST_F(SysVarsSaveTest, MissingAttributesKeepTheFreshDefaults)
{
    // A partial writer: only a few keys, and a colour with one component.
    const std::shared_ptr<SysVars> loaded = Load(SaveDoc(
        "<Settings use_depth_test=\"false\" light_mode=\"3\" windowClearColour.r=\"127.5\" "
        "releaseUnusedMemoryAutoBound=\"7\"/>"));
    ASSERT_TRUE(loaded);
    SysVars& v = *loaded;
    EXPECT_TRUE(v.allow_render.getCurVal());
    EXPECT_TRUE(v.run_physics.getCurVal());
    // Here the whole InputTriggers element is missing, not just one attribute, and the default
    // must survive that too. The same goes for textAutoWaitMethod further down, whose
    // EntityRelated element is absent.
    EXPECT_TRUE(v.keyTriggersActive.getCurVal());
    EXPECT_EQ(v.resourceTransitionDuration_ms.getCurVal(), 300);
    EXPECT_EQ(v.default_walk_speed_ms_per_unit.getCurVal(), 100.0f);
    EXPECT_EQ(v.tweenMethodDefault.getCurVal(), TweenMethod::OutBack);
    EXPECT_EQ(v.prevent_scripts_under_unique_id.getCurVal(), -1);
    EXPECT_EQ(v.imageDefaultQuality.getCurVal(), ImageQuality::smooth);
    EXPECT_EQ(v.textAutoWaitMethod.getCurVal(), TextAutoWaitMethod::on_text_newline);
    EXPECT_TRUE(v.sysMsgboxScript.getCurVal().IsUndefined());
    EXPECT_EQ(v.shader_auto_applied.getCurVal().layer_max, -1);
    // Present keys read as written, fractions included.
    EXPECT_FALSE(v.use_depth_test.getCurVal());
    EXPECT_EQ(v.light_mode.getCurVal(), 3);
    // Components fall back one at a time. Only r comes from the document, and the remaining 0, 0
    // and 255 are the default's, so a partly given colour stays opaque.
    EXPECT_EQ(v.windowClearColour.getCurVal(), CoreMath::Colour(127.5f, 0.0f, 0.0f, 255.0f));
    EXPECT_EQ(v.releaseUnusedMemoryAutoBound.getCurVal(), 7u);
}

// Unlike a malformed group, a screen space that cannot be read does not cost the whole record. The
// load reports an error and keeps the screen or the stack that a fresh record has.
TEST_F(SysVarsSaveTest, UnreadableScreenSpacesKeepTheFreshOnes)
{
    struct Case {
        const char* name;
        std::function<void(pugi::xml_node settings)> spoil;
        bool screenError;
        bool stackError;
    };
    // Each row damages one of the two parts, so exactly one flag is set in it. The part left alone
    // must load without an error, which the zero counts below confirm.
    const Case cases[] = {
        {"empty stack", [](pugi::xml_node s) { s.child("screenSpaceStack").remove_children(); }, false, true},
        {"stack entry of kind 2",
         [](pugi::xml_node s) { s.child("screenSpaceStack").child("obj").attribute("nType") = 2; }, false, true},
        {"screen of kind 2", [](pugi::xml_node s) { s.child("screen").child("obj").attribute("nType") = 2; }, true,
         false},
        {"no screen", [](pugi::xml_node s) { s.remove_child("screen"); }, true, false},
    };
    for (const Case& c : cases) {
        SysVars source;
        pugi::xml_document doc;
        pugi::xml_node save = doc.append_child("save");
        ASSERT_TRUE(source.SaveToData(save));
        // The damage is done to a real save and before the capture starts, so the row differs from
        // a good document in one place and the report holds only what the load says.
        c.spoil(save.child("SysVars").child("Settings"));

        ReportCapture report;
        const std::shared_ptr<SysVars> loaded = SysVars::CreateFromData(save);
        ASSERT_TRUE(loaded) << c.name;
        ASSERT_TRUE(loaded->screen) << c.name;
        EXPECT_EQ(loaded->screen->getName(), L"vn_screen") << c.name;
        EXPECT_EQ(loaded->screen->getNType(), NType::screen) << c.name;
        EXPECT_EQ(StackNames(*loaded), std::vector<std::wstring>{L"vn_screenspace_main"}) << c.name;
        // Code that asks for the current space relies on the stack not being empty. The first row,
        // with its entries removed, would break that if an empty stack were accepted as written.
        ASSERT_TRUE(loaded->current_screenspace()) << c.name;
        EXPECT_EQ(loaded->current_screenspace()->getNType(), NType::screenspace) << c.name;
        // The fallback is recorded like a loaded value, with one history entry, even though its
        // content is the default.
        EXPECT_EQ(loaded->screenSpaceStack.getMap().size(), 1u) << c.name;
        EXPECT_EQ(report.Count("no readable root screen space"), c.screenError ? 1 : 0) << c.name << "\n"
                                                                                          << report.Text();
        EXPECT_EQ(report.Count("no readable screen space in screenSpaceStack"), c.stackError ? 1 : 0) << c.name;
    }
}

// Unknown numbers are dropped entry by entry and not turned into a nearby range. The entry for
// plain comes after two bad ones, so finding it shows that the loop goes on past them.
TEST_F(SysVarsSaveTest, TouchFilterRangesPickingDoesNotKnowAreSkipped)
{
    ReportCapture report;
    const std::shared_ptr<SysVars> loaded = Load(SaveDoc(
        "<Settings><touchFilterRange><info screenspace=\"vn_screenspace_main\" range=\"1\"/>"
        "<info screenspace=\"menu\" range=\"2\"/><info screenspace=\"list\" range=\"-1\"/>"
        "<info screenspace=\"plain\" range=\"0\"/></touchFilterRange></Settings>"));
    ASSERT_TRUE(loaded);
    const SysVars::TouchFilterRangeStates expected{{L"vn_screenspace_main", TouchFilterRange::accept_topmost_only},
                                                   {L"plain", TouchFilterRange::accept_all}};
    EXPECT_EQ(loaded->touchFilterRange.getCurVal(), expected);
    EXPECT_EQ(report.Count("not loading touch filter range 2 of screenspace: 'menu'"), 1) << report.Text();
    EXPECT_EQ(report.Count("not loading touch filter range -1 of screenspace: 'list'"), 1) << report.Text();
    // Skipping is a reported message, not a failed check, so damaged input of this kind leaves the
    // check counters alone.
    EXPECT_EQ(report.Checks(), 0);
}

// The entries are written one at a time through VNVar, because SaveToData would leave out the
// ranges this test needs to feed in. On loading, DATA and TEMP_GLOBAL are kept and the rest are
// reported and skipped.
TEST_F(SysVarsSaveTest, VariablesOfOtherRangesOrBadNamesAreSkipped)
{
    pugi::xml_document doc;
    pugi::xml_node save = doc.append_child("save");
    pugi::xml_node vars = save.append_child("SysVars").append_child("Variables");
    VNVar(1.0f, VNVarRange::DATA).SaveObjToData(vars, L"kept");
    VNVar(2.0f, VNVarRange::TEMP_GLOBAL).SaveObjToData(vars, L"temp");
    VNVar(3.0f, VNVarRange::SYSTEM).SaveObjToData(vars, L"vn_sysTextSkipMethod");
    VNVar(4.0f, VNVarRange::SYSTEM_NON_MODIFIABLE).SaveObjToData(vars, L"locked");
    VNVar(5.0f, VNVarRange::GLOBAL).SaveObjToData(vars, L"glob");
    // The range is fine here and the name is what is refused, because of the dot. That shows the
    // two filters are separate.
    VNVar(6.0f, VNVarRange::DATA).SaveObjToData(vars, L"bad.name");

    ReportCapture report;
    const std::shared_ptr<SysVars> loaded = SysVars::CreateFromData(save);
    ASSERT_TRUE(loaded);
    const auto& el = loaded->user_vars.getCurVal().el;
    EXPECT_EQ(el.size(), 2u);
    EXPECT_EQ(el.count(L"kept"), 1u);
    EXPECT_EQ(el.count(L"temp"), 1u);
    // The quotes are part of the search text. They tie the count to the variable's name as it is
    // printed in the message, so a chance match elsewhere in the report is less likely.
    for (const char* skipped : {"'vn_sysTextSkipMethod'", "'locked'", "'glob'", "'bad.name'"})
        EXPECT_EQ(report.Count(skipped), 1) << skipped << "\n" << report.Text();
    EXPECT_EQ(report.Checks(), 0);
}

// A word list is saved as one text and cut into words again on loading, so the boundaries between
// the original entries are lost unless quotes mark them. The entries a b and c are joined and come
// back as a, b and c.
TEST_F(SysVarsSaveTest, WordListsSplitLikeScriptTokens)
{
    SysVars source;
    // The first token holds a space: written as one text, it comes back as two words.
    source.animationRes.setCurVal({{{L"walk", {0, {L"a b", L"c"}, {}, 0}}}});
    // The inner quotes belong to the value. They hold two words together when the text is split
    // and are still there afterwards, so this list survives unchanged.
    source.customTextures.setCurVal({{L"label", {L"text", L"\"two words\""}}});
    const std::shared_ptr<SysVars> loaded = Load(Save(source));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->animationRes.getCurVal().el.at(L"walk").tokens,
              (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_EQ(loaded->customTextures.getCurVal().at(L"label"),
              (std::vector<std::wstring>{L"text", L"\"two words\""}));
}

// Names that are empty or have no name attribute are left out without costing the group. Two
// groups with the same prefix are not merged: the later one takes over both one_clicked and the
// names.
TEST_F(SysVarsSaveTest, GroupsKeepOnlyTheirNonEmptyNames)
{
    const std::shared_ptr<SysVars> loaded = Load(SaveDoc(
        "<Settings><btn_wait_group_prefixes>"
        "<btn_wait_group_prefix prefix=\"a_\" one_clicked=\"true\"><names><name name=\"a_1\"/><name name=\"\"/>"
        "<name/></names></btn_wait_group_prefix>"
        "<btn_wait_group_prefix prefix=\"a_\" one_clicked=\"false\"><names><name name=\"a_2\"/></names>"
        "</btn_wait_group_prefix></btn_wait_group_prefixes></Settings>"));
    ASSERT_TRUE(loaded);
    const auto& groups = loaded->btn_wait_group_prefixes.getCurVal();
    ASSERT_EQ(groups.size(), 1u);
    // The later group of the same prefix replaces the earlier one.
    EXPECT_FALSE(groups.at(L"a_").one_clicked);
    // a_1 must be gone, since it belonged to the replaced group.
    EXPECT_EQ(groups.at(L"a_").names, std::unordered_set<std::wstring>{L"a_2"});

    // The replacement above also removed the group that held the empty names, so it cannot show
    // what happened to them. This second document has a single group, where b_1 must be all that
    // is left.
    const std::shared_ptr<SysVars> first = Load(SaveDoc(
        "<Settings><btn_wait_group_prefixes><btn_wait_group_prefix prefix=\"b_\"><names><name name=\"b_1\"/>"
        "<name name=\"\"/></names></btn_wait_group_prefix></btn_wait_group_prefixes></Settings>"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->btn_wait_group_prefixes.getCurVal().at(L"b_").names, std::unordered_set<std::wstring>{L"b_1"});
}

// ---- Global variables ----

class LoadGlobalVarsTest : public SysVarsSaveTest {
protected:
    // The global data belongs to a manager shared by the whole program. Creating it before a test
    // and destroying it afterwards keeps the variables of one test from turning up in the next.
    void SetUp() override { CGameStateMgr::Create(); }
    // Overriding hides the base version, so it is called by name to reset the engine state as
    // well.
    void TearDown() override
    {
        CGameStateMgr::Destroy();
        SysVarsSaveTest::TearDown();
    }

    // Appends a new element on each call, so a test calls it once and keeps the node. A second
    // call would leave two GlobalVars elements side by side.
    pugi::xml_node GlobalVars() { return CGameStateMgr::GetInstance().getGlobalData().append_child("GlobalVars"); }
};

TEST_F(LoadGlobalVarsTest, LoadsGlobalsInPlaceWithoutHistory)
{
    SysVars vars;
    scene.lines.SetLine(3);
    vars.user_vars.getCurValMod().el.emplace(L"local", VNVar(1.0f, VNVarRange::DATA));
    scene.lines.SetLine(5);

    pugi::xml_node globals = GlobalVars();
    VNVar(7.0f, VNVarRange::GLOBAL).SaveObjToData(globals, L"g1");
    VNVar(std::wstring(L"x"), VNVarRange::GLOBAL).SaveObjToData(globals, L"g2");

    EXPECT_TRUE(vars.LoadGlobalVars());
    ASSERT_EQ(vars.user_vars.getMap().size(), 1u);
    EXPECT_EQ(vars.user_vars.getMap().begin()->first, 3);
    const auto& el = vars.user_vars.getCurVal().el;
    EXPECT_EQ(el.at(L"g1"), VNVar(7.0f, VNVarRange::GLOBAL));
    EXPECT_EQ(el.at(L"g2"), VNVar(std::wstring(L"x"), VNVarRange::GLOBAL));

    // With no history the globals go into the default.
    SysVars fresh;
    // Uses the same global data as the first record. Without an entry to write into, the load
    // changes the default value, so both globals are visible while the history stays empty.
    EXPECT_TRUE(fresh.LoadGlobalVars());
    EXPECT_TRUE(fresh.user_vars.getMap().empty());
    EXPECT_EQ(fresh.user_vars.getCurVal().el.size(), 2u);
}

// A value already in the record wins over the stored one: g stays 1 and does not become 2. The
// clash is reported but does not count as a failure, and h, which comes after it, still loads.
TEST_F(LoadGlobalVarsTest, AnAlreadyLoadedNameKeepsItsValue)
{
    SysVars vars;
    vars.user_vars.getCurValInPlace().el.emplace(L"g", VNVar(1.0f, VNVarRange::GLOBAL));
    pugi::xml_node globals = GlobalVars();
    VNVar(2.0f, VNVarRange::GLOBAL).SaveObjToData(globals, L"g");
    VNVar(3.0f, VNVarRange::GLOBAL).SaveObjToData(globals, L"h");

    ReportCapture report;
    EXPECT_TRUE(vars.LoadGlobalVars());
    EXPECT_EQ(report.Count("attempting to load global var: 'g' that is already loaded"), 1) << report.Text();
    EXPECT_EQ(vars.user_vars.getCurVal().el.at(L"g"), VNVar(1.0f, VNVarRange::GLOBAL));
    EXPECT_EQ(vars.user_vars.getCurVal().el.at(L"h"), VNVar(3.0f, VNVarRange::GLOBAL));
}

// The return value tells that some entry failed, not that nothing was loaded. The broken entry
// sits between two good ones, so finding after shows that the loop carries on, and broken itself
// must not be left behind half read.
TEST_F(LoadGlobalVarsTest, AnEntryWithoutAValueIsSkippedAndTheRestLoad)
{
    SysVars vars;
    pugi::xml_node globals = GlobalVars();
    VNVar(1.0f, VNVarRange::GLOBAL).SaveObjToData(globals, L"before");
    // Built by hand, with a name and a range but nothing that holds a value.
    pugi::xml_node broken = globals.append_child("vnvar");
    broken.append_attribute("name") = "broken";
    broken.append_attribute("range") = 3;
    VNVar(2.0f, VNVarRange::GLOBAL).SaveObjToData(globals, L"after");

    ReportCapture report;
    EXPECT_FALSE(vars.LoadGlobalVars());
    EXPECT_EQ(report.Count("FAILED CHECK: var.value"), 1) << report.Text();
    const auto& el = vars.user_vars.getCurVal().el;
    EXPECT_EQ(el.count(L"before"), 1u);
    EXPECT_EQ(el.count(L"after"), 1u);
    EXPECT_EQ(el.count(L"broken"), 0u);
    EXPECT_TRUE(vars.user_vars.getMap().empty());
}

// Entries of another range are reported by name and left out, yet the load still returns true and
// raises no failed check. This differs from an entry without a value, which makes the same call
// return false.
TEST_F(LoadGlobalVarsTest, OnlyGlobalEntriesLoad)
{
    SysVars vars;
    pugi::xml_node globals = GlobalVars();
    VNVar(1.0f, VNVarRange::SYSTEM).SaveObjToData(globals, L"sys");
    VNVar(2.0f, VNVarRange::DATA).SaveObjToData(globals, L"data");
    VNVar(3.0f, VNVarRange::GLOBAL).SaveObjToData(globals, L"glob");

    ReportCapture report;
    EXPECT_TRUE(vars.LoadGlobalVars());
    const auto& el = vars.user_vars.getCurVal().el;
    EXPECT_EQ(el.size(), 1u);
    EXPECT_EQ(el.count(L"glob"), 1u);
    EXPECT_EQ(report.Count("'sys'"), 1) << report.Text();
    EXPECT_EQ(report.Count("'data'"), 1);
    EXPECT_EQ(report.Checks(), 0);
}

}  // namespace
}  // namespace zav
