#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Platform/Audio/Context.h"

namespace zav {

namespace {

// The one context of the process. The holder is never destroyed: a manager still alive at exit is
// deleted after the function-local statics, and takes the context down itself.
std::unique_ptr<Audio::Context>& ProcessContext()
{
    static auto* const holder = new std::unique_ptr<Audio::Context>();
    return *holder;
}

// Guards the holder: audio data can be made on any thread.
std::mutex& ContextMutex()
{
    static auto* const mutex = new std::mutex();
    return *mutex;
}

std::atomic<bool> s_ready{false};

void LogNoContext()
{
    CLogMgr::Log(CLogMgr::error, std::wstring(L"failed to create audio context. all audio operations will fail."));
}

}  // namespace

CAudioMgr::CAudioMgr() : CResourceMgrAbstract<CAudioMgr, AudioData>(ReleaseSlot::audio)
{
    std::lock_guard<std::mutex> lock(ContextMutex());
    std::unique_ptr<Audio::Context>& context = ProcessContext();
    if (context) {
        s_ready = true;
        return;
    }
    // The open device shows at start-up whether there is audio output. The context's voices take
    // megabytes at once, which a game that plays no sound never needs.
    auto opened = std::make_unique<Audio::Context>();
    if (!opened->tryOpen()) {
        LogNoContext();
        s_ready = false;
        return;
    }
    context = std::move(opened);
    s_ready = true;
}

bool CAudioMgr::MakeContextCurrent()
{
    std::lock_guard<std::mutex> lock(ContextMutex());
    std::unique_ptr<Audio::Context>& context = ProcessContext();
    if (!context)
        return false;
    if (context->tryCreate())
        return true;
    LogNoContext();
    context.reset();
    s_ready = false;
    return false;
}

CAudioMgr::~CAudioMgr()
{
    {
        // The buffers go while the context still exists.
        std::lock_guard<std::mutex> lock(_mutex);
        _pool.pool.clear();
    }
    std::lock_guard<std::mutex> lock(ContextMutex());
    s_ready = false;
    ProcessContext().reset();
}

uint64_t CAudioMgr::GetMemoryUsage()
{
    std::lock_guard<std::mutex> lock(_mutex);
    uint64_t sum = 0;
    for (const auto& [key, entry] : _pool.pool)
        sum += entry.resource->GetSize();
    return sum;
}

const std::set<std::wstring>& CAudioMgr::GetSupportedExtensions() { return ResourceExtensions::Audio(); }

bool CAudioMgr::IsReady() { return s_ready.load(); }

}  // namespace zav

