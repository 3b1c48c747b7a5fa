// The system-message, title and memory commands: boxes, log lines with the script's place, the
// title suffix and the memory bound, run from real scripts in the script host.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "Code/00.Core/SysVars.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/90.Utility/Check.h"
#include "CmdHandlerGame.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Testing::CmdHandlerGame;

// Calls the handler directly with ready-made tokens, so no script line is parsed. A row passes
// when the bound holds the expected byte count, the log names the whole megabytes once, and the
// number of failed checks has not moved.
TEST(ExecuteReleaseUnusedMemoryAutoBoundTest, StoresWholeDecimalMegabytesAndLogsThem)
{
    struct Case {
        const wchar_t* token;
        uint64_t bytes;
        const char* logged;
    };
    // The fraction is dropped before megabytes become bytes: "1.5" gives 1, then 1 * 1000000 =
    // 1000000, not 1500000. A megabyte here is the decimal million, not 1048576. For "-1" the
    // product -1000000 wraps to 2^64 - 1000000 as an unsigned count, while the log still shows the
    // signed -1.
    const Case cases[] = {
        {L"512", 512000000u, "setting releaseUnusedMemoryAutoBound: 512 mbs"},
        {L"1.5", 1000000u, "setting releaseUnusedMemoryAutoBound: 1 mbs"},
        {L"0", 0u, "setting releaseUnusedMemoryAutoBound: 0 mbs"},
        // Accepted; as an unsigned byte count it is never reached.
        {L"-1", static_cast<uint64_t>(-1000000), "setting releaseUnusedMemoryAutoBound: -1 mbs"},
    };
    // A started engine with its log manager: once one has run in the process, plain lines logged
    // without one no longer reach a capture.
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("var unused = 0\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.logged));
        // No row expects 7 bytes, so the old value cannot pass for a stored one, not even in the
        // row that stores 0.
        CoreHelper::SysVars().releaseUnusedMemoryAutoBound.setCurVal(7);
        host.ClearLog();
        // The total also holds checks that failed earlier in the process, so the test compares the
        // growth across the call.
        const long checksBefore = FailedCheckCounts::Total();

        // Start-up runs the handler with an empty command word.
        EXPECT_EQ(NCommands::Execute_releaseUnusedMemoryAutoBound(CmdHandlerGame::Line({L"", c.token})),
                  CommandResult::success);

        EXPECT_EQ(CoreHelper::SysVars().releaseUnusedMemoryAutoBound.getCurVal(), c.bytes);
        EXPECT_EQ(host.LogCount(c.logged), 1) << host.Log();
        EXPECT_EQ(FailedCheckCounts::Total() - checksBefore, 0) << host.Log();
    }
}

TEST(ExecuteReleaseUnusedMemoryAutoBoundTest, ABoundThatIsNoNumberChangesNothing)
{
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("var unused = 0\n"));
    // A word, an empty token and an exponent form are refused alike: "1e3" is neither read as 1000
    // nor cut short to 1.
    for (const wchar_t* token : {L"lots", L"", L"1e3"}) {
        // The trace shows the token's length, which tells the rows apart: 4 for "lots", 0 for the
        // empty one and 3 for "1e3".
        SCOPED_TRACE(std::wstring(token).size());
        CoreHelper::SysVars().releaseUnusedMemoryAutoBound.setCurVal(7);
        host.ClearLog();

        EXPECT_EQ(NCommands::Execute_releaseUnusedMemoryAutoBound(
                      CmdHandlerGame::Line({L"releaseUnusedMemoryAutoBound", token})),
                  CommandResult::error_invalid_input);

        EXPECT_EQ(CoreHelper::SysVars().releaseUnusedMemoryAutoBound.getCurVal(), 7u);
        EXPECT_EQ(host.LogCount("setting releaseUnusedMemoryAutoBound"), 0) << host.Log();
    }
    // With no value after the command word the handler must return the same error, so it has to
    // check the token count before it reads the value.
    EXPECT_EQ(NCommands::Execute_releaseUnusedMemoryAutoBound(CmdHandlerGame::Line({L"releaseUnusedMemoryAutoBound"})),
              CommandResult::error_invalid_input);
}

using Testing::RecordingApp;
using Testing::ScriptHost;

