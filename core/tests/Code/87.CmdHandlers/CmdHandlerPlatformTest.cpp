// Opening documents and addresses (read from the desktop opener's sink, never a real opener) and
// ending the game in the headless host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserState.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Platform/Os.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Testing::ScriptHost;

// Every target handed to the desktop opener while it lives.
class OpenedTargets {
public:
    // The sink captures this, so the object has to stay at one address for as long as it is
    // installed.
    OpenedTargets()
    {
        // The target arrives as a view, so its text is copied into a string that can be read after
        // the call.
        Os::SetOpenerSink([this](std::string_view target) { targets.emplace_back(target); });
    }
    // An empty sink replaces the lambda; left installed, it would write into a destroyed vector.
    ~OpenedTargets() { Os::SetOpenerSink({}); }
    // A copy's destructor would clear the sink while the first object still expects to record.
    OpenedTargets(const OpenedTargets&) = delete;
    OpenedTargets& operator=(const OpenedTargets&) = delete;

    std::vector<std::string> targets;
};

TEST(ExecuteOpenTest, OpensWebAddressesAndExistingFilesOfTheDataFolderOnly)
{
    ScriptHost host;
    // The names on disk mix upper and lower case on purpose, since the rows ask for them in other
    // spellings.
    host.WriteFile("Data/Manual.PDF", "%PDF");
    host.WriteFile("Data/Docs/Read Me.txt", "text");
    ASSERT_TRUE(host.Start("var doc = \"manual.pdf\"\n"));
    host.Step();
    const std::string data = host.engine.game.Path() + "Data/";
    const std::string outsideFile = host.engine.game.Full("Config/settings.xml");

    // Each row fills exactly one of opened and refused, and the loop uses an empty refused to tell
    // the two kinds apart.
    struct Case {
        std::wstring line;
        CommandResult result;
        std::string opened;  // empty: nothing opened, "could not execute" logged
        std::string refused;
    };
    // Web addresses must reach the opener unchanged, with query and capitals. Quotes hold a file
    // name with a blank together. Refused targets are logged as the script wrote them, not as a
    // resolved path.
    const Case cases[] = {
        {L"open https://example.org/a?b", CommandResult::success, "https://example.org/a?b", ""},
        {L"open http://example.org/Page", CommandResult::success, "http://example.org/Page", ""},
        // Found whatever the case, and named as it is on disk.
        {L"open manual.pdf", CommandResult::success, data + "Manual.PDF", ""},
        {L"open \"{{doc}}\"", CommandResult::success, data + "Manual.PDF", ""},
        {L"open \"docs/read me.txt\"", CommandResult::success, data + "Docs/Read Me.txt", ""},
        // A leading slash counts from the data folder's top.
        {L"open /Manual.pdf", CommandResult::success, data + "Manual.PDF", ""},
        {L"open ../settings.xml", CommandResult::failure_error_handled, "", "../settings.xml"},
        {L"open ../Config/settings.xml", CommandResult::failure_error_handled, "", "../Config/settings.xml"},
        {L"open Docs/../../Config/settings.xml", CommandResult::failure_error_handled, "",
         "Docs/../../Config/settings.xml"},
        {L"open " + NHelper::s2ws(outsideFile), CommandResult::failure_error_handled, "", outsideFile},
        {L"open /x/y.pdf", CommandResult::failure_error_handled, "", "/x/y.pdf"},
        {L"open missing.pdf", CommandResult::failure_error_handled, "", "missing.pdf"},
        // Other schemes are no web addresses: paths that do not exist.
        {L"open file:///etc/passwd", CommandResult::failure_error_handled, "", "file:///etc/passwd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.line));
        // Created anew for each row and before the command, so it holds only what this row opened.
        OpenedTargets opened;
        host.ClearLog();

        EXPECT_EQ(host.Run(c.line), c.result);

        if (c.refused.empty()) {
            // The whole list is compared, so opening the target twice would fail as well.
            EXPECT_EQ(opened.targets, std::vector<std::string>{c.opened});
            EXPECT_EQ(host.LogCount("could not execute"), 0) << host.Log();
        } else {
            EXPECT_TRUE(opened.targets.empty());
            EXPECT_EQ(host.LogCount("(error) could not execute: '" + c.refused + "'\n("), 1) << host.Log();
        }
    }
}

// The player's own settings copy is the one read.
void SetPlayerSetting(const wchar_t* attribute, const wchar_t* value)
{
    const std::shared_ptr<NHelperXML::XmlAutoSave> config = NHelperXML::getConfigSettings_autoSave();
    // In a helper, ASSERT_TRUE returns only from the helper; after a failure the calling test goes
    // on without the setting.
    ASSERT_TRUE(config);
    NHelperXML::setAttribute(config->settings, attribute, value);
}

TEST(ExecuteOpenTest, DisallowedOpenRunsTheScriptEventOrLogsAndOpensNothing)
{
    struct Case {
        const wchar_t* setting;  // nullptr: not in the settings
        bool withHandler;
        bool disallowed;
    };
    // Yes counts as true just like true itself. The row with false and a handler shows that an
    // installed handler alone blocks nothing.
    const Case cases[] = {
        {L"true", true, true},
        {L"true", false, true},
        {L"Yes", false, true},
        {L"false", true, false},
        {nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.setting ? c.setting : L"(none)") + (c.withHandler ? " with handler" : ""));
        // Settings and script events must not leak from one case into the next, so each has its
        // own host.
        ScriptHost host;
        host.WriteFile("Data/Manual.PDF", "%PDF");
        ASSERT_TRUE(host.Start("// idle\n"));
        host.Step();
        if (c.setting)
            SetPlayerSetting(L"disallowOpen", c.setting);
        if (c.withHandler)
            CVNLayerMgr::GetInstance().SetScriptEvent(L"disallow_open", 1, L"SystemLog \"open was refused\"");
        OpenedTargets opened;

        // The command reports success even when opening is disallowed, so only the sink and the
        // log show what happened.
        EXPECT_EQ(host.Run(L"open manual.pdf"), CommandResult::success);
        // The handler is script text and its output is looked for only after these steps.
        host.Steps(3);

        EXPECT_EQ(opened.targets.empty(), c.disallowed);
        EXPECT_EQ(host.LogCount("open was refused\n\n[Stack]"), c.disallowed && c.withHandler ? 1 : 0) << host.Log();
        // The built-in message is the fallback: it may appear only when opening is disallowed and
        // no handler is set.
        EXPECT_EQ(host.LogCount("(error) open disallowed on this platform\n"),
                  c.disallowed && !c.withHandler ? 1 : 0)
            << host.Log();
        // The refusal names no engine place: it is the platform's answer, not a fault.
        EXPECT_EQ(host.LogCount("open disallowed on this platform\n("), 0);
    }
}

