/*
 * Writes a small game to temporary folders and runs the command manager on it. The constructor
 * resets shared state and the XML caches first, then writes both config files, and only then
 * starts the loader that reads them. Init can be called again, since it drops an existing manager
 * before making a new one.
 */
#include "CommandMgrGame.h"

#include <gtest/gtest.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav::Testing {

std::string CommandSettingsFile(std::string_view commandFile, std::string_view lang)
{
    std::string settings = "<?xml version=\"1.0\"?>\n<BrindleNovel>\n\t<Settings InitialScript=\"main.txt\"";
    if (!commandFile.empty())
        settings += " CommandFile=\"" + std::string(commandFile) + "\"";
    if (!lang.empty())
        settings += " lang=\"" + std::string(lang) + "\"";
    return settings + " />\n\t<GameSettings />\n</BrindleNovel>\n";
}

CommandMgrGame::CommandMgrGame(std::string_view commandsXml, std::string_view settingsXml)
{
    CoreHelper::CoreVars(true);
    NHelperXML::ResetFileCachesForTests();
    game.Write("Config/commands.xml", commandsXml);
    game.Write("Config/settings.xml", settingsXml);
    _loader.emplace(game.WPath(), user.WPath());
    EXPECT_TRUE(_loader->Initialised());
}

CommandMgrGame::~CommandMgrGame()
{
    if (CCommandMgr::Exists())
        CCommandMgr::Destroy();
    _loader.reset();
    // Cleared once more after the loader has gone, so that the next test does not meet this game's
    // cached files.
    NHelperXML::ResetFileCachesForTests();
    CoreHelper::CoreVars(true);
}

bool CommandMgrGame::Init()
{
    if (CCommandMgr::Exists())
        CCommandMgr::Destroy();
    return CCommandMgr::Create().Init();
}

}  // namespace zav::Testing
