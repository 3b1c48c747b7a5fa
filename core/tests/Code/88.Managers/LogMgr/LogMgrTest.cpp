// The log manager: the file, what is written when, popups, console capture and failed checks.
#include "Code/88.Managers/LogMgr/LogMgr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/Commands/Command.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Console.h"
#include "Platform/Os.h"
#include "Support/RecordingApp.h"
#include "Support/ScriptHost.h"
#include "Support/ShellHost.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

using Testing::RecordingApp;
using BoxKind = Testing::RecordingApp::BoxKind;

// The debugger output, which every entry reaches on the "logmgr" worker. An entry containing the
// held marker keeps the worker waiting until Release, so tests can queue entries behind it.
class Debugger {
public:
    // The sink keeps a pointer to this object, so it must be taken out again before the object
    // goes away.
    Debugger()
    {
        Os::SetDebugOutputSink([this](std::string_view text) { Receive(text); });
    }
    // Releases first: a worker still waiting in Receive uses the mutex and condition of this
    // object. Only then is the sink replaced by an empty one.
    ~Debugger()
    {
        Release();
        Os::SetDebugOutputSink({});
    }

    // The hold applies to any entry that contains the marker; an empty marker means nothing is
    // held.
    void HoldAt(std::string marker)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _holdMarker = std::move(marker);
    }
    // Returns once the worker is parked inside Receive. From then on new entries pile up in the
    // queue, which makes the order of events in a test certain.
    void WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait(lock, [this] { return _holding; });
    }
    // Clearing the marker is what ends the worker's wait. Everyone is notified because
    // WaitUntilHeld sleeps on the same condition.
    void Release()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _holdMarker.clear();
        _changed.notify_all();
    }
    std::string Text() const
    {
        // The worker appends while tests read, so the text is copied under the lock.
        std::lock_guard<std::mutex> lock(_mutex);
        return _text;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _text.clear();
    }

    // Runs on the worker for every entry, outside the sink's lock.
    std::function<void(std::string_view)> onEntry;

private:
    void Receive(std::string_view text)
    {
        {
            std::unique_lock<std::mutex> lock(_mutex);
            // Appended before any hold, so a held entry can already be seen through Text.
            _text += text;
            if (!_holdMarker.empty() && text.find(_holdMarker) != std::string_view::npos) {
                _holding = true;
                _changed.notify_all();
                // Waiting gives up the mutex, so Text, HoldAt and Release can be called while the
                // worker is held.
                _changed.wait(lock, [this] { return _holdMarker.empty(); });
                _holding = false;
            }
        }
        if (onEntry)
            onEntry(text);
    }

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::string _text;
    std::string _holdMarker;
    bool _holding = false;
};

// Sets none of the optional attributes for skipping, support or switching the debug log off, so
// tests using it see the defaults. The raw string begins with the XML declaration because nothing
// may stand before one.
constexpr const char* kPlainSettings = R"(<?xml version="1.0"?>
<BrindleNovel>
	<Settings InitialScript="main.txt" />
	<GameSettings />
</BrindleNovel>
)";

