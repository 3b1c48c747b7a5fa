// The commands that treat variables as a whole, played by real scripts in the script host: erasing by
// name and by pattern, clearing the tables with the save data and the global data, and handing the
// GLOBAL and SYSTEM variables to the save-game manager.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Code/00.Core/SysVars.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/VarParserMgr/VNVar_save.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser_token.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Platform/Fs.h"
#include "Support/CheckCapture.h"
#include "Support/CommandResultRecorder.h"
#include "Support/ScriptHost.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

using R = CommandResult;
using Testing::ScriptHost;

// Plays a main script while the five commands run behind a wrapper that keeps each result, in order.
// prepare runs after the start and before the script reads its first line.
class EraseScript {
public:
    explicit EraseScript(std::string_view script, const std::function<void(ScriptHost&)>& prepare = {},
                         const ScriptHost::Options& options = {})
        : host(options)
    {
        if (!host.Start(script)) {
            ADD_FAILURE() << host.Log();
            return;
        }
        CommandList& commands = CCommandMgr::GetInstance().Commands();
        _recorder.Record(commands.eraseVars, NCommands::Execute_eraseVars);
        _recorder.Record(commands.clearVars, NCommands::Execute_clearVars);
        _recorder.Record(commands.clearVarContents, NCommands::Execute_clearVarContents);
        _recorder.Record(commands.saveGlobalVars, NCommands::Execute_saveGlobalVars);
        _recorder.Record(commands.saveSystemVars, NCommands::Execute_saveSystemVars);
        if (prepare)
            prepare(host);
    }

    // Steps until one of the five commands has answered.
    bool Play()
    {
        return host.StepUntil([this] { return !results.empty(); });
    }

    // "u:name" names a user variable, "s:name" a script variable of the main parser and "o:name" one of
    // the topmost parser; true when it exists.
    bool Has(const std::string& where)
    {
        const std::wstring name = NHelper::s2ws(where.substr(2));
        switch (where.front()) {
        case 'u':
            return host.UserVar(name).has_value();
        case 's':
            return host.ScriptVar(name).has_value();
        default:
            return host.ScriptVar(name, host.Top()).has_value();
        }
    }

    void ExpectVars(const std::vector<std::string>& present, const std::vector<std::string>& absent)
    {
        for (const std::string& where : present)
            EXPECT_TRUE(Has(where)) << where << " is gone";
        for (const std::string& where : absent)
            EXPECT_FALSE(Has(where)) << where << " is still there";
    }

    ScriptHost host;

private:
    Testing::CommandResultRecorder _recorder;

public:
    std::vector<CommandResult>& results = _recorder.results;
};

// A user variable made by another script, once the main script has its own variable of that name:
// a script cannot make both itself.
void EraseAddUserVar(ScriptHost& host, const std::wstring& name)
{
    host.Sys().user_vars.getCurValMod().el.insert_or_assign(name, VNVar(1.0f, VNVarRange::TEMP_GLOBAL));
}

