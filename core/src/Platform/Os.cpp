#include "Platform/Os.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#include "Platform/Console.h"

namespace zav::Os {

namespace {

// A text sink a test may install, and the lock its callers share.
struct SinkSlot {
    std::mutex mutex;
    std::function<void(std::string_view)> sink;

    // True when a sink took the text.
    bool Offer(std::string_view text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!sink)
            return false;
        sink(text);
        return true;
    }
    void Install(std::function<void(std::string_view)> next)
    {
        std::lock_guard<std::mutex> lock(mutex);
        sink = std::move(next);
    }
};

SinkSlot& DebugSinkSlot()
{
    static SinkSlot slot;
    return slot;
}

SinkSlot& OpenerSinkSlot()
{
    static SinkSlot slot;
    return slot;
}

// Crash handler state. The handler may not allocate or lock, so everything it reads is fixed
// storage filled in before a crash.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kVersionCapacity = 64;
constexpr size_t kReportPathCapacity = 4096;
constexpr int kMaxFrames = 64;

char g_engineVersion[kVersionCapacity] = "unknown";
// A new folder is written into the idle buffer and then published, so a crash on another thread
// never reads a half-written path.
char g_reportPaths[2][kReportPathCapacity];
std::atomic<const char*> g_reportPath{nullptr};
std::mutex g_reportPathMutex;
// The thread writing a report; a second crashing thread waits for it to end the process.
std::atomic<pid_t> g_crashingThread{0};

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "unknown signal";
    }
}

// Report text built in place; it truncates rather than overflows.
class ReportText {
public:
    void Add(const char* text)
    {
        while (*text != '\0' && _size < sizeof(_data))
            _data[_size++] = *text++;
    }
    void AddDecimal(long value)
    {
        char digits[24];
        auto [end, ec] = std::to_chars(digits, digits + sizeof(digits) - 1, value);
        *(ec == std::errc() ? end : digits) = '\0';
        Add(digits);
    }
    void AddHex(uintptr_t value)
    {
        char digits[24];
        auto [end, ec] = std::to_chars(digits, digits + sizeof(digits) - 1, value, 16);
        *(ec == std::errc() ? end : digits) = '\0';
        Add("0x");
        Add(digits);
    }
    const char* Data() const { return _data; }
    size_t Size() const { return _size; }

private:
    char _data[1024];
    size_t _size = 0;
};

void WriteAllBytes(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void WriteReport(int fd, const ReportText& header, void* const* frames, int frameCount)
{
    WriteAllBytes(fd, header.Data(), header.Size());
    ::backtrace_symbols_fd(frames, frameCount, fd);
}

// Async-signal-safe calls only from here on: write, open, close, backtrace, sigaction, raise.
void CrashHandler(int signal, siginfo_t* info, void*)
{
    const pid_t self = ::gettid();
    pid_t owner = 0;
    if (!g_crashingThread.compare_exchange_strong(owner, self) && owner != self) {
        for (;;)
            ::pause();
    }

    ReportText header;
    header.Add("\nFatal error, the engine has stopped.\nSignal: ");
    header.AddDecimal(signal);
    header.Add(" (");
    header.Add(SignalName(signal));
    header.Add(")\nAddress: ");
    // Only a fault the kernel raised carries an address; a signal sent by a process does not.
    if (info != nullptr && info->si_code > 0)
        header.AddHex(reinterpret_cast<uintptr_t>(info->si_addr));
    else
        header.Add("none (signal sent by a process)");
    header.Add("\nEngine version: ");
    header.Add(g_engineVersion);
    header.Add("\nBacktrace:\n");

    void* frames[kMaxFrames];
    const int frameCount = ::backtrace(frames, kMaxFrames);

    WriteReport(STDERR_FILENO, header, frames, frameCount);
    if (const char* path = g_reportPath.load()) {
        // A link put in the report's place is not followed.
        const int fd = ::open(path, O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            WriteReport(fd, header, frames, frameCount);
            ::close(fd);
            ReportText note;
            note.Add("Crash report written to ");
            note.Add(path);
            note.Add("\n");
            WriteAllBytes(STDERR_FILENO, note.Data(), note.Size());
        } else {
            ReportText note;
            note.Add("Could not write the crash report to ");
            note.Add(path);
            note.Add("\n");
            WriteAllBytes(STDERR_FILENO, note.Data(), note.Size());
        }
    }

    // The signal stays blocked until the handler returns; then the default action ends the
    // process by that signal, so the parent and the system see the real cause.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

// The handler must run even when the fault is a stack overflow, so it gets a stack of its own.
void InstallAlternateStack()
{
    const size_t size = std::max<size_t>(128 * 1024, static_cast<size_t>(SIGSTKSZ) * 4);
    stack_t current {};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= size)
        return;
    // Mapped rather than static: a sanitizer runtime unmaps a thread's alternate stack when the
    // thread ends.
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        Console::Error{} << "crash handler: no memory for the signal stack";
        return;
    }
    stack_t stack {};
    stack.ss_sp = memory;
    stack.ss_size = size;
    if (::sigaltstack(&stack, nullptr) != 0) {
        Console::Error{} << "crash handler: the signal stack could not be set";
        ::munmap(memory, size);
    }
}

}  // namespace

