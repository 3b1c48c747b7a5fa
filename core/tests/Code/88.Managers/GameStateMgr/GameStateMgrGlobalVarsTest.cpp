// What outlives a run: the GLOBAL variables in the global-data document and the SYSTEM variables in
// the settings file's "GameSettings", on a headless engine whose scripts make the variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/VarParserMgr/VNVar_save.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser_token.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Testing::ScriptHost;

// Takes a null node too: pugixml gives it no children, so a missing element and an empty one both
// return an empty list. A caller that cares about the difference has to test the node itself.
std::vector<std::wstring> GlobalVarsNames(const pugi::xml_node& parent)
{
    std::vector<std::wstring> names;
    for (const pugi::xml_node& child : parent.children())
        names.push_back(NHelperXML::attributeText(child, L"name"));
    // Sorting makes the comparison independent of the order in which the children were written.
    // Duplicates stay, so an element appended to twice would give g, g, h, h and not pass for g,
    // h.
    std::sort(names.begin(), names.end());
    return names;
}

// The global file of the headless host, written plain (the host's game is in developer mode).
std::optional<pugi::xml_document> GlobalVarsFileOnDisk(const ScriptHost& host)
{
    // Pending writes have to finish first, or the read below could see the file as it was before
    // the save.
    host.AwaitSaveWrites();
    const std::optional<std::string> text = host.engine.user.Read("SaveData/test_global0.xml");
    if (!text)
        return std::nullopt;
    // Built in place and handed out by move, since a pugixml document cannot be copied. A missing
    // file and one that does not parse both come back as nullopt.
    std::optional<pugi::xml_document> doc(std::in_place);
    if (!doc->load_string(text->c_str()))
        return std::nullopt;
    return doc;
}

// False means the host did not start. The steps after a good start let the script's lines run, so
// the variables exist before a test records or changes them.
bool GlobalVarsStart(ScriptHost& host, const std::string& script)
{
    if (!host.Start(script))
        return false;
    host.Steps(2);
    return true;
}