TEST(ExecuteOpenTest, OnlyWorksInPlayMode)
{
    ScriptHost::Options editor;
    editor.playMode = false;
    ScriptHost host(editor);
    host.WriteFile("Data/Manual.PDF", "%PDF");
    ASSERT_TRUE(host.Start("// idle\n"));
    host.Step();
    OpenedTargets opened;

    // Outside play mode the command has its own result code, unlike a disallowed open, which
    // returns success.
    EXPECT_EQ(host.Run(L"open manual.pdf"), CommandResult::failure_play_mode_only);
    EXPECT_TRUE(opened.targets.empty());
}

TEST(ExecuteEndGameTest, EndsTheGameAndStopsTheMainScriptAtOnce)
{
    ScriptHost host;
    ASSERT_TRUE(host.Start("SystemLog \"before\"\nendGame\nSystemLog \"after\"\n"));
    // More steps than the command needs, so a script that kept running would have had the chance
    // to log "after".
    host.Steps(3);

    EXPECT_TRUE(host.Core().gameover.load());
    ASSERT_NE(host.Main(), nullptr);
    // This parser state is what keeps the lines behind endGame from being read.
    EXPECT_EQ(host.Main()->_ParserState, ParserState::FORBID_READ);
    // As logged lines: a stack listing quotes the line being parsed.
    EXPECT_EQ(host.LogCount("before\n\n[Stack]"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("[ExecuteEndGame] APPLICATION MODE) endGame."), 1) << host.Log();
    EXPECT_EQ(host.LogCount("after\n\n[Stack]"), 0) << host.Log();
}

TEST(ExecuteEndGameTest, EditorHostsIgnoreIt)
{
    for (const int appType : {2, 4}) {
        SCOPED_TRACE(appType);
        ScriptHost host;
        ASSERT_TRUE(host.Start("// idle\n"));
        host.Step();
        // Remembered before the command, because the test asks for an unchanged state and not for
        // a particular one.
        const ParserState before = host.Main()->_ParserState;
        // Changed only after the start, so the host itself comes up in the same way as in the
        // other tests.
        host.Core().app_type = appType;

        // Ignoring the command still counts as success, so a script in an editor host sees no
        // error.
        EXPECT_EQ(host.Run(L"endGame"), CommandResult::success);

        EXPECT_FALSE(host.Core().gameover.load());
        EXPECT_EQ(host.Main()->_ParserState, before);
        EXPECT_EQ(host.LogCount("[ExecuteEndGame] EDITOR MODE) IGNORING CMD: endGame."), 1) << host.Log();
        EXPECT_EQ(host.LogCount("APPLICATION MODE"), 0);
        // Set before the host leaves scope, so its teardown runs with 3 and not with an editor
        // value.
        host.Core().app_type = 3;
    }
}

}  // namespace
}  // namespace zav