bool ParseTracerPid(std::string_view statusText)
{
    constexpr std::string_view key = "TracerPid:";
    size_t pos = 0;
    while (pos < statusText.size()) {
        size_t end = statusText.find('\n', pos);
        if (end == std::string_view::npos)
            end = statusText.size();
        std::string_view line = statusText.substr(pos, end - pos);
        if (line.substr(0, key.size()) == key) {
            line.remove_prefix(key.size());
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
            long pid = 0;
            auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), pid);
            (void)ptr;
            return ec == std::errc() && pid != 0;
        }
        pos = end + 1;
    }
    return false;
}

bool IsDebuggerPresent()
{
    std::ifstream status("/proc/self/status");
    if (!status)
        return false;
    std::stringstream text;
    text << status.rdbuf();
    return ParseTracerPid(text.str());
}

void BreakIfDebuggerPresent(bool condition)
{
    if (!condition && IsDebuggerPresent())
        std::raise(SIGTRAP);
}

void DebugOutput(std::string_view text)
{
    if (DebugSinkSlot().Offer(text))
        return;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void SetDebugOutputSink(DebugOutputSink sink)
{
    DebugSinkSlot().Install(std::move(sink));
}

bool OpenWithDesktop(std::string_view target)
{
    // A leading '-' would be read as an option, and a NUL would cut the argument short.
    if (target.empty() || target.front() == '-' || target.find('\0') != std::string_view::npos)
        return false;
    if (OpenerSinkSlot().Offer(target))
        return true;
    std::string program = "xdg-open";
    std::string argument(target);
    char* argv[] = {program.data(), argument.data(), nullptr};
    // The player ignores SIGPIPE; the opener and what it starts take it as programs expect.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return false;
    // The opener may stay until the document's program is up; its caller must not wait for that,
    // and nothing may be left behind as a zombie.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void SetOpenerSink(OpenerSink sink)
{
    OpenerSinkSlot().Install(std::move(sink));
}

std::string ExecutablePath()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return {};
    return std::string(buffer, static_cast<size_t>(length));
}

std::string ExecutableDirectory()
{
    std::string path = ExecutablePath();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "./";
    return path.substr(0, slash + 1);
}

std::string AccountHome()
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        // A long entry (many groups' worth of text is no rarity with directory services) needs room.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_dir == nullptr)
            return {};
        return found->pw_dir;
    }
}

void InstallCrashHandler(std::string_view engineVersion)
{
    const size_t length = std::min(engineVersion.size(), kVersionCapacity - 1);
    std::copy_n(engineVersion.data(), length, g_engineVersion);
    g_engineVersion[length] = '\0';

    // The first backtrace loads the unwinder, which allocates; do it now, not in a crash.
    void* frame[1];
    ::backtrace(frame, 1);

    InstallAlternateStack();

    struct sigaction action {};
    action.sa_sigaction = CrashHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals)
        sigaddset(&action.sa_mask, signal);
    for (int signal : kFatalSignals) {
        if (::sigaction(signal, &action, nullptr) != 0)
            Console::Error{} << "crash handler: cannot catch" << SignalName(signal);
    }
}

namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// What the player and the process it forked for a box both see: the player's handler counts the
// requests, and the box process ends itself when one came before it started.
struct SharedTermination {
    std::atomic<int> requests{0};
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::int64_t>::is_always_lock_free);

