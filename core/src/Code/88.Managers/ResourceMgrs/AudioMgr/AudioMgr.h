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
    // Opens the default device unless the process's context exists already. The context on it, with
    // its mixer and voices, is made when the first audio data needs it.
    CAudioMgr();
    // Empties the cache, then closes the context: audio data held elsewhere keeps an empty buffer.
    ~CAudioMgr() override;

    // The bytes of every cached buffer.
    uint64_t GetMemoryUsage() override;
    const std::set<std::wstring>& GetSupportedExtensions() override;

    // Whether the audio device is open and no context failed on it; any thread.
    static bool IsReady();
    // Makes the process's context on the open device unless it exists, and makes it current. False
    // without a device; a context that cannot be made is logged as at start-up, and the manager is no
    // longer ready. Any thread.
    static bool MakeContextCurrent();
};

}  // namespace zav
