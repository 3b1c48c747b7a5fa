// Operating-system services: debugger detection and trap, debugger output, the executable's
// location, the desktop's opener for documents and addresses, the crash handler and the watch for
// termination requests.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace zav::Os {

// Reads a /proc/<pid>/status text; true when its TracerPid names a tracer.
bool ParseTracerPid(std::string_view statusText);
bool IsDebuggerPresent();
// Traps (SIGTRAP) when the condition is false and a debugger is attached.
void BreakIfDebuggerPresent(bool condition);

// The debugger output: standard error, or the sink a test installs (an empty sink restores it).
using DebugOutputSink = std::function<void(std::string_view)>;
void DebugOutput(std::string_view text);
void SetDebugOutputSink(DebugOutputSink sink);

// Hands the target, as one argument, to the desktop's opener ("xdg-open", found through PATH; no
// shell). False when the opener could not be started, or for a target it would take as an option
// or could not pass whole. The opener is reaped in the background; its own outcome is not known.
bool OpenWithDesktop(std::string_view target);
// Tests: a sink that receives each target instead of the opener (an empty sink restores it).
using OpenerSink = std::function<void(std::string_view)>;
void SetOpenerSink(OpenerSink sink);

// The running program's file and folder (the folder ends with '/').
std::string ExecutablePath();
std::string ExecutableDirectory();
// The home folder the account database gives the process's user (for a start without HOME);
// empty when it gives none.
std::string AccountHome();

// Catches SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT on an alternate stack of the calling thread,
// writes a report (signal, address, engine version, backtrace) to standard error and, once a folder
// is set, to CrashReportFileName there; then the process dies by the same signal.
void InstallCrashHandler(std::string_view engineVersion);
// The folder (UTF-8) the report file goes to; an empty text means standard error only.
// Returns false, keeping no folder, when the path is too long to store.
bool SetCrashReportFolder(std::string_view folder);
inline constexpr std::string_view CrashReportFileName = "crash_report.txt";

// Catches SIGTERM, SIGINT and SIGHUP in place of the handlers installed before (SDL's would only
// queue a quit event, which the shell treats as the close button), also where SIGINT came ignored: a
// request from the system always reaches TerminationRequested, which the shell looks at every tick,
// and the script line runner, the waits on other threads and Lua's bound look at to stop. A further
// request within the grace after the first is the same request (a logout or a process-group kill
// sends several while the exit files are written); one after it ends the process by its signal.
// SIGPIPE is ignored: a write to a closed output fails, and the log drops it.
inline constexpr std::chrono::milliseconds kTerminationGrace{10000};
void WatchTerminationRequests(std::chrono::milliseconds grace = kTerminationGrace);
// True once SIGTERM, SIGINT or SIGHUP came after WatchTerminationRequests. Safe from any thread.
bool TerminationRequested();
// The signal of the first request; 0 before one.
int TerminationSignal();
// "SIGTERM", "SIGINT" or "SIGHUP".
const char* TerminationSignalName(int signal);
// Tests: forgets the requests so far, as if none had come.
void ForgetTerminationRequestsForTests();

// The window system shows a message box in a process it forks from the calling thread, which then
// waits for it. While this is on for a thread, a process that thread forks dies with the player
// (PR_SET_PDEATHSIG), takes the termination signals by their default action, and is ended by a
// termination request (or at once, when one came before it started): a box never outlives the
// player nor holds it after a request. Turning it off forgets the process, which the thread has
// reaped by then.
void SetForkedChildrenEndWithPlayer(bool on);

// Marks every loaded library as never to be unloaded. The GL driver comes with the first context and
// goes when SDL's video subsystem shuts down; what it still holds would then look to leak checkers
// like leaks of an unknown module, hiding nothing but adding noise to real reports.
void KeepLoadedLibrariesResident();

// Opens a library by its soname, for the rest of the process. Null when it cannot be loaded, with
// `error` naming the library and the loader's reason.
void* OpenLibrary(const char* soname, std::string& error);
// A function of a library OpenLibrary opened; null when the library has none, with `error` naming both.
void* LibraryFunction(void* handle, const char* soname, const char* name, std::string& error);

}  // namespace zav::Os
