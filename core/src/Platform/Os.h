// Operating-system services: debugger detection and trap, debugger output, the executable's
// location and the crash handler.
#pragma once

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

// The running program's file and folder (the folder ends with '/').
std::string ExecutablePath();
std::string ExecutableDirectory();

// Catches fatal signals, writes a report to standard error and, once a folder is set, to a file there.
void InstallCrashHandler();
void SetCrashReportFolder(const std::string& folder);

}  // namespace zav::Os