// Counts matches that do not overlap, since the search goes on behind each hit: "aa" is found once
// in "aaa". The part must not be empty, or the search would never move on.
int Count(const std::string& text, std::string_view part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class LogMgrTest : public ::testing::Test {
protected:
    // Called by gtest and also by hand between the cases of a loop. It makes the test's thread the
    // core thread, on which popups are shown, and drops the file caches so that settings read
    // earlier are not used again.
    void SetUp() override
    {
        CoreHelper::CoreVars(true);
        CoreHelper::CoreVars().core_thread_id = std::this_thread::get_id();
        NHelperXML::ResetFileCachesForTests();
        debugger.Clear();
    }

    void TearDown() override
    {
        // The log manager goes first, while the core, shell and loader it was started with still
        // exist. The Exists checks allow a second call, which happens when a loop has torn down by
        // hand, and cover tests that never started everything.
        if (CLogMgr::Exists())
            CLogMgr::Destroy();
        if (CoreMgr::Exists())
            CoreMgr::Destroy();
        loader.reset();
        NHelperXML::ResetFileCachesForTests();
        CoreHelper::CoreVars(true);
    }

    // A game whose settings carry the given "Settings" section, a core with a recording shell of the
    // given host type, and the log manager.
    CLogMgr& Start(int appType = 2, const std::string& settings = kPlainSettings)
    {
        // Set before the core and the log manager are created, since the log behaves differently
        // by host type from its first line on.
        CoreHelper::CoreVars().app_type = appType;
        app = std::make_unique<RecordingApp>(appType);
        CoreMgr::Create(app.get());
        game.Write("Config/settings.xml", settings);
        // A player's copy from an earlier start in the same test would win over the game's settings.
        user.Remove("Config/settings.xml");
        // Without this a case that writes no file could read the one of the case before it.
        user.Remove("debug.txt");
        loader.emplace(game.WPath(), user.WPath());
        EXPECT_TRUE(loader->Initialised());
        return CLogMgr::Create(loader->Get());
    }

    // Everything queued is written and the file closed.
    std::string FinishAndReadFile()
    {
        // Shutdown writes out the queue and closes the file, so the text read next is complete. A
        // missing file gives a marker text that shows up in failure messages.
        CLogMgr::GetInstance().Shutdown();
        return user.Read("debug.txt").value_or("<no debug.txt>");
    }

    // Changes the text mode of the topmost state and creates one first if the core has none yet.
    void SetTextReadMethod(TextReadMethod method)
    {
        auto& states = CoreMgr::GetInstance().vnstates;
        if (states.empty())
            states.push_back(std::make_shared<VNState>());
        states.back()->pSysVars->sysTextReadMethod = method;
    }

    // Only boxes of the error kind; those of failed checks are fatal ones and are counted
    // separately. An offer that the shell refused is included too.
    std::vector<std::string> ErrorBoxes() const
    {
        std::vector<std::string> texts;
        for (const auto& box : app->Boxes())
            if (box.kind == BoxKind::error)
                texts.push_back(box.text);
        return texts;
    }

    Debugger debugger;
    Testing::TempGameDir game;
    Testing::TempGameDir user;
    std::unique_ptr<RecordingApp> app;
    std::optional<Testing::ScopedStreamLoadMgr> loader;
};

// DD-MM-YYYY HH:MM:SS
bool IsLogTime(std::string_view text)
{
    // Each 9 stands for any digit and every other character for itself. Only the form is checked,
    // not whether the date exists, and a day written with one digit fails on the length.
    constexpr std::string_view shape = "99-99-9999 99:99:99";
    if (text.size() != shape.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool ok = shape[i] == '9' ? (text[i] >= '0' && text[i] <= '9') : text[i] == shape[i];
        if (!ok)
            return false;
    }
    return true;
}

TEST_F(LogMgrTest, TheFileStartsWithTheHeader)
{
    Start(2);
    const std::string file = FinishAndReadFile();

    const std::string created = "log created (d-m-y): ";
    ASSERT_EQ(file.substr(0, created.size()), created) << file;
    const size_t timeEnd = file.find('\n');
    ASSERT_NE(timeEnd, std::string::npos);
    EXPECT_TRUE(IsLogTime(std::string_view(file).substr(created.size(), timeEnd - created.size()))) << file;
    const std::string rest = file.substr(timeEnd + 1);
    // The usage number is the host type passed to Start, here 2.
    const std::string expected = "filepath: " + user.Path() + "debug.txt \n\nCore Version: 17.5.0\nEngine Usage: 2\n";
    // Compares only the beginning, as more lines follow the header.
    EXPECT_EQ(rest.substr(0, expected.size()), expected) << file;
}

// Host type 1 keeps no copy in memory, while type 2 keeps one that is identical to the file.
TEST_F(LogMgrTest, TheInMemoryLogIsKeptForHostsOtherThanThePlayer)
{
    struct Case {
        int appType;
        bool kept;
    };
    for (const Case& c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.appType);
        CLogMgr& log = Start(c.appType);
        log.LogActual(std::wstring(L"an entry"));
        const std::string file = FinishAndReadFile();
        // Passing true takes the text out, which is why the next call finds nothing. A call with
        // false leaves it in place.
        const std::string inMemory = NHelper::ws2s(log.GetLogText(true));
        EXPECT_EQ(inMemory, c.kept ? file : "");
        EXPECT_EQ(log.GetLogText(false), L"");
        // Each case needs a log manager of its own, so the fixture is run down and set up again by
        // hand.
        TearDown();
        SetUp();
    }
}

