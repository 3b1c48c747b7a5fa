// preLoad: which cache a file goes into, by its folder and then its extension, and what it refuses;
// in the script host in play mode, where files come from the loader's worker.
#include <gtest/gtest.h>

#include <string>

#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/89.Misc/Helper.h"
#include "CmdHandlerEntitiesHost.h"
#include "Support/AudioFiles.h"
#include "Support/FontGame.h"

namespace zav {
namespace {

using Testing::EntitiesHost;

// Looks the key up in the pool exactly as given, so the caller must pass the path in the form the
// pool keeps: lower case, from the top, such as /bgm/theme.ogg for Data/BGM/theme.ogg. The
// manager's mutex is held until the count is taken, because the pool is shared with the loading
// side.
template <typename Mgr>
bool Pooled(const wchar_t* path)
{
    std::lock_guard<std::mutex> lock(Mgr::GetInstance().GetMutex());
    return Mgr::GetInstance().GetPool().pool.count(path) != 0;
}

// Asks for the raw file bytes in the stream cache, a different place from the decoded resources
// that Pooled looks at.
bool BytesCached(const wchar_t* path)
{
    return CStreamLoadMgr::GetInstance().get_stream_from_cache(NFilepath(path)) != nullptr;
}

class PreloadHost : public EntitiesHost {
public:
    // Puts the files on disk before the game starts, so a test can preload them as soon as
    // StartPreload has returned.
    PreloadHost()
    {
        WriteFile("Data/BGM/theme.ogg", Testing::ToneBytes(Testing::Tone{.format = Testing::AudioFormat::OggVorbis(),
                                                                         .channels = 1,
                                                                         .seconds = 1}));
        WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        WriteImage("face.png", 8, 8);
        WriteImage("plain.png", 8, 8);
        // PNG bytes: the decoder goes by the content, the command by the folder.
        WriteImage("photo.jpeg", 8, 8);
        WriteFile("Data/Scripts/intro.txt", "// nothing\n");
        WriteFile("Data/Models/tri.glb", "not a model");
    }
    // Starts an empty script and adds the font and buffer managers if the host has not made them.
    // A false result means the script did not start, so wrap the call in ASSERT_TRUE.
    bool StartPreload()
    {
        if (!StartEmpty())
            return false;
        if (!CFontMgr::Exists())
            CFontMgr::Create();
        if (!CBufferMgr::Exists())
            CBufferMgr::Create();
        return true;
    }
};

TEST(CmdHandlerPreload, EachFileGoesToTheCacheOfItsKindAndTheScriptWaitsForIt)
{
    PreloadHost host;
    ASSERT_TRUE(host.StartPreload());
    struct Case {
        const wchar_t* line;
        CommandResult result;
        // Polled after the command's result, since success does not promise that the resource is
        // in its cache in that same step. Refused lines have nothing to wait for and give true at
        // once.
        std::function<bool()> loaded;
    };
    // With cacheLight an image stays as bytes and must not reach the texture pool. A folder
    // without a cache is a handled failure, while a path without its leading slash or without an
    // extension is invalid input.
    const Case cases[] = {
        {L"preLoad /BGM/theme.ogg", CommandResult::success, [] { return Pooled<CAudioMgr>(L"/bgm/theme.ogg"); }},
        {L"preLoad /Fonts/DejaVuSans.ttf forever", CommandResult::success,
         [] { return Pooled<CFontMgr>(L"/fonts/dejavusans.ttf"); }},
        {L"preLoad /Images/face.png", CommandResult::success, [] { return Pooled<CTextureMgr>(L"/images/face.png"); }},
        {L"preLoad /Images/plain.png cacheLight", CommandResult::success,
         [] { return BytesCached(L"/images/plain.png") && !Pooled<CTextureMgr>(L"/images/plain.png"); }},
        {L"preLoad /Images/photo.jpeg", CommandResult::success,
         [] { return Pooled<CTextureMgr>(L"/images/photo.jpeg"); }},
        {L"preLoad /Scripts/intro.txt", CommandResult::success, [] { return BytesCached(L"/scripts/intro.txt"); }},
        {L"preLoad /Models/tri.glb", CommandResult::failure_error_handled, [] { return true; }},
        {L"preLoad BGM/theme.ogg", CommandResult::error_invalid_input, [] { return true; }},
        {L"preLoad /Images/face", CommandResult::error_invalid_input, [] { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.line));
        EXPECT_EQ(host.RunFetched(c.line), c.result);
        EXPECT_TRUE(host.StepUntil(c.loaded));
    }

    // A cached file answers at once; the script would not wait.
    EXPECT_EQ(host.Run(L"preLoad /BGM/theme.ogg"), CommandResult::success);
    // Has to run after the font was preloaded with the forever word, as the check below is that
    // the release passes it over.
    EXPECT_EQ(host.Run(L"releaseUnusedMemory"), CommandResult::success);
    EXPECT_TRUE(Pooled<CFontMgr>(L"/fonts/dejavusans.ttf")) << "kept for ever";
}

TEST(CmdHandlerPreload, AnUncachedFileMakesTheScriptWaitOnce)
{
    PreloadHost host;
    ASSERT_TRUE(host.StartPreload());
    // Plain Run shows the first answer of an uncached file; RunFetched then carries the same line
    // to its final result.
    EXPECT_EQ(host.Run(L"preLoad /BGM/theme.ogg"), CommandResult::async_resource_loading);
    EXPECT_EQ(host.RunFetched(L"preLoad /BGM/theme.ogg"), CommandResult::success);
    EXPECT_TRUE(Pooled<CAudioMgr>(L"/bgm/theme.ogg"));
}

}  // namespace
}  // namespace zav