TEST(GameStateMgrGlobalVarsTest, EverySaveRebuildsGlobalVarsFromTheGlobalVariables)
{
    struct Case {
        const char* script;
        std::vector<std::wstring> names;
    };
    // Only the GLOBAL range counts: of g, h and d the second row expects g and h, and the
    // temp_globalvar of the first row is expected nowhere.
    const Case cases[] = {
        // A game without GLOBAL variables still writes the element.
        {"temp_globalvar t = 1\n", {}},
        {"globalvar g = 5\nglobalvar h = \"x\"\ndatavar d = 1\n", {L"g", L"h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptHost host;
        ASSERT_TRUE(GlobalVarsStart(host, c.script));
        CGameStateMgr& mgr = CGameStateMgr::GetInstance();
        // Recorded twice and saved twice: rebuilt each time, never appended to.
        ASSERT_TRUE(mgr.record_global_variables());
        ASSERT_TRUE(mgr.record_global_variables());
        // The document in memory is checked before any save, which separates a wrong recording
        // from a wrong write.
        EXPECT_EQ(GlobalVarsNames(NHelperXML::childNamed(mgr.getGlobalData(), L"GlobalVars")), c.names);
        ASSERT_TRUE(mgr.saveGlobalData(false));
        ASSERT_TRUE(mgr.saveGlobalData(false));
        const std::optional<pugi::xml_document> onDisk = GlobalVarsFileOnDisk(host);
        ASSERT_TRUE(onDisk);
        const pugi::xml_node globalVars = NHelperXML::childNamed(*onDisk, L"GlobalVars");
        // Needed for the first row: its expected list is empty, and a missing element would give
        // an empty list as well.
        ASSERT_TRUE(globalVars);
        EXPECT_EQ(GlobalVarsNames(globalVars), c.names);
    }
}

// The save itself records: a variable made after the last saveGlobalVars still reaches the file.
TEST(GameStateMgrGlobalVarsTest, TheSaveRecordsTheVariablesOfTheMomentAndTheNextStartReadsThem)
{
    ScriptHost host;
    ASSERT_TRUE(GlobalVarsStart(host, "globalvar g = 5\n"));
    ASSERT_TRUE(CGameStateMgr::GetInstance().record_global_variables());
    // This line runs after the recording above, so the document does not hold late yet. With no
    // second recording by the test, only the save can bring it in.
    ASSERT_EQ(host.Run(L"globalvar late = 2"), CommandResult::success);
    ASSERT_TRUE(CGameStateMgr::GetInstance().saveGlobalData(true));
    const std::optional<pugi::xml_document> onDisk = GlobalVarsFileOnDisk(host);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(GlobalVarsNames(NHelperXML::childNamed(*onDisk, L"GlobalVars")),
              (std::vector<std::wstring>{L"g", L"late"}));
}

TEST(GameStateMgrGlobalVarsTest, TheSystemVariablesReachTheSettingsFileOnlyWhenForcedOrAskedForInGameplayMode)
{
    struct Case {
        const char* name;
        bool playMode;
        bool asked;
        bool force;
        bool written;
    };
    // In play mode either the request or force is enough. In the editor both together still write
    // nothing.
    const Case cases[] = {
        {"unforced", true, false, false, false},
        {"unforced, asked for", true, true, false, true},
        {"forced", true, false, true, true},
        {"forced in the editor", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptHost::Options options = c.playMode ? ScriptHost::Options{} : ScriptHost::Options::ForEditor();
        ScriptHost host(options);
        ASSERT_TRUE(GlobalVarsStart(host, "var started = 1\n"));
        {
            // A child the engine did not write.
            const auto config = NHelperXML::getConfigSettings_autoSave();
            // config lives only in this block, so it is released before the settings file is read
            // into before.
            ASSERT_TRUE(config);
            NHelperXML::appendChild(config->gameSettings, L"handwritten");
        }
        auto& vars = host.Sys().user_vars.getCurValMod().el;
        // Set directly on the live variable, so the value can reach the file only through the save
        // under test. The at() call throws if the engine has not made this variable.
        vars.at(L"vn_sysTextSpeed").value = std::make_shared<Calc::Token>(42.0);
        const std::optional<std::string> before = host.engine.user.Read("Config/settings.xml");

        CGameStateMgr& mgr = CGameStateMgr::GetInstance();
        if (c.asked)
            mgr.SetSaveSystemVars();
        EXPECT_EQ(mgr.saveSystemVars_to_disk(c.force), c.written);
        // A refused save must leave the file's text exactly as it was, the handwritten child
        // included. The checks after this are for written rows only.
        if (!c.written) {
            EXPECT_EQ(host.engine.user.Read("Config/settings.xml"), before);
            continue;
        }
        // The settings file as the next start reads it.
        const NHelperXML::XmlSection section = NHelperXML::getConfigGameSettings();
        const pugi::xml_node gameSettings = section.node;
        // The save replaces the children and does not merge with them, so a child that stands for
        // no variable is gone.
        EXPECT_FALSE(NHelperXML::childNamed(gameSettings, L"handwritten"));
        std::vector<std::wstring> expected;
        // Expected names come from the live variables, so a new SYSTEM variable needs no change
        // here. The script's own variable must not turn up in the file.
        for (const auto& [name, var] : vars)
            if (var.range == VNVarRange::SYSTEM)
                expected.push_back(name);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(GlobalVarsNames(gameSettings), expected);
        for (const pugi::xml_node& child : gameSettings.children())
            if (NHelperXML::attributeText(child, L"name") == L"vn_sysTextSpeed") {
                EXPECT_EQ(VNVar::CreateFromData(child).GetNumber(), 42.0);
            }
    }
}

TEST(GameStateMgrGlobalVarsTest, TheWindowSizeIsWrittenOnlyInTheWindowedMode)
{
    struct Case {
        uint8_t mode;
        int width;
        int height;
    };
    // The file starts with 800 x 450 while the window is 640 x 360. Mode 1 writes 640 x 360 over
    // it; mode 2 leaves 800 x 450 standing.
    for (const Case& c : {Case{1, 640, 360}, Case{2, 800, 450}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        ScriptHost::Options options;
        options.gameSettingsAttributes = "vn_win_width=\"800\" vn_win_height=\"450\"";
        ScriptHost host(options);
        ASSERT_TRUE(GlobalVarsStart(host, "var started = 1\n"));
        CoreVariables& core = host.Core();
        core.window_mode = c.mode;
        core.window_size = CoreMath::Vector2i(640, 360);
        EXPECT_TRUE(CGameStateMgr::GetInstance().saveSystemVars_to_disk(true));
        // The settings file as the next start reads it.
        const NHelperXML::XmlSection section = NHelperXML::getConfigGameSettings();
        const pugi::xml_node gameSettings = section.node;
        EXPECT_EQ(NHelperXML::attributeInt(gameSettings, L"vn_win_width"), c.width);
        EXPECT_EQ(NHelperXML::attributeInt(gameSettings, L"vn_win_height"), c.height);
        // Put back while the host is still alive. The checks above are EXPECTs, so a failed one
        // does not skip this.
        core.window_mode = 1;
        core.window_size = CoreMath::Vector2i(0, 0);
    }
}

TEST(GameStateMgrGlobalVarsTest, DeletingRemovesTheFileOfAHeldDocumentOnly)
{
    ScriptHost host;
    ASSERT_TRUE(GlobalVarsStart(host, "globalvar g = 5\n"));
    CGameStateMgr& mgr = CGameStateMgr::GetInstance();
    ASSERT_TRUE(mgr.saveGlobalData(true));
    ASSERT_TRUE(host.engine.user.Exists("SaveData/test_global0.xml"));

    EXPECT_TRUE(mgr.delete_global_data());
    EXPECT_FALSE(host.engine.user.Exists("SaveData/test_global0.xml"));
    // The dirty mark has to go with the document, as nothing is left to save.
    EXPECT_FALSE(mgr.IsGlobalDataDirty());
    // Nothing held: no save writes the file again, and a second delete touches no file.
    EXPECT_TRUE(mgr.saveGlobalData(true));
    EXPECT_FALSE(host.engine.user.Exists("SaveData/test_global0.xml"));
    // A file written by hand shows whether the next delete looks at the disk: it returns true and
    // the file stays.
    host.engine.user.Write("SaveData/test_global0.xml", "<GlobalVars />");
    EXPECT_TRUE(mgr.delete_global_data());
    EXPECT_TRUE(host.engine.user.Exists("SaveData/test_global0.xml"));

    // Held again, from the file; a file that is gone by then makes the removal fail, and the
    // document is dropped all the same.
    ASSERT_TRUE(mgr.record_global_variables());
    // Removed behind the manager's back, so the document is held but its file is not there.
    host.engine.user.Remove("SaveData/test_global0.xml");
    EXPECT_FALSE(mgr.delete_global_data());
    EXPECT_FALSE(mgr.IsGlobalDataDirty());
}

}  // namespace
}  // namespace zav
