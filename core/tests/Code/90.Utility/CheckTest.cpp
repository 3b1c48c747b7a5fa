/*
 * Forces CHECK to fail in different surroundings and compares what comes out, character for
 * character. Without managers the report goes to the debugger output. With the core created, a
 * location's first failure goes to an error box and its repeat to the debugger output; with a log
 * manager as well, the failures are logged and the first shows a fatal box. The tests that need
 * the core share a fixture that creates it around each test. Failure counts outlive a single test,
 * so totals are compared as differences.
 */
#include "Code/90.Utility/Check.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Platform/Console.h"
#include "Support/DebugOutputCapture.h"
#include "Support/RecordingApp.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

using Testing::DebugOutputCapture;
using Testing::RecordingApp;
using BoxKind = Testing::RecordingApp::BoxKind;

// Whatever the checkout folder is called, the build's prefix map makes every path start here.
const std::string kThisFile = "Zavren/core/tests/Code/90.Utility/CheckTest.cpp";

// The tail begins right after the function name, so it carries the line break too: "\nINFO: x\n"
// for a check with a message, a bare "\n" for one without.
std::string Report(const std::string& expression, int line, const std::string& function, const std::string& tail)
{
    return "FAILED CHECK: " + expression + " \n\nFILE: " + kThisFile + " \nLINE: " + std::to_string(line) +
           " \nFUNCTION:" + function + tail;
}

TEST(CheckTest, WithoutManagersTheReportReachesOnlyTheDebuggerOutput)
{
    DebugOutputCapture debugger;
    std::ostringstream console;
    Console::Redirect debugChannel(Console::Channel::debug, console);
    Console::Redirect warningChannel(Console::Channel::warning, console);
    Console::Redirect errorChannel(Console::Channel::error, console);

    // __LINE__ and CHECK have to stay on one source line, since the report names the line of the
    // macro. Splitting them would make the expected number one too small.
    int line = __LINE__; CHECK(false, "x");
    EXPECT_EQ(debugger.Text(), "(error) " + Report("false", line, "TestBody", "\nINFO: x\n"));

    debugger.Clear();
    line = __LINE__; CHECK(false);
    EXPECT_EQ(debugger.Text(), "(error) " + Report("false", line, "TestBody", "\n"));

    debugger.Clear();
    // A wide message has to arrive as the narrow encoding of the same character. The expression is
    // quoted as written, not as its value.
    line = __LINE__; CHECK(1 + 1 == 3, L"wide \u00fc");
    EXPECT_EQ(debugger.Text(), "(error) " + Report("1 + 1 == 3", line, "TestBody", "\nINFO: wide \u00fc\n"));

    // The three channels share one stream, so a single empty string shows that none of them was
    // written to.
    EXPECT_EQ(console.str(), "");
}

TEST(CheckTest, TheExpressionRunsOnceAndATrueCheckReportsNothing)
{
    DebugOutputCapture debugger;
    const long before = FailedCheckCounts::Total();
    int calls = 0;
    // The increment makes a second evaluation visible: this check leaves calls at 1 and passes,
    // the next leaves it at 2 and fails. The total therefore grows by exactly 1.
    CHECK(++calls == 1, "never shown");
    EXPECT_EQ(calls, 1);
    CHECK(++calls == 0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(FailedCheckCounts::Total() - before, 1);
}

// The app is a member, so it exists before SetUp hands its address to the core and is destroyed
// after TearDown has removed the core.
class CheckWithCoreTest : public ::testing::Test {
protected:
    void SetUp() override { CoreMgr::Create(&app); }
    void TearDown() override { CoreMgr::Destroy(); }

    RecordingApp app;
    DebugOutputCapture debugger;
};

TEST_F(CheckWithCoreTest, RepeatedFailuresAtOneLocationRaiseOneBox)
{
    const long before = FailedCheckCounts::Total();
    int line = 0;
    // The loop makes one source line fail twice. The first pass raises the box and the second goes
    // to the debugger output, while the count for the location reaches 2.
    for (int i = 0; i < 2; ++i) {
        line = __LINE__; CHECK(false, "again");
    }
    const std::string report = Report("false", line, "TestBody", "\nINFO: again\n");

    ASSERT_EQ(app.CountOf(BoxKind::error), 1u);
    EXPECT_EQ(app.Boxes()[0].text, report);
    EXPECT_EQ(FailedCheckCounts::At(__FILE__, line), 2);
    EXPECT_EQ(FailedCheckCounts::Total() - before, 2);
    // The repeat is still visible to the developer.
    EXPECT_EQ(debugger.Text(), "(error) " + report);
}

TEST_F(CheckWithCoreTest, FailuresAtTwoLocationsRaiseTwoBoxes)
{
    // Expression and function are the same in both checks; the line tells the two locations apart,
    // so neither counts as a repeat.
    CHECK(false, "first place");
    CHECK(false, "second place");

    const auto boxes = app.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("INFO: first place\n"), std::string::npos);
    EXPECT_NE(boxes[1].text.find("INFO: second place\n"), std::string::npos);
    EXPECT_EQ(debugger.Text(), "");
}

