#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <linux/sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Console.h"
#include "Platform/Os.h"

namespace {

using namespace zav;

struct TracerCase {
    const char* name;
    const char* status;
    bool traced;
};

constexpr const char* kStatusSample =
    "Name:\ttest_Platform\n"
    "Umask:\t0022\n"
    "State:\tR (running)\n"
    "Tgid:\t4711\n"
    "Ngid:\t0\n"
    "Pid:\t4711\n"
    "PPid:\t4700\n"
    "TracerPid:\t%s\n"
    "Uid:\t1000\t1000\t1000\t1000\n"
    "Gid:\t1000\t1000\t1000\t1000\n";

std::string StatusWithTracer(const char* pid)
{
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), kStatusSample, pid);
    return buffer;
}

// A library loaded after the start, as SDL loads the GL driver, outlives the closing of its handle.
TEST(OsLoadedLibraries, ALibraryOpenedLaterStaysLoadedOnceClosed)
{
    constexpr const char* kLater = "libEGL_mesa.so.0";
    void* handle = dlopen(kLater, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    Os::KeepLoadedLibrariesResident();
    ASSERT_EQ(dlclose(handle), 0);
    void* again = dlopen(kLater, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(again, nullptr);
    if (again)
        dlclose(again);
}

TEST(OsTracerPid, ReadsWhetherATracerIsNamed)
{
    const std::string fullUntraced = StatusWithTracer("0");
    const std::string fullTraced = StatusWithTracer("1234");
    const TracerCase cases[] = {
        {"zero", "TracerPid:\t0", false},
        {"pid", "TracerPid:\t1234", true},
        {"pid with newline", "TracerPid:\t1234\n", true},
        {"full status, untraced", fullUntraced.c_str(), false},
        {"full status, traced", fullTraced.c_str(), true},
        {"no TracerPid line", "Name:\tbash\nPid:\t12\nPPid:\t1\n", false},
        {"empty text", "", false},
        {"key inside another line", "NotTracerPid:\t99\nTracerPid:\t0\n", false},
    };
    for (const TracerCase& c : cases)
        EXPECT_EQ(Os::ParseTracerPid(c.status), c.traced) << c.name;
}

TEST(OsExecutable, PathNamesThisTestProgram)
{
    const std::string path = Os::ExecutablePath();
    ASSERT_GE(path.size(), 14u);
    EXPECT_EQ(path.substr(path.size() - 14), "/test_Platform");
    EXPECT_EQ(Os::ExecutableDirectory() + "test_Platform", path);
}

TEST(OsDebugOutput, GoesToTheSinkThenBackToStandardError)
{
    std::string received;
    Os::SetDebugOutputSink([&](std::string_view text) { received.append(text); });
    testing::internal::CaptureStderr();
    Os::DebugOutput("to the sink\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(received, "to the sink\n");

    Os::SetDebugOutputSink({});
    testing::internal::CaptureStderr();
    Os::DebugOutput("to stderr\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
    EXPECT_EQ(received, "to the sink\n");
}

// The crash handler runs in a child process: each case crashes there and the parent reads what
// was left behind.
class OsCrashHandler : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "zavren_crash_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(_folder); }

    std::string ReadReport() const
    {
        std::ifstream file(_folder + "/" + std::string(Os::CrashReportFileName));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string _folder;
};

// No core files from the crashes this test causes on purpose.
void InstallForTest(const std::string& folder)
{
    const rlimit noCore {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (!folder.empty())
        Os::SetCrashReportFolder(folder);
    Os::InstallCrashHandler("17.5.0");
}

volatile int g_neverDepth = -1;

int Recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth == g_neverDepth)
        return 0;
    return Recurse(depth + 1) + frame[0];
}

void WriteToBadAddress()
{
    volatile uintptr_t address = 0x10;
    *reinterpret_cast<volatile int*>(address) = 1;
}

struct CrashCase {
    const char* name;
    void (*crash)();
    int signal;
    const char* signalName;
    const char* signalText;
    const char* addressText;
};

TEST_F(OsCrashHandler, ChildDiesByItsSignalAndLeavesAReport)
{
    const CrashCase cases[] = {
        {"raised SIGSEGV", [] { std::raise(SIGSEGV); }, SIGSEGV, "SIGSEGV", "Signal: 11 (SIGSEGV)",
         "Address: none"},
        {"write to a bad address", WriteToBadAddress, SIGSEGV, "SIGSEGV", "Signal: 11 (SIGSEGV)", "Address: 0x10\n"},
        {"stack overflow", [] { Recurse(0); }, SIGSEGV, "SIGSEGV", "Signal: 11 (SIGSEGV)", "Address: 0x"},
        {"abort", [] { std::abort(); }, SIGABRT, "SIGABRT", "Signal: 6 (SIGABRT)", "Address: none"},
        {"raised SIGBUS", [] { std::raise(SIGBUS); }, SIGBUS, "SIGBUS", "Signal: 7 (SIGBUS)", "Address: none"},
        {"raised SIGFPE", [] { std::raise(SIGFPE); }, SIGFPE, "SIGFPE", "Signal: 8 (SIGFPE)", "Address: none"},
        {"raised SIGILL", [] { std::raise(SIGILL); }, SIGILL, "SIGILL", "Signal: 4 (SIGILL)", "Address: none"},
    };
    for (const CrashCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(_folder + "/" + std::string(Os::CrashReportFileName));
        EXPECT_EXIT(
            {
                InstallForTest(_folder);
                c.crash();
            },
            testing::KilledBySignal(c.signal), std::string("\\(") + c.signalName + "\\)");
        const std::string report = ReadReport();
        EXPECT_NE(report.find(c.signalText), std::string::npos) << report;
        EXPECT_NE(report.find(c.addressText), std::string::npos) << report;
        EXPECT_NE(report.find("Engine version: 17.5.0\n"), std::string::npos) << report;
        EXPECT_NE(report.find("Backtrace:\n"), std::string::npos) << report;
    }
}

TEST_F(OsCrashHandler, WithoutAFolderReportsOnStandardErrorOnly)
{
    EXPECT_EXIT(
        {
            InstallForTest("");
            std::raise(SIGSEGV);
        },
        testing::KilledBySignal(SIGSEGV), "Signal: 11 \\(SIGSEGV\\).*Engine version: 17\\.5\\.0");
    EXPECT_TRUE(std::filesystem::is_empty(_folder));
}

TEST(OsCrashReportFolder, RefusesAPathTooLongToStore)
{
    std::ostringstream errors;
    {
        Console::Redirect redirect(Console::Channel::error, errors);
        EXPECT_FALSE(Os::SetCrashReportFolder(std::string(5000, 'a')));
    }
    EXPECT_NE(errors.str().find("crash report folder is not usable"), std::string::npos);
    EXPECT_TRUE(Os::SetCrashReportFolder(""));
}

// A process forked while the watch is on, as SDL forks its message box, never outlives the
// player nor holds it: each case runs as a player of its own (a death-test child) and exits 0 when
// its forked process ended as it should; alarm turns a process left waiting into a failure.
pid_t ForkWaitingChild()
{
    Os::SetForkedChildrenEndWithPlayer(true);
    const pid_t child = ::fork();
    if (child == 0) {
        for (;;)
            ::pause();
    }
    return child;
}

// The process ended by SIGKILL, or left at once after its start.
bool EndedByThePlayer(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    return (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) || (WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

TEST(OsForkedChildren, ARequestEndsThemWhetherItCameBeforeOrAfterTheirStart)
{
    EXPECT_EXIT(
        {
            ::alarm(5);
            Os::WatchTerminationRequests();
            const pid_t child = ForkWaitingChild();
            std::raise(SIGTERM);
            const bool ended = EndedByThePlayer(child);
            Os::SetForkedChildrenEndWithPlayer(false);
            std::_Exit(ended && Os::TerminationRequested() && Os::TerminationSignal() == SIGTERM ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            ::alarm(5);
            Os::WatchTerminationRequests();
            std::raise(SIGINT);
            const pid_t child = ForkWaitingChild();
            const bool ended = EndedByThePlayer(child);
            Os::SetForkedChildrenEndWithPlayer(false);
            std::_Exit(ended && Os::TerminationSignal() == SIGINT ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

// A process that takes the pid given (clone3's set_tid, where this process may choose pids) and
// waits to be killed; -1 when it cannot be made.
pid_t ProcessWithPid(pid_t pid)
{
    pid_t wanted[] = {pid};
    clone_args args{};
    args.exit_signal = SIGCHLD;
    args.set_tid = reinterpret_cast<std::uint64_t>(wanted);
    args.set_tid_size = 1;
    const long made = ::syscall(SYS_clone3, &args, sizeof args);
    if (made == 0) {
        for (;;)
            ::pause();
    }
    return made > 0 ? static_cast<pid_t>(made) : -1;
}

// The box process reaped, as SDL reaps it before the watch is turned off: a request then signals
// no process that took its pid since, and leaves errno as the code it interrupted had it.
TEST(OsForkedChildren, ARequestAfterTheirReapSignalsNoOtherProcessAndKeepsErrno)
{
    EXPECT_EXIT(
        {
            ::alarm(5);
            Os::WatchTerminationRequests();
            Os::SetForkedChildrenEndWithPlayer(true);
            const pid_t box = ::fork();
            if (box == 0)
                ::_exit(0);
            int status = 0;
            ::waitpid(box, &status, 0);
            const pid_t other = ProcessWithPid(box);
            errno = EDOM;
            std::raise(SIGTERM);
            const bool errnoKept = errno == EDOM;
            // A kill the request sent would already have made its end SIGKILL's.
            bool spared = true;
            if (other > 0) {
                ::kill(other, SIGUSR1);
                spared = ::waitpid(other, &status, 0) == other && WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR1;
            }
            Os::SetForkedChildrenEndWithPlayer(false);
            std::_Exit(!errnoKept ? 3 : !spared ? 4 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(OsForkedChildren, TheyDieWithThePlayer)
{
    std::string folder = testing::TempDir() + "zavren_fork_XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string pidFile = folder + "/child";
    EXPECT_EXIT(
        {
            Os::WatchTerminationRequests();
            const pid_t child = ForkWaitingChild();
            std::ofstream(pidFile) << child;
            // Killed, as a player is: no handler of its own runs.
            std::raise(SIGKILL);
        },
        testing::KilledBySignal(SIGKILL), "");
    pid_t child = 0;
    std::ifstream(pidFile) >> child;
    std::filesystem::remove_all(folder);
    ASSERT_GT(child, 0);
    // Gone, or a zombie its new parent has not reaped yet.
    const auto alive = [child] {
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string pid, name, state;
        return stat >> pid >> name >> state && state != "Z";
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (alive() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(alive());
}

// Every signal the system sends to end the player is a request, and those that follow it within
// the grace are the same request (a logout, a process-group kill); after the grace a further one
// ends the process by its signal. Each row runs as a player of its own and exits 0 when it is
// still there with the request it should have made.
struct RequestRow {
    const char* name;
    std::chrono::milliseconds grace;
    std::vector<int> signals;
    // 0: the process lives on.
    int killedBy;
};

TEST(OsTerminationRequests, EachSignalIsOneRequestUntilTheGraceHasPassed)
{
    const RequestRow rows[] = {
        {"a closed terminal", Os::kTerminationGrace, {SIGHUP}, 0},
        {"SIGTERM twice", Os::kTerminationGrace, {SIGTERM, SIGTERM}, 0},
        {"SIGTERM then SIGINT", Os::kTerminationGrace, {SIGTERM, SIGINT}, 0},
        {"SIGHUP then SIGTERM", Os::kTerminationGrace, {SIGHUP, SIGTERM}, 0},
        {"a request after the grace", std::chrono::milliseconds(0), {SIGTERM, SIGINT}, SIGINT},
    };
    for (const RequestRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto run = [&row] {
            Os::WatchTerminationRequests(row.grace);
            for (const int signal : row.signals)
                std::raise(signal);
            const bool named = Os::TerminationSignalName(Os::TerminationSignal()) ==
                               std::string_view(row.signals.front() == SIGHUP ? "SIGHUP" : "SIGTERM");
            std::_Exit(Os::TerminationRequested() && named ? 0 : 3);
        };
        if (row.killedBy == 0)
            EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
        else
            EXPECT_EXIT(run(), testing::KilledBySignal(row.killedBy), "");
    }
}

// Standard output a pipe whose reader has gone: the write fails, and the player is still there.
TEST(OsTerminationRequests, AWriteToAPipeWithoutItsReaderFailsInsteadOfEndingThePlayer)
{
    EXPECT_EXIT(
        {
            Os::WatchTerminationRequests();
            int ends[2];
            if (::pipe(ends) != 0)
                std::_Exit(4);
            ::close(ends[0]);
            const ssize_t written = ::write(ends[1], "x", 1);
            std::_Exit(written < 0 && errno == EPIPE && !Os::TerminationRequested() ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