// Warnings and errors get a prefix, messages and unknown kinds none. A line break is added only
// where the text lacks one: "broken" already ends in one and must not be followed by an empty
// line.
TEST_F(LogMgrTest, EachKindIsWrittenWithItsPrefixAndVerboseNeverReachesTheFile)
{
    struct Case {
        CLogMgr::LogType type;
        std::wstring text;
        std::string line;  // as it must appear in the file; empty: never written
    };
    const Case cases[] = {
        {CLogMgr::normal, L"plain entry", "plain entry\n"},
        {CLogMgr::warning, L"careful", "(warning) careful\n"},
        {CLogMgr::error, L"broken\n", "(error) broken\n"},
        {CLogMgr::message, L"for the player", "for the player\n"},
        {CLogMgr::verbose, L"frame pacing trace", ""},
        {static_cast<CLogMgr::LogType>(9), L"odd kind", "odd kind\n"},
    };
    CLogMgr& log = Start(2);
    for (const Case& c : cases)
        log.LogActual(c.text, c.type);
    log.LogActual(std::wstring());
    const std::string file = FinishAndReadFile();

    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.text));
        if (c.line.empty()) {
            EXPECT_EQ(Count(file, NHelper::ws2s(c.text)), 0) << file;
            // The developer still sees it.
            EXPECT_EQ(Count(debugger.Text(), NHelper::ws2s(c.text)), 1);
        } else {
            // The leading line break ties the match to the start of a line, so a prefix that
            // should not be there would fail the test.
            EXPECT_EQ(Count(file, "\n" + c.line), 1) << file;
        }
    }
    // The error and the message; an empty text is no entry and no popup.
    EXPECT_EQ(ErrorBoxes().size(), 2u);
}

// A run writes so much to the log at most: past it lines are dropped, after one notice, in the file
// and the in-memory log alike; the developer's debugger output still has every line.
TEST_F(LogMgrTest, PastItsBoundForARunTheLogDropsLinesAfterOneNotice)
{
    // 64 shifted left by 20 is 67,108,864 bytes, or 64 MiB.
    EXPECT_EQ(CLogMgr::kDefaultMaxRunBytes, std::uint64_t{64} << 20);
    CLogMgr& log = Start(2);
    log.LogActual(std::wstring(L"before the bound"), CLogMgr::normal, true);
    const std::string header = NHelper::ws2s(log.GetLogText(false));
    constexpr std::uint64_t kBound = 4096;
    // The header and at least one of the long lines must fit under the small bound, otherwise the
    // test would show only the notice. 1100 is a little more than one line with its prefix.
    ASSERT_LT(header.size() + 1100, kBound);
    log.SetMaxRunBytesForTests(kBound);
    const std::wstring kilobyte(1000, L'k');
    // Twenty lines of about 1,010 bytes are some 20,000, far past 4,096, so only the first few
    // fit. Odd lines are errors, and they are dropped like the rest.
    for (int i = 0; i < 20; ++i)
        log.LogActual(fmt::format(L"line {} {}", i, kilobyte), i % 2 ? CLogMgr::error : CLogMgr::normal);
    const std::string file = FinishAndReadFile();

    const std::string notice = "(warning) the log reached its bound of 4096 bytes for one run; later lines are dropped\n";
    EXPECT_EQ(Count(file, notice), 1) << file.size();
    EXPECT_EQ(file.substr(file.size() - notice.size()), notice) << "the notice is the last line";
    // The notice itself may go past the bound; nothing else may.
    EXPECT_LE(file.size(), kBound + notice.size());
    // Lines are dropped whole. As each is shorter than 1100 bytes, the file must have come at
    // least that close to the bound before one no longer fitted.
    EXPECT_GT(file.size(), kBound - 1100) << "lines that fit are written";
    EXPECT_EQ(Count(file, "line 19 "), 0);
    EXPECT_EQ(NHelper::ws2s(log.GetLogText(true)), file);
    EXPECT_EQ(Count(debugger.Text(), "line 19 "), 1);
}

