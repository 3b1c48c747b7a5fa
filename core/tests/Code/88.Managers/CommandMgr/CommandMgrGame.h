// A tiny game for the command manager: the sample's definition file (or a variant made by the test)
// and a settings file, the stream loader on them, and a CCommandMgr to Init.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Support/SampleGameFiles.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav::Testing {

// A settings file naming the definition file; lang is left out when empty.
std::string CommandSettingsFile(std::string_view commandFile = "commands.xml", std::string_view lang = "eng");

class CommandMgrGame {
public:
    // Writes Config/<file> and Config/settings.xml into the game folder and starts the loader.
    explicit CommandMgrGame(std::string_view commandsXml = SampleCommandsXml(),
                            std::string_view settingsXml = CommandSettingsFile());
    // Destroys the manager, then the loader.
    ~CommandMgrGame();
    CommandMgrGame(const CommandMgrGame&) = delete;
    CommandMgrGame& operator=(const CommandMgrGame&) = delete;

    // Creates the manager (dropping an earlier one) and runs Init.
    bool Init();

    TempGameDir game;
    TempGameDir user;

private:
    std::optional<ScopedStreamLoadMgr> _loader;
};

}  // namespace zav::Testing
