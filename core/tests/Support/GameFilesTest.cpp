#include "Support/GameFilesTest.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/89.Misc/XmlConfigFile.h"

namespace zav::Testing {

void GameFilesTest::SetUp()
{
    CoreHelper::CoreVars(true);
    NHelperXML::ResetFileCachesForTests();
}

void GameFilesTest::TearDown()
{
    loader.reset();
    NHelperXML::ResetFileCachesForTests();
    CoreHelper::CoreVars(true);
}

void GameFilesTest::StartLoader()
{
    loader.emplace(game->WPath(), user->WPath());
    ASSERT_TRUE(loader->Initialised());
}

void GameFilesTest::NewFolders()
{
    loader.reset();
    NHelperXML::ResetFileCachesForTests();
    game.emplace();
    user.emplace();
}

void WriteStartSettings(const TempGameDir& game, bool developerMode)
{
    game.Write("Config/settings.xml",
               "<?xml version=\"1.0\"?>\n<BrindleNovel>\n\t<Settings InitialScript=\"start.txt\" />\n"
               "\t<GameSettings />\n</BrindleNovel>\n");
    if (developerMode)
        game.Write("settings_dev.xml", "<BrindleNovel><EditorSettings /></BrindleNovel>");
}

}  // namespace zav::Testing