// While text is being skipped the file takes errors only, unless logDuringSkip is set. The
// debugger output is not filtered and has the normal entry in both cases.
TEST_F(LogMgrTest, WhileSkippingOnlyErrorsAreWrittenUnlessTheSettingsAskForAll)
{
    struct Case {
        const char* settings;
        bool normalWritten;
    };
    const Case cases[] = {
        {kPlainSettings, false},
        {R"(<BrindleNovel><Settings logDuringSkip="yes" /></BrindleNovel>)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        CLogMgr& log = Start(1, c.settings);
        SetTextReadMethod(TextReadMethod::read_skip);
        log.LogActual(std::wstring(L"normal while skipping"), CLogMgr::normal);
        log.LogActual(std::wstring(L"error while skipping"), CLogMgr::error);
        // Switched back without waiting for the worker, so what counts is the mode at the time of
        // the call and not at the time of writing.
        SetTextReadMethod(TextReadMethod::normal);
        log.LogActual(std::wstring(L"normal after skipping"), CLogMgr::normal);
        const std::string file = FinishAndReadFile();

        EXPECT_EQ(Count(file, "normal while skipping"), c.normalWritten ? 1 : 0) << file;
        EXPECT_EQ(Count(file, "(error) error while skipping"), 1) << file;
        EXPECT_EQ(Count(file, "normal after skipping"), 1) << file;
        EXPECT_EQ(Count(debugger.Text(), "normal while skipping"), 1);
        TearDown();
        SetUp();
    }
}

// Text mode alone is not enough: with gameplaymode off, an entry is written even though the state
// says skip.
TEST_F(LogMgrTest, SkippingNeedsPlayMode)
{
    CLogMgr& log = Start(2);
    CoreHelper::CoreVars().gameplaymode = false;
    SetTextReadMethod(TextReadMethod::read_skip);
    log.LogActual(std::wstring(L"edited while skipping"));
    EXPECT_EQ(Count(FinishAndReadFile(), "edited while skipping"), 1);
}

// Holding the worker on the first entry guarantees that the next two are still queued when the
// queue is cleared. The entry already in the worker's hands is finished, and the clearing leaves a
// line of its own.
TEST_F(LogMgrTest, ClearRemainingLogsDropsWhatIsStillQueued)
{
    CLogMgr& log = Start(2);
    debugger.HoldAt("being written");
    log.LogActual(std::wstring(L"being written"));
    debugger.WaitUntilHeld();
    log.LogActual(std::wstring(L"dropped one"));
    log.LogActual(std::wstring(L"dropped two"));
    log.ClearRemainingLogs();
    debugger.Release();
    const std::string file = FinishAndReadFile();

    EXPECT_NE(file.find("being written\nClearRemainingLogs\n"), std::string::npos) << file;
    EXPECT_EQ(Count(file, "dropped"), 0) << file;
}

// Whether logging is on is decided when an entry is queued, not when it is written. The second
// entry is still waiting when the switch goes off and is written all the same, while the third
// never gets into the queue.
TEST_F(LogMgrTest, EntriesQueuedBeforeLoggingIsSwitchedOffAreWritten)
{
    CLogMgr& log = Start(2);
    debugger.HoldAt("queued first");
    log.LogActual(std::wstring(L"queued first"));
    debugger.WaitUntilHeld();
    log.LogActual(std::wstring(L"queued second"));
    log.SetEnabled(false);
    log.LogActual(std::wstring(L"while off"));
    debugger.Release();
    log.SetEnabled(true);
    const std::string file = FinishAndReadFile();

    EXPECT_NE(file.find("queued first\nqueued second\n"), std::string::npos) << file;
    EXPECT_EQ(Count(file, "while off"), 0) << file;
}

// Console output is gathered on the side and put in front of the next entry under an <<extern>>
// heading, which keeps the file in the order things happened. The parts of one statement are
// joined by a space, giving "library says 42".
TEST_F(LogMgrTest, ConsoleOutputBetweenTwoEntriesIsWrittenBeforeTheSecond)
{
    CLogMgr& log = Start(2);
    log.LogActual(std::wstring(L"first entry"));
    Console::Debug{} << "library says" << 42;
    Console::Warning{} << "library warns";
    log.LogActual(std::wstring(L"second entry"));
    const std::string file = FinishAndReadFile();

    EXPECT_NE(file.find("first entry\n\n<<extern>>\nlibrary says 42\nlibrary warns\n\nsecond entry\n"),
              std::string::npos)
        << file;
}

TEST_F(LogMgrTest, CapturedErrorOutputIsWrittenOnceAndShownOnceOnOneErrorLine)
{
    // Taken by the next popup pass, by the next plain entry, or joined onto the next error as its reason.
    enum class TakenBy { update, entry, error };
    struct Case {
        TakenBy by;
        const char* written;
    };
    const Case cases[] = {
        {TakenBy::update, "(error) <<extern>> library failed: bad chunk\n"},
        {TakenBy::entry, "(error) <<extern>> library failed: bad chunk\n"},
        {TakenBy::error, "(error) model refused: library failed: bad chunk\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        CLogMgr& log = Start(1);
        // Line breaks and indents inside the captured text are folded into single spaces, so
        // "library failed:" and "bad chunk" end up on one line.
        Console::Error{} << "\nlibrary failed:\n  bad chunk\n";
        if (c.by == TakenBy::entry)
            log.LogActual(std::wstring(L"next entry"));
        else if (c.by == TakenBy::error)
            log.LogActual(std::wstring(L"model refused"), CLogMgr::error);
        else
            log.Update();
        // A further pass gives a waiting popup its chance to be shown and must not report the same
        // text again.
        log.Update();
        const std::string file = FinishAndReadFile();
        // Passes after the shutdown must not bring the text back either; the count of boxes below
        // covers them too.
        for (int tick = 0; tick < 3; ++tick)
            log.Update();

        EXPECT_EQ(Count(file, c.written), 1) << file;
        EXPECT_EQ(Count(file, "(error) \n"), 0) << file;
        // Adds up the mentions over all boxes, so a repeat inside one box is caught as well as a
        // second box.
        int shown = 0;
        for (const std::string& box : ErrorBoxes())
            shown += Count(box, "library failed");
        EXPECT_EQ(shown, 1);
        TearDown();
        SetUp();
    }
}

TEST_F(LogMgrTest, AnErrorPopupOutsidePlayModeIsDroppedUnseen)
{
    CLogMgr& log = Start(2);
    CoreHelper::CoreVars().gameplaymode = false;
    // Queued from another thread, so only the core thread's Update deals with it.
    std::thread([&log] { log.LogActual(std::wstring(L"editor error"), CLogMgr::error); }).join();
    // Outside play mode the pass throws the popup away instead of keeping it. The second pass,
    // back in play mode, therefore finds nothing, while the file still has the entry.
    log.Update();
    CoreHelper::CoreVars().gameplaymode = true;
    log.Update();

    EXPECT_TRUE(ErrorBoxes().empty());
    EXPECT_EQ(Count(FinishAndReadFile(), "(error) editor error"), 1);
}

TEST_F(LogMgrTest, AMessagePopupIsShownInEveryModeWithTheGamesSupportLineIfAny)
{
    const std::pair<const char*, const char*> cases[] = {
        {kPlainSettings, "[Zavren] \nhello player\n\n\n"},
        {R"(<BrindleNovel><Settings InitialScript="main.txt" SupportAddress="help@example.org" /></BrindleNovel>)",
         "[Zavren] \nhello player\n\n\nSupport: help@example.org"},
    };
    for (const auto& [settings, box] : cases) {
        SCOPED_TRACE(settings);
        CLogMgr& log = Start(2, settings);
        CoreHelper::CoreVars().gameplaymode = false;
        // Unlike an error, a message is shown with play mode off. Logged on the core thread, it is
        // on screen when the call returns, without an Update.
        log.LogActual(std::wstring(L"hello player"), CLogMgr::message);

        const auto boxes = ErrorBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], box);
        TearDown();
        SetUp();
    }
}