TEST(EraseVarsTest, ErasesByNameAndByPatternAndStopsAtAProtectedVariable)
{
    struct Case {
        const char* script;
        std::vector<CommandResult> results;
        std::vector<std::string> present;
        std::vector<std::string> absent;
        const char* logged;
        bool userX = false;
    };
    const Case cases[] = {
        {"temp_globalvar a = 1\ntemp_globalvar b = 2\ntemp_globalvar c = 3\neraseVars a, b, c\n",
         {R::success},
         {},
         {"u:a", "u:b", "u:c"},
         nullptr},
        // Without the comma the list goes on only after a user variable.
        {"temp_globalvar a = 1\ntemp_globalvar b = 2\neraseVars a b\n", {R::success}, {}, {"u:a", "u:b"}, nullptr},
        {"var a = 1\ntemp_globalvar b = 2\neraseVars a b\n", {R::success}, {"u:b"}, {"s:a"}, nullptr},
        {"temp_globalvar b = 2\neraseVars nowhere, none b\n", {R::success}, {"u:b"}, {}, nullptr},
        {"var n = 1\ntemp_globalvar a1 = 1\neraseVars \"a{{n}}\"\n", {R::success}, {"s:n"}, {"u:a1"}, nullptr},
        {"eraseVars vn_sysTextSpeed\n",
         {R::failure_error_handled},
         {"u:vn_sysTextSpeed"},
         {},
         "cannot delete var: 'vn_sysTextSpeed' with range: 'SYSTEM'"},
        {"eraseVars vn_system_name\n",
         {R::failure_error_handled},
         {"u:vn_system_name"},
         {},
         "cannot delete var: 'vn_system_name' with range: 'SYSTEM_NON_MODIFIABLE'"},
        // What was erased before the protected variable stays erased; what comes after is kept.
        {"temp_globalvar a = 1\ntemp_globalvar z = 1\neraseVars a, vn_sysTextSpeed, z\n",
         {R::failure_error_handled},
         {"u:z", "u:vn_sysTextSpeed"},
         {"u:a"},
         "cannot delete var: 'vn_sysTextSpeed' with range: 'SYSTEM'"},
        {"temp_globalvar var1 = 1\ndatavar var2 = 1\nvar var3 = 1\nglobalvar other = 1\nvar avar = 1\neraseVars2 var.*\n",
         {R::success},
         {"u:other", "s:avar"},
         {"u:var1", "u:var2", "s:var3"},
         nullptr},
        {"temp_globalvar var1 = 1\nvar var2 = 1\ntemp_globalvar x = 1\neraseVars2 var.*, vn_sysText.*, x\n",
         {R::failure_error_handled},
         {"u:x", "u:vn_sysTextSpeed"},
         {"u:var1", "s:var2"},
         "cannot delete var: 'vn_sysText"},
        {"temp_globalvar a = 1\neraseVars2 \"(\", a\n", {R::error_invalid_input}, {"u:a"}, {}, "invalid regex: '('"},
        // A pattern too costly for a name erases nothing.
        {"temp_globalvar aaaaaaaaaaaaaaaaaaaaaaaaaaaaaacb = 1\neraseVars2 \"(a+)+b\"\n",
         {R::failure_error_handled},
         {"u:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaacb"},
         {},
         "(error) eraseVars2: pattern too costly: '(a+)+b'"},
        // A user and a script variable of one name: the exact form stops at the user one.
        {"var x = 2\nwait 20\neraseVars x\n", {R::success}, {"s:x"}, {"u:x"}, nullptr, true},
        {"var x = 2\nwait 20\neraseVars2 x\n", {R::success}, {}, {"u:x", "s:x"}, nullptr, true},
        {"temp_globalvar x = 1\nclearVarContents x\n", {R::error_deprecated}, {"u:x"}, {}, "is deprecated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EraseScript play(c.script);
        if (c.userX) {
            ASSERT_TRUE(play.host.StepUntil([&] { return play.Has("s:x"); })) << play.host.Log();
            EraseAddUserVar(play.host, L"x");
        }
        ASSERT_TRUE(play.Play()) << play.host.Log();
        EXPECT_EQ(play.results, c.results);
        play.ExpectVars(c.present, c.absent);
        if (c.logged) {
            EXPECT_EQ(play.host.LogCount(c.logged), 1) << play.host.Log();
        }
    }
}

// A line from a key trigger or an engine event has no parsing parser: only user variables go.
TEST(EraseVarsTest, WithoutAParsingScriptOnlyUserVariablesAreErased)
{
    EraseScript play("var x = 2\nvar y = 1\n");
    play.host.Steps(2);
    ASSERT_TRUE(play.Has("s:x"));
    EraseAddUserVar(play.host, L"x");
    EXPECT_EQ(play.host.Run(L"eraseVars2 x"), R::success);
    EXPECT_EQ(play.host.Run(L"eraseVars y"), R::success);
    play.ExpectVars({"s:x", "s:y"}, {"u:x"});
}

// In the editor every line keeps its own entry: going back above the erase brings the variables back.
TEST(EraseVarsTest, ARevertToALineBeforeTheEraseBringsTheVariablesBack)
{
    EraseScript play("var started = 1\n", {}, ScriptHost::Options::ForEditor());
    play.host.Steps(2);
    Parser& main = *play.host.Main();
    main.readlineno = 1;
    ASSERT_EQ(play.host.Run(L"temp_globalvar a = 1"), R::success);
    ASSERT_EQ(play.host.Run(L"datavar b = 1"), R::success);
    main.readlineno = 3;
    ASSERT_EQ(play.host.Run(L"eraseVars a, b"), R::success);
    play.ExpectVars({}, {"u:a", "u:b"});
    main.readlineno = 2;
    play.ExpectVars({"u:a", "u:b"}, {});
}

TEST(ClearVarsTest, DropsTheScopesItDoesNotKeepAndWithAnOptionTheSaveData)
{
    struct Case {
        const char* line;
        CommandResult result;
        std::vector<std::string> present;
        std::vector<std::string> absent;
        bool saveDataEmptied;
        bool globalDataDropped;
    };
    // Every option keeps what the engine publishes and the player's settings.
    const std::vector<std::string> engineVars = {"u:vn_sysTextSpeed", "u:vn_system_name"};
    const std::vector<std::string> allVars = {"u:g", "u:t", "u:d", "s:s", "o:o"};
    const Case cases[] = {
        {"clearVars", R::success, {"u:g"}, {"u:t", "u:d", "s:s", "o:o"}, false, false},
        {"clearVars abc", R::success, {"u:g"}, {"u:t", "u:d", "s:s", "o:o"}, false, false},
        {"clearVars 1", R::success, {"u:g"}, {"u:t", "u:d", "s:s", "o:o"}, true, false},
        {"clearVars 1.7", R::success, {"u:g"}, {"u:t", "u:d", "s:s", "o:o"}, true, false},
        {"clearVars 2", R::success, {}, allVars, true, true},
        // Any other number would drop the SYSTEM variables for good.
        {"clearVars 3", R::error_invalid_input, allVars, {}, false, false},
        {"clearVars -1", R::error_invalid_input, allVars, {}, false, false},
        {"clearVars -1.5", R::error_invalid_input, allVars, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EraseScript play("var s = 1\ntemp_globalvar t = 1\ndatavar d = 1\nglobalvar g = 1\nscript sub.txt\n",
                         [&](ScriptHost& host) {
                             host.WriteScript("sub.txt", std::string("var o = 1\n") + c.line + "\nwait 100000\n");
                             host.engine.user.Write("SaveData/saveslot1.xml", "<Info />");
                         });
        ASSERT_TRUE(play.Play()) << play.host.Log();
        ASSERT_NE(play.host.Top(), play.host.Main());
        EXPECT_EQ(play.results, std::vector<CommandResult>{c.result});
        play.ExpectVars(c.present, c.absent);
        play.ExpectVars(engineVars, {});
        EXPECT_EQ(play.host.engine.user.Exists("SaveData/saveslot1.xml"), !c.saveDataEmptied);
        EXPECT_EQ(CGameStateMgr::GetInstance().IsGlobalDataDirty(), !c.globalDataDropped);
    }
}

// A save folder that links to another folder of the write folder: the engine's own files there go,
// and nothing else does: not another file, not a look-alike name, not a sub-folder's content, not a
// link's target.
TEST(ClearVarsTest, OnlyTheEnginesOwnFilesLeaveALinkedSaveFolder)
{
    const std::vector<std::string> engineFiles = {
        "saveslot1.xml",   "saveslot1.png",   "saveslot12.mcdat",    "SaveSlot4.XML",          "global0.mcdat",
        "test_global0.xml", "global0.xml.bad", "global0.mcdat.bad.2", "test_global0.xml.bad.10"};
    // Sorted, as the folder is listed; "saveslot3.xml" is a link to "target.txt".
    const std::vector<std::string> kept = {
        "global0.xml.bad.x", "global1.xml",   "notes.txt", "saveslot.xml", "saveslot1.xml.orig",
        "saveslot3.xml",     "saveslotA.png", "sub",       "target.txt"};
    EraseScript play("var started = 1\n", [&](ScriptHost& host) {
        const Testing::TempGameDir& user = host.engine.user;
        for (const std::string& name : engineFiles)
            user.Write("Elsewhere/" + name, "engine");
        for (const std::string& name : kept)
            if (name != "sub" && name != "saveslot3.xml")
                user.Write("Elsewhere/" + name, "player");
        user.Write("Elsewhere/sub/saveslot2.xml", "player");
        ASSERT_EQ(::symlink("target.txt", user.Full("Elsewhere/saveslot3.xml").c_str()), 0);
        user.Remove("SaveData");
        ASSERT_EQ(::symlink("Elsewhere", user.Full("SaveData").c_str()), 0);
        Fs::ClearListingCache();
    });
    play.host.Steps(2);
    EXPECT_EQ(play.host.Run(L"clearVars 1"), R::success);
    const Testing::TempGameDir& user = play.host.engine.user;
    EXPECT_EQ(user.List("Elsewhere"), kept);
    EXPECT_EQ(user.List("Elsewhere/sub"), std::vector<std::string>{"saveslot2.xml"});
    EXPECT_EQ(user.Read("Elsewhere/target.txt"), "player");
    EXPECT_EQ(play.host.LogCount("(error)"), 0) << play.host.Log();
}

// A save folder that links out of the write folder: nothing there is touched, and one error names it.
TEST(ClearVarsTest, ASaveFolderThatLeadsOutIsLeftAlone)
{
    Testing::TempGameDir elsewhere;
    elsewhere.Write("saveslot1.xml", "player");
    EraseScript play("var started = 1\n", [&elsewhere](ScriptHost& host) {
        host.engine.user.Remove("SaveData");
        ASSERT_EQ(::symlink(elsewhere.Path().c_str(), host.engine.user.Full("SaveData").c_str()), 0);
        Fs::ClearListingCache();
    });
    play.host.Steps(2);
    play.host.ClearLog();
    play.host.Run(L"clearVars 1");
    EXPECT_EQ(elsewhere.List(), std::vector<std::string>{"saveslot1.xml"});
    EXPECT_EQ(elsewhere.Read("saveslot1.xml"), "player");
    EXPECT_EQ(play.host.LogCount("leads outside the write folder; refused"), 1) << play.host.Log();
}

TEST(ClearVarsTest, AnOptionInTheEditorChangesNothing)
{
    for (const wchar_t* line : {L"clearVars 1", L"clearVars 2", L"clearVars 3"}) {
        SCOPED_TRACE(NHelper::ws2s(line));
        EraseScript play("var started = 1\n", {}, ScriptHost::Options::ForEditor());
        play.host.engine.user.Write("SaveData/saveslot1.xml", "<Info />");
        play.host.Steps(2);
        ASSERT_EQ(play.host.Run(L"temp_globalvar t = 1"), R::success);
        ASSERT_EQ(play.host.Run(L"globalvar g = 1"), R::success);
        EXPECT_EQ(play.host.Run(line), R::failure_app_mode_only);
        play.ExpectVars({"u:t", "u:g", "u:vn_sysTextSpeed", "u:vn_system_name"}, {});
        EXPECT_TRUE(play.host.engine.user.Exists("SaveData/saveslot1.xml"));
        EXPECT_TRUE(CGameStateMgr::GetInstance().IsGlobalDataDirty());
    }
}

// A list nested deeper than the save form takes.
std::shared_ptr<Calc::Token> EraseTooDeepList()
{
    auto outer = std::make_shared<Calc::ListToken>();
    Calc::ListToken* inner = outer.get();
    for (int depth = 1; depth <= Calc::kMaxNestingDepth + 1; ++depth) {
        auto next = std::make_shared<Calc::ListToken>();
        inner->_content.push_back(next);
        inner = next.get();
    }
    return outer;
}

std::vector<std::wstring> EraseVnvarNames(const pugi::xml_node& parent)
{
    std::vector<std::wstring> names;
    for (const pugi::xml_node& child : parent.children())
        names.push_back(NHelperXML::attributeText(child, L"name"));
    return names;
}

TEST(SaveVarsTest, BothAnswerEightInTheEditorAndRecordNothing)
{
    EraseScript play("var started = 1\n", {}, ScriptHost::Options::ForEditor());
    play.host.Steps(2);
    ASSERT_EQ(play.host.Run(L"globalvar g = 5"), R::success);
    EXPECT_EQ(play.host.Run(L"saveGlobalVars"), R::failure_play_mode_only);
    EXPECT_EQ(play.host.Run(L"saveSystemVars"), R::failure_play_mode_only);
    CGameStateMgr& mgr = CGameStateMgr::GetInstance();
    EXPECT_FALSE(mgr.IsSavingSystemVars());
    EXPECT_TRUE(EraseVnvarNames(NHelperXML::childNamed(mgr.getGlobalData(), L"GlobalVars")).empty());
}

TEST(SaveVarsTest, SaveGlobalVarsRecordsTheGlobalVariablesOrAnswersTwelve)
{
    EraseScript play("globalvar g = 5\ntemp_globalvar t = 1\nsaveGlobalVars\n");
    ASSERT_TRUE(play.Play()) << play.host.Log();
    EXPECT_EQ(play.results, std::vector<CommandResult>{R::success});
    const pugi::xml_node globalVars = NHelperXML::childNamed(CGameStateMgr::GetInstance().getGlobalData(), L"GlobalVars");
    EXPECT_EQ(EraseVnvarNames(globalVars), std::vector<std::wstring>{L"g"});
    EXPECT_EQ(VNVar::CreateFromData(globalVars.first_child()).GetNumber(), 5.0);

    // Stored without a copy: a copy would stop at the bound itself.
    VNVar deep;
    deep.range = VNVarRange::GLOBAL;
    deep.value = EraseTooDeepList();
    play.host.Sys().user_vars.getCurValMod().el.emplace(L"deep", std::move(deep));
    ASSERT_EQ(play.host.Run(L"globalvar h = 6"), R::success);
    // The variable that cannot be saved is named and left out (after the save form's own depth
    // check); the others are still recorded and reach the file.
    Testing::CheckCapture checks;
    EXPECT_EQ(play.host.Run(L"saveGlobalVars"), R::failure_error_handled);
    play.host.Log();  // waits for the log's worker
    EXPECT_EQ(checks.Checks(), 1);
    EXPECT_EQ(checks.Count("(error) global variable 'deep' cannot be saved: it is left out"), 1) << checks.Text();
    std::vector<std::wstring> names = EraseVnvarNames(globalVars);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"g", L"h"}));
    EXPECT_TRUE(CGameStateMgr::GetInstance().saveGlobalData(true));
    const std::optional<std::string> onDisk = play.host.engine.user.Read("SaveData/test_global0.xml");
    ASSERT_TRUE(onDisk);
    EXPECT_NE(onDisk->find("name=\"h\""), std::string::npos) << *onDisk;
    EXPECT_EQ(onDisk->find("name=\"deep\""), std::string::npos) << *onDisk;
}

