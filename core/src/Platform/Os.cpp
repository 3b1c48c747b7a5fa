#include "Platform/Os.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

#include <charconv>

namespace zav::Os {

namespace {

std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

DebugOutputSink& Sink()
{
    static DebugOutputSink sink;
    return sink;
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
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (Sink()) {
        Sink()(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void SetDebugOutputSink(DebugOutputSink sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    Sink() = std::move(sink);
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

}  // namespace zav::Os