TEST_F(LogMgrTest, AShellThatLogsWhileShowingABoxNeitherDeadlocksNorLosesThePopup)
{
    CLogMgr& log = Start(1);
    int shown = 0;
    app->insideErrorBox = [&shown] {
        // Only the first box logs; if every box did, each would bring on another one.
        if (shown++ == 0)
            ZAV_LOG_ERROR(L"logged by the box");
    };
    log.LogActual(std::wstring(L"outer error"), CLogMgr::error);
    // Whatever was queued while the first box was open has been shown by the end of this pass,
    // behind the outer error.
    log.Update();

    const auto boxes = ErrorBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Count(boxes[0], "outer error"), 1);
    EXPECT_EQ(Count(boxes[1], "logged by the box"), 1);
}

// A mistake that a command and a layer beneath it both report: the log has both lines with the
// engine's source places, the player one box per mistake that says what happened, without them.
TEST(LogMgrBoxes, OneMistakeOpensOneBoxWithoutTheEnginesSourcePlace)
{
    Testing::ScriptHost::Options options;
    options.appType = 1;
    Testing::ScriptHost host(options);
    ASSERT_TRUE(host.Start("twoLayers\ntwoLayers\nSystemLog \"the end\"\n"));
    // Registered after Start but before the first step, so the script's first line finds the
    // command. The returned object is kept for the length of the test.
    const CCommandMgr::TestCommandRegistration registration =
        CCommandMgr::GetInstance().RegisterCommandForTest(std::make_shared<NCommand>(
            L"twoLayers",
            [](const ParseInfo&) {
                ZAV_LOG_ERROR(L"picture 'tiles.png' is missing");
                ZAV_LOG_ERROR(L"map 'floor.json' not read");
                return CommandResult::failure_error_handled;
            },
            std::vector<std::wstring>{}, 1, 1, 0));
    // The third script line shows that both calls are done. Looking for the line break right after
    // the text keeps the quoted command line itself from matching.
    ASSERT_TRUE(host.StepUntil([&] { return host.LogCount("the end\n") > 0; })) << host.Log();

    const std::string log = host.Log();
    // In the log a line break and the C++ source place follow each error text.
    const std::string located = "\n(Zavren/core/tests/Code/88.Managers/LogMgr/LogMgrTest.cpp:";
    EXPECT_EQ(Count(log, "picture 'tiles.png' is missing" + located), 2) << log;
    EXPECT_EQ(Count(log, "map 'floor.json' not read" + located), 2) << log;
    std::vector<std::string> boxes;
    for (const auto& box : host.Shell().Boxes())
        boxes.push_back(box.text);
    // Four errors were logged, two by each call, but only the first of each call opens a box.
    ASSERT_EQ(boxes.size(), 2u);
    for (int line = 1; line <= 2; ++line) {
        const std::string& box = boxes[static_cast<std::size_t>(line - 1)];
        // A reverse search limited to position 0 is a test for "starts with". The script line
        // number, 1 or 2, tells which call the box belongs to.
        EXPECT_EQ(box.rfind("[Zavren] \n/scripts/main.txt:" + std::to_string(line) +
                                ": picture 'tiles.png' is missing\n\n\n",
                            0),
                  0u)
            << box;
        EXPECT_EQ(Count(box, "floor.json"), 0) << box;
        EXPECT_EQ(Count(box, ".cpp"), 0) << box;
    }
}