SharedTermination g_unshared;
// Shared with forked children once the watch has mapped its page; until then (or without the
// page) a box process is still ended by the player's death, only not by a request.
std::atomic<SharedTermination*> g_termination{&g_unshared};
std::atomic<int> g_terminationSignal{0};
// When the first request came (monotonic ns; 0 until its handler has noted it), and how long after
// it a further request is still the same one.
std::atomic<std::int64_t> g_firstRequestNs{0};
std::atomic<std::int64_t> g_graceNs{0};
// The box process as a pidfd: it names that process only, so a request never signals another one
// that took its pid once the box thread has reaped it. -1 when no box is up.
std::atomic<int> g_boxProcess{-1};
pid_t g_watchingProcess = 0;
thread_local bool t_forkedChildrenEnd = false;
// From the prepare handler to the two sides of the fork: the child sends its pid through it.
thread_local int t_pidPipe[2] = {-1, -1};

std::int64_t MonotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A box process would hold the thread that waits for it until someone clicks OK.
void EndBoxProcess()
{
    if (const int box = g_boxProcess.load(); box >= 0)
        ::syscall(SYS_pidfd_send_signal, box, SIGKILL, nullptr, 0);
}

// Async-signal-safe: atomics, clock_gettime, the pidfd_send_signal call, sigaction and raise.
void TerminationHandler(int signal)
{
    const int savedErrno = errno;
    // Named before it is counted: whoever sees the request sees its signal.
    int unnamed = 0;
    g_terminationSignal.compare_exchange_strong(unnamed, signal);
    SharedTermination& shared = *g_termination.load();
    if (shared.requests.fetch_add(1) == 0) {
        g_firstRequestNs.store(MonotonicNs());
        EndBoxProcess();
    } else if (const std::int64_t first = g_firstRequestNs.load();
               first != 0 && MonotonicNs() - first >= g_graceNs.load()) {
        // The first request has had its time: this one ends the player by its signal.
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
        ::raise(signal);
    }
    // The code the signal interrupted may be about to read errno.
    errno = savedErrno;
}

void ClosePidPipe()
{
    for (int& fd : t_pidPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

// Runs in the forking thread right before a fork.
void ForkStarts()
{
    if (t_forkedChildrenEnd && g_termination.load() != &g_unshared && ::pipe2(t_pidPipe, O_CLOEXEC) != 0)
        t_pidPipe[0] = t_pidPipe[1] = -1;
}

// Runs in the player right after a fork, before the forking thread can wait for the child: the
// child is not reaped yet, so the pid it sent still names it.
void ForkedParentGoesOn()
{
    if (t_pidPipe[0] < 0)
        return;
    const int savedErrno = errno;
    ::close(t_pidPipe[1]);
    t_pidPipe[1] = -1;
    pid_t child = 0;
    ssize_t got = 0;
    while ((got = ::read(t_pidPipe[0], &child, sizeof child)) < 0 && errno == EINTR) {
    }
    ClosePidPipe();
    if (got == static_cast<ssize_t>(sizeof child) && child > 0) {
        // Called by its number: the C library's header for it declares no C linkage.
        const int box = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
        if (box >= 0) {
            if (const int before = g_boxProcess.exchange(box); before >= 0)
                ::close(before);
            // Either the handler finds the box, or the box is ended here for the request it missed.
            if (g_termination.load()->requests.load() > 0)
                EndBoxProcess();
        }
    }
    errno = savedErrno;
}

// Runs in the child right after a fork (async-signal-safe calls only).
void ForkedChildStarts()
{
    const int savedErrno = errno;
    SharedTermination& shared = *g_termination.load();
    if (!t_forkedChildrenEnd) {
        // Any other child keeps its requests to itself: they are not the player's.
        g_unshared.requests.store(shared.requests.load());
        g_termination.store(&g_unshared);
        ClosePidPipe();
        errno = savedErrno;
        return;
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The player ended before the death signal was asked for.
    if (::getppid() != g_watchingProcess)
        ::_exit(1);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kTerminationSignals)
        ::sigaction(signal, &action, nullptr);
    if (t_pidPipe[1] >= 0) {
        const pid_t self = ::getpid();
        [[maybe_unused]] const ssize_t sent = ::write(t_pidPipe[1], &self, sizeof self);
    }
    ClosePidPipe();
    if (shared.requests.load() > 0)
        ::_exit(1);
    errno = savedErrno;
}

}  // namespace

void WatchTerminationRequests(std::chrono::milliseconds grace)
{
    static std::once_flag once;
    g_watchingProcess = ::getpid();
    g_graceNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(grace).count());
    std::call_once(once, [] {
        void* page = ::mmap(nullptr, sizeof(SharedTermination), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                            -1, 0);
        if (page != MAP_FAILED)
            g_termination.store(new (page) SharedTermination());
        else
            Console::Error{} << "termination watch: no shared page; a box stays up after a request";
        if (::pthread_atfork(ForkStarts, ForkedParentGoesOn, ForkedChildStarts) != 0)
            Console::Error{} << "termination watch: cannot watch forked processes";
    });
    struct sigaction action {};
    action.sa_handler = TerminationHandler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kTerminationSignals)
        if (::sigaction(signal, &action, nullptr) != 0)
            Console::Error{} << "termination watch: cannot catch signal" << signal;
    // Standard output may be a pipe whose reader has gone: a write there fails and the log drops it.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (::sigaction(SIGPIPE, &ignore, nullptr) != 0)
        Console::Error{} << "termination watch: cannot ignore SIGPIPE";
}

