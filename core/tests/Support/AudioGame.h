// A game folder with the stream loader and the audio manager (OpenAL Soft on whatever back end the
// environment picks, the null one in tests), an empty memory budget, and audio files written into
// the game's data folder at test time.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Support/AudioFiles.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
class AudioData;
}

namespace zav::Testing {

class AudioGame {
public:
    AudioGame();
    ~AudioGame();
    AudioGame(const AudioGame&) = delete;
    AudioGame& operator=(const AudioGame&) = delete;

    // Writes Data/<path>, the game path "<path>".
    void Write(std::string_view path, std::string_view bytes) const;
    void WriteTone(std::string_view path, const Tone& tone) const;
    // CAudioMgr::GetResource of the game path.
    std::shared_ptr<AudioData> Get(std::wstring_view path, StreamLifetime lifetime = StreamLifetime::temporary) const;
    // Entries in the audio manager's cache.
    size_t CachedCount() const;

    TempGameDir game;
    TempGameDir write;

private:
    std::optional<ScopedStreamLoadMgr> _loader;
};

// Polls until done answers true or the time is up; the null back end mixes in real time.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(2));

}  // namespace zav::Testing