// A popup leaves the queue only when the shell says it has shown it. Until then it stays in front
// and is offered again, and later ones wait behind it.
TEST_F(LogMgrTest, APopupTheBoxCouldNotTakeStaysInFront)
{
    CLogMgr& log = Start(1);
    app->errorBoxAnswer = false;
    log.LogActual(std::wstring(L"popup A"), CLogMgr::error);
    log.LogActual(std::wstring(L"popup B"), CLogMgr::error);
    app->errorBoxAnswer = true;
    log.Update();
    log.Update();

    std::string order;
    for (const std::string& box : ErrorBoxes())
        order += Count(box, "popup A") ? 'A' : 'B';
    // Offered while refused twice (once per entry), then taken in order.
    EXPECT_EQ(order, "AAAB");
}

// A failed check normally waits until its report is in the file. On the log worker that would mean
// waiting for itself, so there the report is written directly, still in its place between the
// entries around it.
TEST_F(LogMgrTest, AFailedCheckOnTheLogWorkerWritesItsReportWithoutWaitingForItself)
{
    CLogMgr& log = Start(1);
    log.LogActual(std::wstring(L"queued before the check"));
    ASSERT_TRUE(log.RunOnWorkerForTests([] { CHECK(false, "inside the log worker"); }, true));
    log.LogActual(std::wstring(L"queued after the check"));
    const std::string file = FinishAndReadFile();

    EXPECT_EQ(Count(file, "FAILED CHECK: false"), 1) << file;
    EXPECT_NE(file.find("queued before the check\nFAILED CHECK: false"), std::string::npos) << file;
    EXPECT_NE(file.find("INFO: inside the log worker\nqueued after the check\n"), std::string::npos) << file;
    EXPECT_EQ(app->CountOf(BoxKind::fatal), 1u);
}