// Takes the tile-map cache's place in the release table while it lives and notes each force flag.
struct ReleaseRecorder {
    ReleaseRecorder()
    {
        // The lambda captures this, so the table entry is valid just as long as the recorder stays
        // alive at the same address. That is why the destructor removes the entry and copying is
        // deleted.
        SetReleaseEntry(ReleaseSlot::tilemaps, this, [this](bool force) { forced.push_back(force); });
    }
    ~ReleaseRecorder() { RemoveReleaseEntry(ReleaseSlot::tilemaps, this); }
    ReleaseRecorder(const ReleaseRecorder&) = delete;
    ReleaseRecorder& operator=(const ReleaseRecorder&) = delete;
    std::vector<bool> forced;
};

TEST(SystemLogTest, WritesTheEvaluatedTextThenTheStack)
{
    ScriptHost host;
    ASSERT_TRUE(host.Start("var a = 3\nSystemLog \"a is {{a}}\"\n"));
    host.Step();

    // The listing after the empty line names the main script and the line that logged.
    EXPECT_EQ(host.LogCount("a is 3\n\n[Stack]\n"), 1) << host.Log();
    // The listing quotes the command as written, with {{a}} still in place, while the logged text
    // above it has the value 3. The logging command stands on the second script line, hence "line:
    // 2".
    EXPECT_EQ(host.LogCount("Script 0: /scripts/main.txt (id: 0, source id: -1) line: 2\n"
                            "cmd: SystemLog \"a is {{a}}\"\n"),
              1)
        << host.Log();
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
    // A fatal check, because the next line dereferences the main script.
    ASSERT_NE(host.Main(), nullptr);
    EXPECT_EQ(host.Main()->_previous_command_result.getCurVal(), CommandResult::success);
}

// As zeLog: a script's text that starts as the log's kinds do is set off as the script's.
TEST(SystemLogTest, ATextCannotPassForALineOfTheEnginesOwn)
{
    ScriptHost host;
    ASSERT_TRUE(host.Start("var unused = 0\n"));
    host.Step();
    // A marker counts just at the start of the text, where "script: " is put in front of it. In
    // the last row "(error)" stands in the middle, so the text is logged unchanged.
    const struct {
        const wchar_t* line;
        const char* logged;
    } rows[] = {
        {L"SystemLog \"(error) forged\"", "\nscript: (error) forged\n\n[Stack]\n"},
        {L"SystemLog \"(warning) forged\"", "\nscript: (warning) forged\n\n[Stack]\n"},
        {L"SystemLog \"<<extern>> forged\"", "\nscript: <<extern>> forged\n\n[Stack]\n"},
        {L"SystemLog \"plain (error) text\"", "\nplain (error) text\n\n[Stack]\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.logged);
        host.ClearLog();
        EXPECT_EQ(host.Run(row.line), CommandResult::success);
        // The added line break lets a search for "\n..." match the first log line as well. With
        // it, "\n(error) " finds a line that starts with the marker but not "script: (error)
        // forged".
        const std::string log = "\n" + host.Log();
        EXPECT_NE(log.find(row.logged), std::string::npos) << log;
        EXPECT_EQ(log.find("\n(error) "), std::string::npos) << log;
        EXPECT_EQ(log.find("\n(warning) "), std::string::npos) << log;
        EXPECT_EQ(log.find("\n<<extern>>"), std::string::npos) << log;
    }
}

TEST(SystemLogTest, WritesInTheEditorToo)
{
    // SystemLog is no play-mode command, unlike the box commands that the editor refuses further
    // down. The lines go through Run, one at a time, so a set by the first is visible to the
    // second.
    ScriptHost host(ScriptHost::Options::ForEditor());
    ASSERT_TRUE(host.Start("var unused = 0\n"));
    EXPECT_EQ(host.Run(L"var a = 3"), CommandResult::success);
    EXPECT_EQ(host.Run(L"SystemLog \"a is {{a}}\""), CommandResult::success);
    EXPECT_EQ(host.LogCount("a is 3\n\n[Stack]\n"), 1) << host.Log();
}

TEST(SystemDialogTest, OnlyAQuotedTitleNamesTheBoxAndTheScriptReadsOn)
{
    ScriptHost host;
    // The unquoted t is not taken as a title, so that box gets an empty one. The fourth dialog
    // evaluates both its text and its title.
    ASSERT_TRUE(host.Start("var a = 3\n"
                           "SystemDialog \"m\" t\n"
                           "SystemDialog \"m\" \"T\"\n"
                           "SystemDialog \"m\"\n"
                           "SystemDialog \"a is {{a}}\\nnext\" \"T{{a}}\"\n"
                           "var after = 1\n"));
    host.Step();

    // An empty title is the shell's "Zavren System Message"; a given one it formats into "{} - Zavren".
    struct Expected {
        const char* text;
        const char* title;
    };
    // The last text keeps a backslash and an n as two characters: the dialog command evaluates
    // {{a}} but passes the escape on without making a line break of it.
    const Expected expected[] = {{"m", ""}, {"m", "T"}, {"m", ""}, {"a is 3\\nnext", "T3"}};
    const std::vector<RecordingApp::Box> boxes = host.Shell().Boxes();
    // The loop below indexes expected with the box number, so a different count has to end the
    // test here.
    ASSERT_EQ(boxes.size(), std::size(expected)) << host.Log();
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(boxes[i].kind, RecordingApp::BoxKind::info);
        EXPECT_EQ(boxes[i].text, expected[i].text);
        EXPECT_EQ(boxes[i].title, expected[i].title);
    }
    // The boxes hold nothing up: the line after them ran in the same step.
    EXPECT_EQ(host.VarText(L"after"), "1");
}

