#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"

#include <atomic>
#include <memory>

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

std::atomic<bool> s_ready{false};

}  // namespace

CAudioMgr::CAudioMgr() : CResourceMgrAbstract<CAudioMgr, AudioData>(ReleaseSlot::audio)
{
    std::unique_ptr<Audio::Context>& context = ProcessContext();
    if (context) {
        s_ready = true;
        return;
    }
    auto created = std::make_unique<Audio::Context>();
    if (!created->tryCreate()) {
        CLogMgr::Log(CLogMgr::error, std::wstring(L"failed to create audio context. all audio operations will fail."));
        s_ready = false;
        return;
    }
    context = std::move(created);
    s_ready = true;
}

CAudioMgr::~CAudioMgr()
{
    {
        // The buffers go while the context still exists.
        std::lock_guard<std::mutex> lock(_mutex);
        _pool.pool.clear();
    }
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