TEST_F(CheckWithCoreTest, ACheckFailingInsideTheBoxReachesOnlyTheDebuggerOutput)
{
    int innerLine = 0;
    // The callback fails a check while the outer failure is still being shown. It is a new
    // location, yet a box for it would open inside the first one, so its report is expected in the
    // debugger output. The function name there is "operator()", because the check sits in a
    // lambda.
    app.insideErrorBox = [&innerLine] {
        innerLine = __LINE__; CHECK(false, "inside");
    };
    const int outerLine = __LINE__; CHECK(false, "outside");

    const auto boxes = app.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Report("false", outerLine, "TestBody", "\nINFO: outside\n"));
    EXPECT_EQ(debugger.Text(), "(error) " + Report("false", innerLine, "operator()", "\nINFO: inside\n"));
    EXPECT_EQ(FailedCheckCounts::At(__FILE__, innerLine), 1);
}

TEST_F(CheckWithCoreTest, ConcurrentFailuresAtOneLocationAreAllCountedUnderOneBox)
{
    constexpr int kThreads = 4;
    constexpr int kFailuresPerThread = 50;
    // Atomic because the threads all store to it, though they store the same number.
    std::atomic<int> line{0};
    auto fail = [&line] {
        for (int i = 0; i < kFailuresPerThread; ++i) {
            line = __LINE__; CHECK(false, "shared place");
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(fail);
    // The counts are final only after the joins: 4 threads with 50 failures each give 200.
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(FailedCheckCounts::At(__FILE__, line), kThreads * kFailuresPerThread);
    EXPECT_EQ(app.CountOf(BoxKind::error), 1u);
}

TEST_F(CheckWithCoreTest, WithALogManagerTheFirstFailureShowsTheFatalBoxOnce)
{
    std::ostringstream console;
    Console::Redirect debugChannel(Console::Channel::debug, console);
    Testing::TempGameDir game;
    game.Write("Config/settings.xml", "<BrindleNovel><Settings /></BrindleNovel>");
    // Cached files are dropped before and after the test, so that neither this test nor a later
    // one works with settings read from another folder.
    NHelperXML::ResetFileCachesForTests();
    int line = 0;
    {
        Testing::ScopedStreamLoadMgr loader(game.WPath(), game.WPath());
        CLogMgr::Create(loader.Get());
        for (int i = 0; i < 2; ++i) {
            line = __LINE__; CHECK(false, "logged");
        }
        // The log manager goes while the loader it was created with still exists, and before
        // debug.txt is read back.
        CLogMgr::Destroy();
    }
    NHelperXML::ResetFileCachesForTests();

    const std::string report = Report("false", line, "TestBody", "\nINFO: logged\n");
    const auto boxes = app.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::fatal);
    EXPECT_EQ(boxes[0].text, report);
    // Both failures are written to the log as plain entries, one after the other.
    EXPECT_NE(debugger.Text().find(report + report), std::string::npos) << debugger.Text();
    // The waiting report drops entries still queued, so under load it may open the file.
    const std::string file = game.Read("debug.txt").value_or("");
    const size_t at = file.find(report + report);
    ASSERT_NE(at, std::string::npos) << file;
    // The reports must start a line of their own, which rules out a prefix such as "(error) " in
    // the file.
    EXPECT_TRUE(at == 0 || file[at - 1] == '\n') << file;
}

}  // namespace
}  // namespace zav