// The settings file as the next start reads it: the "GameSettings" section of the player's copy.
std::vector<std::wstring> EraseGameSettingsNames()
{
    return EraseVnvarNames(NHelperXML::getConfigGameSettings().node);
}

TEST(SaveVarsTest, AfterSaveSystemVarsAnUnforcedSaveWritesTheSystemVariables)
{
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "saveSystemVars given" : "not given");
        EraseScript play("var started = 1\n");
        play.host.Steps(2);
        // A variable the settings file does not hold yet shows whether the section was written.
        play.host.Sys().user_vars.getCurValMod().el.insert_or_assign(L"vn_sysExtra",
                                                                     VNVar(7.0f, VNVarRange::SYSTEM));
        const std::optional<std::string> before = play.host.engine.user.Read("Config/settings.xml");
        ASSERT_TRUE(before);
        if (asked) {
            ASSERT_EQ(play.host.Run(L"saveSystemVars"), R::success);
        }
        EXPECT_TRUE(CGameStateMgr::GetInstance().saveGlobalData(false));
        if (!asked) {
            EXPECT_EQ(play.host.engine.user.Read("Config/settings.xml"), before);
            continue;
        }
        const std::vector<std::wstring> names = EraseGameSettingsNames();
        for (const wchar_t* name : {L"vn_sysExtra", L"vn_sysTextSpeed", L"vn_sysMasterVolume"})
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << NHelper::ws2s(name);
        EXPECT_EQ(std::find(names.begin(), names.end(), L"vn_system_name"), names.end());
    }
}

}  // namespace
}  // namespace zav
