#include "Support/AudioGame.h"

#include <thread>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav::Testing {

AudioGame::AudioGame()
{
    NHelperXML::ResetFileCachesForTests();
    ResetMemoryBudget();
    _loader.emplace(game.WPath(), write.WPath());
    if (!CAudioMgr::Exists())
        CAudioMgr::Create();
}

AudioGame::~AudioGame()
{
    if (CAudioMgr::Exists())
        CAudioMgr::Destroy();
    _loader.reset();
    ResetMemoryBudget();
}

void AudioGame::Write(std::string_view path, std::string_view bytes) const
{
    game.Write("Data/" + std::string(path), bytes);
}

void AudioGame::WriteTone(std::string_view path, const Tone& tone) const { Write(path, ToneBytes(tone)); }

std::shared_ptr<AudioData> AudioGame::Get(std::wstring_view path, StreamLifetime lifetime) const
{
    return CAudioMgr::GetInstance().GetResource(NFilepath(path), lifetime);
}

size_t AudioGame::CachedCount() const
{
    CAudioMgr& mgr = CAudioMgr::GetInstance();
    std::lock_guard<std::mutex> lock(mgr.GetMutex());
    return mgr.GetPool().pool.size();
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace zav::Testing
