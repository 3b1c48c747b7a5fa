// The texture manager's cache and fetches on the real loader worker, in the headless script host.
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"

#include <gtest/gtest.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Support/ScriptHost.h"
#include "TestImages.h"

namespace zav {
namespace {

using Testing::Encode;
using Testing::FileFormat;
using Testing::TopFirstPicture;

// Each test runs in its own script host with four small PNG files on disk. Two ways into the
// manager are exercised: a direct GetResource call, which returns the texture at once, and
// Trigger, the path a script command takes, which hands the read to the loader's worker and has to
// be asked again.
class TextureMgrFetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"a", "b", "c", "d"})
            host.WriteFile(std::string("Data/Images/") + name + ".png",
                           Encode(TopFirstPicture(2, 2, {10, 20, 30, 255}), FileFormat::png));
        // The host makes the texture manager.
        ASSERT_TRUE(host.Start("SystemLog \"ready\"\n"));
    }
    void TearDown() override
    {
        // No fetch callback may still be on its way to the manager, as at engine close.
        CoreUtility::ConcurrentJobQueue& jobs = CStreamLoadMgr::GetInstance().GetJobQueue();
        // The order matters: a job that is still running may call back into the manager, so the
        // queue is drained before the manager goes. The queue itself outlives this test and is
        // started again for the next one.
        jobs.Finish_Wait();
        CTextureMgr::Destroy();
        jobs.Restart();
    }

    static CTextureMgr& Mgr() { return CTextureMgr::GetInstance(); }
    static bool Pooled(const wchar_t* path)
    {
        // The worker adds to the pool from its own thread, so the map may be read only under the
        // manager's mutex.
        std::lock_guard<std::mutex> lock(Mgr().GetMutex());
        return Mgr().GetPool().pool.count(path) != 0;
    }
    static std::optional<CommandResult> Trigger(const std::wstring& name)
    {
        // An empty optional means the command may go on. A value means it must wait for a fetch or
        // has failed.
        return Mgr().CommandTriggerCreateTexture_IfNeeded(name, StreamLifetime::temporary, false);
    }

    Testing::ScriptHost host;
};

TEST_F(TextureMgrFetchTest, ThePoolGivesTheSameTextureInPlayModeAndReadsOnlyTheCacheHeldOnesAgainOutside)
{
    const NFilepath path(L"/images/a.png");
    std::shared_ptr<Texture> first = Mgr().GetResource(path, StreamLifetime::temporary);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Mgr().GetResource(path, StreamLifetime::temporary), first);

    CoreHelper::CoreVars().gameplaymode = false;
    // Held by the test as well: the same object.
    EXPECT_EQ(Mgr().GetResource(path, StreamLifetime::temporary), first);
    // Kept only to compare addresses. After the reset the pool is the sole owner, which is the
    // case read again outside play mode.
    const Texture* old = first.get();
    first.reset();
    const std::shared_ptr<Texture> reread = Mgr().GetResource(path, StreamLifetime::temporary);
    ASSERT_NE(reread, nullptr);
    EXPECT_NE(reread.get(), old);

    const NFilepath uncached(L"/images/b.png");
    EXPECT_NE(Mgr().GetResource(uncached, StreamLifetime::dont_cache), nullptr);
    EXPECT_FALSE(Pooled(L"/images/b.png"));
    EXPECT_EQ(Mgr().GetResource(NFilepath(L"/images/missing.png"), StreamLifetime::temporary), nullptr);
    EXPECT_GE(host.LogCount("[CTextureMgr::getNewResource] loadFromStream FAILED. filepath:/images/missing.png"), 1);
}

TEST_F(TextureMgrFetchTest, ACommandWaitsForItsImageWhichTheWorkerDecodesAndPools)
{
    EXPECT_EQ(Trigger(L"\"a.png\""), CommandResult::async_resource_loading);
    // The lambda asks again at each step and stores the answer, ending at the first empty
    // optional. It starts as waiting so that result holds a value before the first step.
    std::optional<CommandResult> result = CommandResult::async_resource_loading;
    EXPECT_TRUE(host.StepUntil([&] { return !(result = Trigger(L"a.png")).has_value(); }));
    EXPECT_TRUE(Pooled(L"/images/a.png"));
    // The worker only decodes. The picture is in the pool already, while its GL upload still waits
    // for the core thread.
    EXPECT_TRUE(Mgr().IsUploadPending());
    EXPECT_EQ(Trigger(L"a.png"), std::nullopt);
}

TEST_F(TextureMgrFetchTest, AnAnimationFetchesOneFrameAtATimeAndGoesOnWhenAllAreThere)
{
    SysVars::AnimRes anim;
    anim.texture_filepaths = {L"b.png", L"c.png", L"d.png"};
    CoreHelper::SysVars().animationRes.getCurValMod().el[L"walk"] = anim;

    const wchar_t* frames[] = {L"/images/b.png", L"/images/c.png", L"/images/d.png"};
    // Each trigger starts the first frame still absent: after round 0 only b is pooled, after
    // round 1 b and c, after round 2 all three. The third trigger still answers with a wait,
    // because d is only then being fetched.
    for (int started = 0; started < 3; ++started) {
        EXPECT_EQ(Trigger(L"walk"), CommandResult::async_resource_loading) << started;
        // Waiting for an idle loader before the check makes the number of pooled frames exact.
        EXPECT_TRUE(host.StepUntil([] { return CStreamLoadMgr::GetInstance().IsIdle(); }));
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(Pooled(frames[frame]), frame <= started) << started << " " << frame;
    }
    EXPECT_EQ(Trigger(L"walk"), std::nullopt);
}

TEST_F(TextureMgrFetchTest, EmptyNamesFailAndCustomTexturesAreNotFetched)
{
    // A pair of quotes with nothing between them counts as empty, just like the empty string.
    for (const wchar_t* name : {L"", L"\"\""})
        EXPECT_EQ(Trigger(name), CommandResult::failure_error_handled) << name;
    CoreHelper::SysVars().customTextures.getCurValMod()[L"/images/mine"] = {L"textureCreateRect", L"mine", L"1", L"1",
                                                                            L"#ffffff"};
    // The bare name matches the definition stored under its /images/ path, so the command goes on
    // without a fetch and nothing enters the pool yet.
    EXPECT_EQ(Trigger(L"mine"), std::nullopt);
    EXPECT_FALSE(Pooled(L"/images/mine"));
}

}  // namespace
}  // namespace zav