bool TerminationRequested() { return g_termination.load()->requests.load() > 0; }

int TerminationSignal() { return g_terminationSignal.load(); }

const char* TerminationSignalName(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "another signal";
    }
}

void ForgetTerminationRequestsForTests()
{
    g_termination.load()->requests.store(0);
    g_firstRequestNs.store(0);
    g_terminationSignal.store(0);
}

void SetForkedChildrenEndWithPlayer(bool on)
{
    t_forkedChildrenEnd = on;
    if (!on) {
        if (const int box = g_boxProcess.exchange(-1); box >= 0)
            ::close(box);
    }
}

bool SetCrashReportFolder(std::string_view folder)
{
    std::lock_guard<std::mutex> lock(g_reportPathMutex);
    if (folder.empty()) {
        g_reportPath.store(nullptr);
        return true;
    }
    const bool addSlash = folder.back() != '/';
    const size_t length = folder.size() + (addSlash ? 1 : 0) + CrashReportFileName.size();
    if (length >= kReportPathCapacity || folder.find('\0') != std::string_view::npos) {
        Console::Error{} << "crash report folder is not usable:" << folder;
        g_reportPath.store(nullptr);
        return false;
    }
    char* target = g_reportPath.load() == g_reportPaths[0] ? g_reportPaths[1] : g_reportPaths[0];
    char* out = std::copy(folder.begin(), folder.end(), target);
    if (addSlash)
        *out++ = '/';
    out = std::copy(CrashReportFileName.begin(), CrashReportFileName.end(), out);
    *out = '\0';
    g_reportPath.store(target);
    return true;
}

namespace {

int CountLoadedObjects()
{
    int count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info*, size_t, void* out) {
            ++*static_cast<int*>(out);
            return 0;
        },
        &count);
    return count;
}

// The program and the libraries it was linked with, loaded before any static initialiser runs and
// never unloaded. They come first in the loader's list, later loads after them.
const int s_objectsLoadedAtStart = CountLoadedObjects();

}  // namespace

void KeepLoadedLibrariesResident()
{
    struct Found {
        int skip;
        std::vector<std::string> names;
    } found{s_objectsLoadedAtStart, {}};
    // Marking a library that was never opened by itself makes the loader gather its dependencies,
    // which for the hundred-odd libraries of the start cost more than the rest of the call.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            auto& found = *static_cast<Found*>(out);
            if (found.skip > 0)
                --found.skip;
            else if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                found.names.push_back(info->dlpi_name);
            return 0;
        },
        &found);
    for (const std::string& name : found.names)
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

void* OpenLibrary(const char* soname, std::string& error)
{
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        error = std::string("cannot load ") + soname + (reason ? std::string(": ") + reason : "");
    }
    return handle;
}

void* LibraryFunction(void* handle, const char* soname, const char* name, std::string& error)
{
    void* function = dlsym(handle, name);
    if (!function)
        error = std::string("no ") + name + " in " + soname;
    return function;
}

}  // namespace zav::Os
