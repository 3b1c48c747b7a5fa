// Whether the message-box script that the system variables name can be run.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Support/CheckCapture.h"
#include "Support/LineTrackFixture.h"
#include "Support/RecordingApp.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

// Checks when the configured message-box script counts as present. Each test starts with one
// script on disk, a stream loader over temporary game and user folders, and a core manager holding
// one state. The tests then vary the script path or drop the state, ask doesSysMsgScriptExist, and
// in two cases also require that no check is recorded.
class SysMsgScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreHelper::CoreVars(true);
        game.Write("Data/scripts/msgbox.txt", "text\n");
        loader.emplace(game.WPath(), user.WPath());
        ASSERT_TRUE(loader->Initialised());
        CoreMgr::Create(&app);
        CoreMgr::GetInstance().vnstates.push_back(std::make_shared<VNState>());
        lines.emplace();
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp, so the manager is gone before the loader
        // and before the app it was given a pointer to.
        lines.reset();
        CoreMgr::Destroy();
        loader.reset();
        CoreHelper::CoreVars(true);
    }

    static void SetScript(const NFilepath& path) { CoreHelper::SysVars().sysMsgboxScript.getCurValMod() = path; }

    Testing::TempGameDir game;
    Testing::TempGameDir user;
    // Optional, so that it is built only after the script file is written and ended at a chosen
    // point in TearDown.
    std::optional<Testing::ScopedStreamLoadMgr> loader;
    Testing::RecordingApp app;
    std::optional<Testing::LineTrackFixture> lines;
};

TEST_F(SysMsgScriptTest, NoScriptIsNotLookedFor)
{
    Testing::CheckCapture log;
    EXPECT_FALSE(CoreHelper::doesSysMsgScriptExist());  // the default: the undefined path
    SetScript(NFilepath(L""));
    EXPECT_FALSE(CoreHelper::doesSysMsgScriptExist());
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(log.Checks(), 0);
}

TEST_F(SysMsgScriptTest, AnExistingScriptIsFoundAMissingOneIsNot)
{
    // SetUp wrote Data/scripts/msgbox.txt, so this match needs a lookup that ignores case and
    // starts below Data.
    SetScript(NFilepath(L"Scripts/MsgBox.txt"));
    EXPECT_TRUE(CoreHelper::doesSysMsgScriptExist());
    SetScript(NFilepath(L"scripts/nosuch.txt"));
    Testing::CheckCapture log;
    EXPECT_FALSE(CoreHelper::doesSysMsgScriptExist());
}

TEST_F(SysMsgScriptTest, WithoutAnEngineStateThereIsNoScript)
{
    CoreMgr::GetInstance().vnstates.clear();
    Testing::CheckCapture log;
    EXPECT_FALSE(CoreHelper::doesSysMsgScriptExist());
    EXPECT_EQ(log.Checks(), 0);
}

}  // namespace
}  // namespace zav