// CHECK returns only when its report is written, and it blocks the core thread until then. With
// the worker held, a second thread has to let it go.
TEST_F(LogMgrTest, AFailedCheckIsInTheFileAfterWhatWasQueuedBeforeItWhenTheCallReturns)
{
    CLogMgr& log = Start(1);
    debugger.HoldAt("queued before the check");
    log.LogActual(std::wstring(L"queued before the check"));
    debugger.WaitUntilHeld();
    log.LogActual(std::wstring(L"queued behind it"));
    // Lets the worker go once the report is on its way (the box comes just before it is queued).
    std::thread release([this] {
        // Waits for the fatal box, but for no more than 2000 rounds of a millisecond, so a box
        // that never comes ends in a failed expectation and not in a hang.
        for (int waited = 0; waited < 2000 && app->CountOf(BoxKind::fatal) == 0; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Leaves the checking thread time to get from the box to queueing its report before the
        // worker moves on.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        debugger.Release();
    });
    CHECK(false, "core thread report");
    release.join();
    // Read before the shutdown, because the report has to be in the file as soon as CHECK returns,
    // not just after a final flush.
    const std::string written = user.Read("debug.txt").value_or("");
    const std::string file = FinishAndReadFile();

    EXPECT_EQ(Count(written, "INFO: core thread report\n"), 1) << written;
    // What was queued before the report says why it came: written first, never dropped.
    const std::size_t queued = written.find("queued behind it\n");
    EXPECT_NE(queued, std::string::npos) << written;
    EXPECT_LT(queued, written.find("FAILED CHECK: false")) << written;
    EXPECT_EQ(Count(file, "queued behind it"), 1) << file;
    EXPECT_EQ(app->CountOf(BoxKind::fatal), 1u);
}

// The stream loader is set up before the log can be opened: what it found wrong still reaches the file.
TEST_F(LogMgrTest, ErrorsEchoedBeforeTheFirstLogManagerAreWrittenOnceWhenAsked)
{
    // Forgets errors kept by earlier tests in the same process, which would otherwise be written
    // here too.
    CLogMgr::ResetProcessStateForTests();
    CLogMgr::Log(CLogMgr::error, std::string_view("said before the log"));
    CLogMgr::Log(CLogMgr::normal, std::string_view("plain before the log"));
    CLogMgr& log = Start(1);
    // Only this call writes the kept errors. It uses them up, so the second one adds nothing, and
    // normal entries from before the log are not kept at all.
    log.LogEarlyErrors();
    log.LogEarlyErrors();
    const std::string file = FinishAndReadFile();

    EXPECT_EQ(Count(file, "(error) said before the log"), 1) << file;
    EXPECT_EQ(Count(file, "plain before the log"), 0) << file;
}

// Popups do not depend on the file: after the shutdown an error is no longer written but still
// opens its box.
TEST_F(LogMgrTest, AfterShutdownEntriesAreNotWrittenButErrorsStillQueuePopups)
{
    CLogMgr& log = Start(1);
    log.Shutdown();
    log.LogActual(std::wstring(L"too late"));
    log.LogActual(std::wstring(L"late error"), CLogMgr::error);
    // Reads the file directly, since the log is already shut down.
    const std::string file = user.Read("debug.txt").value_or("");

    EXPECT_NE(file.find("destroying CLogMgr\n"), std::string::npos) << file;
    EXPECT_EQ(Count(file, "too late"), 0);
    EXPECT_EQ(Count(file, "late error"), 0);
    EXPECT_EQ(ErrorBoxes().size(), 1u);
}

// Set up by hand because Start would write a settings file. Creating the log manager without one
// raises a failed check and leaves logging disabled.
TEST_F(LogMgrTest, WithoutASettingsDocumentLoggingStaysOff)
{
    CoreHelper::CoreVars().app_type = 1;
    app = std::make_unique<RecordingApp>(1);
    CoreMgr::Create(app.get());
    loader.emplace(game.WPath(), user.WPath());
    const long before = FailedCheckCounts::Total();
    CLogMgr& log = CLogMgr::Create(loader->Get());
    EXPECT_GT(FailedCheckCounts::Total(), before);
    EXPECT_FALSE(log.IsEnabled());

    log.LogActual(std::wstring(L"nowhere"));
    log.LogActual(std::wstring(L"still a popup"), CLogMgr::error);
    log.Shutdown();
    EXPECT_FALSE(user.Exists("debug.txt"));
    // Disabled logging does not reach the debugger either, unlike the disableDebugLog setting,
    // which only keeps the file closed.
    EXPECT_EQ(Count(debugger.Text(), "nowhere"), 0);
    ASSERT_FALSE(ErrorBoxes().empty());
    // The missing settings may have caused boxes of their own, so only the latest is looked at.
    EXPECT_EQ(Count(ErrorBoxes().back(), "still a popup"), 1);
}

TEST_F(LogMgrTest, DisableDebugLogKeepsTheFileClosedButEntriesReachTheDebugger)
{
    CLogMgr& log = Start(2, R"(<BrindleNovel><Settings disableDebugLog="1" /></BrindleNovel>)");
    log.LogActual(std::wstring(L"only for the developer"));
    // Waits for the worker to empty the queue; before that the debugger text could still lack the
    // entry.
    log.Shutdown();
    EXPECT_FALSE(user.Exists("debug.txt"));
    EXPECT_EQ(Count(debugger.Text(), "only for the developer"), 1);
}

// ---- Timing lines ----

std::int64_t g_fakeNowNs = 0;
// A plain function, because the timer is given its clock as a function pointer. The time it
// returns moves only when the test changes the variable.
std::int64_t FakeNowNs() { return g_fakeNowNs; }

TEST_F(LogMgrTest, LogClockPassedLogsFromItsThreshold)
{
    struct Case {
        float thresholdMs;
        std::int64_t elapsedNs;
        const char* logged;  // empty: silent
    };
    // Time is compared in whole microseconds and the threshold itself counts: 2,999,999 ns is
    // 2,999 µs and stays silent, 3,000,000 ns is 3,000 µs and is logged. A threshold of 0 logs
    // even when no time has passed.
    const Case cases[] = {
        {3.0f, 2'999'999, ""},  // 2,999 whole microseconds
        {3.0f, 3'000'000, "LogClockPassed: 3.00ms (block, thread: "},
        {0.0f, 0, "LogClockPassed: 0.00ms (block, thread: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsedNs);
        // Host type 2, because the text is read from memory below and the player's log keeps none.
        CLogMgr& log = Start(2);
        g_fakeNowNs = 1'000'000'000;
        {
            // The timer reads the clock when it is created and again at the closing brace, where
            // it logs. The clock has to be moved on between the two.
            LogClockPassed timer(L"block", c.thresholdMs, &FakeNowNs);
            g_fakeNowNs += c.elapsedNs;
        }
        FinishAndReadFile();
        const std::string text = NHelper::ws2s(log.GetLogText(true));
        if (*c.logged)
            EXPECT_EQ(Count(text, c.logged), 1) << text;
        else
            EXPECT_EQ(Count(text, "(block, thread: "), 0) << text;
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace zav
