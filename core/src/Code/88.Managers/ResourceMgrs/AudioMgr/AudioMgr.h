// The audio data cache and the owner of the process's audio context. Without an audio device the
// engine runs silent: the manager logs it once and every load fails.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioData.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrAbstract.h"
#include "Code/90.Utility/Singleton.h"

namespace zav {

class CAudioMgr : public CResourceMgrAbstract<CAudioMgr, AudioData>, public CoreUtility::Singleton<CAudioMgr> {
public:
    // Opens the default device unless the process's context exists already.
    CAudioMgr();
    // Empties the cache, then closes the context: audio data held elsewhere keeps an empty buffer.
    ~CAudioMgr() override;

    // The bytes of every cached buffer.
    uint64_t GetMemoryUsage() override;
    const std::set<std::wstring>& GetSupportedExtensions() override;

    // Whether the audio context exists; any thread.
    static bool IsReady();
};

}  // namespace zav
