// The manager's language setting and its end.
#include <gtest/gtest.h>

#include <string>

#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "CommandMgrGame.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

TEST(CommandMgrSettingsTest, AMissingLanguageBecomesJapAndIsSaved)
{
    Testing::CommandMgrGame game(Testing::SampleCommandsXml(), Testing::CommandSettingsFile("commands.xml", ""));
    ASSERT_TRUE(game.Init());
    EXPECT_EQ(CCommandMgr::GetInstance().GetLanguage(), L"jap");
    // The language is saved in the user folder, so the changed settings are looked for there.
    const auto saved = game.user.Read("Config/settings.xml");
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(saved->find("lang=\"jap\""), std::string::npos) << *saved;
    // The game's own copy is never written.
    EXPECT_EQ(game.game.Read("Config/settings.xml"), Testing::CommandSettingsFile("commands.xml", ""));
}

TEST(CommandMgrSettingsTest, AGivenLanguageIsUsedAndNothingIsWritten)
{
    // The default settings name eng, so there is no gap to fill and no user copy appears.
    Testing::CommandMgrGame game;
    ASSERT_TRUE(game.Init());
    EXPECT_EQ(CCommandMgr::GetInstance().GetLanguage(), L"eng");
    EXPECT_FALSE(game.user.Exists("Config/settings.xml"));
}

TEST(CommandMgrSettingsTest, SettingsThatDoNotLoadAreNotWrittenBack)
{
    // The settings XML breaks off in the middle. The language falls back to jap as it does when
    // missing, but it must not be saved, as a user copy made from this would lack the rest of the
    // settings.
    Testing::CommandMgrGame game(Testing::SampleCommandsXml(), "<BrindleNovel><Settings");
    Testing::CheckCapture log;
    EXPECT_FALSE(game.Init());  // without settings there is no CommandFile either
    EXPECT_EQ(CCommandMgr::GetInstance().GetLanguage(), L"jap");
    EXPECT_FALSE(game.user.Exists("Config/settings.xml"));
    EXPECT_GE(log.Count("CommandFile"), 1) << log.Text();
}

TEST(CommandMgrSettingsTest, DestructionIsLogged)
{
    // No Init and no game files: destroying a manager that was only created writes the message
    // too. The capture starts after Create, so it holds only what the end logs.
    CCommandMgr::Create();
    Testing::CheckCapture log;
    CCommandMgr::Destroy();
    EXPECT_EQ(log.Count("[~CCommandMgr] DESTRUCTION COMPLETE"), 1) << log.Text();
}

}  // namespace
}  // namespace zav