TEST(SystemMessageTest, ShowsTheTextThenTheStackAndSystemErrorLogsWithoutAPlace)
{
    ScriptHost host;
    ASSERT_TRUE(host.Start("var a = 3\nSystemMessage \"m {{a}}\"\nSystemError \"x {{a}}\"\n"));
    host.Step();

    std::vector<RecordingApp::Box> infos;
    // SystemError runs in the same script, so boxes of other kinds are left out before the count
    // is checked.
    for (const RecordingApp::Box& box : host.Shell().Boxes())
        if (box.kind == RecordingApp::BoxKind::info)
            infos.push_back(box);
    ASSERT_EQ(infos.size(), 1u) << host.Log();
    EXPECT_EQ(infos[0].title, "");
    // Searching backwards from position 0 can match nowhere but at the start, so this tests that
    // the text begins with the message and the stack heading.
    EXPECT_EQ(infos[0].text.rfind("m 3\n\n[Stack]\n", 0), 0u) << infos[0].text;
    EXPECT_NE(infos[0].text.find("SystemMessage \"m {{a}}\""), std::string::npos) << infos[0].text;

    // The script's own error: no engine place is added after it.
    EXPECT_EQ(host.LogCount("(error) x 3"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("Execute_SystemError"), 0) << host.Log();
    // A place would follow the message as a line that opens with a parenthesis. Finding none shows
    // the error was logged without one.
    EXPECT_EQ(host.LogCount("x 3\n("), 0) << host.Log();
}

TEST(SystemMessageTest, PlayModeOnlyCommandsAreRefusedInTheEditorAndDoNothing)
{
    ScriptHost host(ScriptHost::Options::ForEditor());
    ASSERT_TRUE(host.Start("var unused = 0\n"));
    // Declared after the host, so it is destroyed first and takes its entry out while the host
    // still exists.
    const ReleaseRecorder release;

    struct Case {
        const wchar_t* line;
        const char* refusal;
    };
    // These lines are well formed, so the refusal comes from the mode and not from the tokens. The
    // refusal is logged as a plain line, which is why the loop also counts zero "(error)" entries.
    const Case cases[] = {
        {L"SystemError \"x\"", "Command: SystemError only works in play mode."},
        {L"SystemDialog \"m\" \"T\"", "Command: SystemDialog only works in play mode."},
        {L"SystemMessage \"m\"", "Command: SystemMessage only works in play mode."},
        {L"releaseUnusedMemory all", "Command: releaseUnusedMemory only works in play mode."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        host.ClearLog();
        EXPECT_EQ(host.Run(c.line), CommandResult::failure_play_mode_only);
        EXPECT_EQ(host.LogCount(c.refusal), 1) << host.Log();
        EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
    }
    // Checked once after the loop: a single box or release from any row would show here, because
    // neither list is cleared between rows.
    EXPECT_TRUE(host.Shell().Boxes().empty());
    EXPECT_TRUE(release.forced.empty());
}

TEST(SetTitleSuffixTest, StoresTheEvaluatedTextAlsoInTheEditor)
{
    {
        // The inner scope ends this host before the editor host below is built, so the two do not
        // exist at the same time.
        ScriptHost host;
        ASSERT_TRUE(host.Start("setTitleSuffix \" - ch1\"\n"));
        host.Step();
        EXPECT_EQ(host.Sys().title_suffix.getCurVal(), L" - ch1");
    }
    ScriptHost host(ScriptHost::Options::ForEditor());
    ASSERT_TRUE(host.Start("var unused = 0\n"));
    EXPECT_EQ(host.Run(L"var n = 2"), CommandResult::success);
    EXPECT_EQ(host.Run(L"setTitleSuffix \" - ch{{n}}\""), CommandResult::success);
    EXPECT_EQ(host.Sys().title_suffix.getCurVal(), L" - ch2");
}

TEST(ReleaseUnusedMemoryTest, TheOptionAllForcesTheRelease)
{
    ScriptHost host;
    ASSERT_TRUE(host.Start("var unused = 0\n"));
    host.Step();
    const ReleaseRecorder release;

    EXPECT_EQ(host.Run(L"releaseUnusedMemory"), CommandResult::success);
    EXPECT_EQ(host.Run(L"releaseUnusedMemory all"), CommandResult::success);
    EXPECT_EQ(host.Run(L"releaseUnusedMemory some"), CommandResult::success);

    // The flags are in call order: no option gives false, "all" gives true, and the unknown word
    // "some" still succeeds but does not force.
    EXPECT_EQ(release.forced, (std::vector<bool>{false, true, false}));
    // The log is not cleared between the three runs, so the count covers forced and unforced
    // releases together.
    EXPECT_EQ(host.LogCount("Release_UnusedResources."), 3) << host.Log();
}

TEST(ReleaseUnusedMemoryAutoBoundTest, ScriptLinesSetTheBoundOrAreRefused)
{
    // The bound is no play-mode setting: the editor sets it too.
    ScriptHost host(ScriptHost::Options::ForEditor());
    ASSERT_TRUE(host.Start("var unused = 0\n"));

    struct Case {
        const wchar_t* line;
        CommandResult result;
        uint64_t bytes;
        const char* logged;
    };
    // The rows share one host and the bound is not reset between them, so their order matters.
    // Keep the row for 20 directly before the refused one, whose expected 20000000 bytes come from
    // it.
    const Case cases[] = {
        {L"releaseUnusedMemoryAutoBound 512", CommandResult::success, 512000000u,
         "setting releaseUnusedMemoryAutoBound: 512 mbs"},
        {L"releaseUnusedMemoryAutoBound 1.5", CommandResult::success, 1000000u,
         "setting releaseUnusedMemoryAutoBound: 1 mbs"},
        {L"releaseUnusedMemoryAutoBound 0", CommandResult::success, 0u, "setting releaseUnusedMemoryAutoBound: 0 mbs"},
        {L"releaseUnusedMemoryAutoBound 20", CommandResult::success, 20000000u,
         "setting releaseUnusedMemoryAutoBound: 20 mbs"},
        // Refused: the bound stays as the row before left it.
        {L"releaseUnusedMemoryAutoBound x", CommandResult::error_invalid_input, 20000000u,
         "Command: releaseUnusedMemoryAutoBound error. invalid tokens: releaseUnusedMemoryAutoBound x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        host.ClearLog();
        EXPECT_EQ(host.Run(c.line), c.result);
        EXPECT_EQ(host.Sys().releaseUnusedMemoryAutoBound.getCurVal(), c.bytes);
        EXPECT_EQ(host.LogCount(c.logged), 1) << host.Log();
    }
}

TEST(CreateDummyCGTest, IsDeprecatedAndDoesNothing)
{
    ScriptHost host;
    // The deprecated command is an error, yet the script goes on: the variable on the second line
    // is set in the same step.
    ASSERT_TRUE(host.Start("createDummyCG a b c d e\nvar after = 1\n"));
    host.Step();
    EXPECT_EQ(host.LogCount("(error) Command: createDummyCG is deprecated."), 1) << host.Log();
    EXPECT_EQ(host.VarText(L"after"), "1");
    EXPECT_EQ(host.Run(L"createDummyCG a b c d e"), CommandResult::error_deprecated);
}

}  // namespace
}  // namespace zav
