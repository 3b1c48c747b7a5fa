// A headless player core for handler tests: a temporary game folder with its settings file, the
// stream loader, a core with one engine state, and a shell that records the screen modes asked for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/VNState.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Support/RecordingApp.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav::Testing {

class ScreenRecordingApp : public RecordingApp {
public:
    using RecordingApp::RecordingApp;
    std::vector<std::pair<int, CoreMath::Vector2i>> screenModes;
    void setScreenMode(int mode, CoreMath::Vector2i size) override { screenModes.emplace_back(mode, size); }
};

class CmdHandlerGame {
public:
    // settingsAttributes and gameSettingsAttributes are written into the two sections as they are.
    explicit CmdHandlerGame(std::string_view settingsAttributes = "", std::string_view gameSettingsAttributes = "",
                            int appType = 1)
        : app(appType)
    {
        CoreHelper::CoreVars(true);
        CoreHelper::CoreVars().gameplaymode = true;
        CoreHelper::CoreVars().app_type = appType;
        NHelperXML::ResetFileCachesForTests();
        game.Write("Config/settings.xml", "<?xml version=\"1.0\"?>\n<BrindleNovel>\n\t<Settings "
                                              + std::string(settingsAttributes) + " />\n\t<GameSettings "
                                              + std::string(gameSettingsAttributes) + " />\n</BrindleNovel>\n");
        _loader.emplace(game.WPath(), user.WPath());
        EXPECT_TRUE(_loader->Initialised());
        CoreMgr::Create(&app).vnstates.push_back(std::make_shared<VNState>());
    }
    ~CmdHandlerGame()
    {
        CoreMgr::Destroy();
        _loader.reset();
        NHelperXML::ResetFileCachesForTests();
        CoreHelper::CoreVars(true);
    }
    CmdHandlerGame(const CmdHandlerGame&) = delete;
    CmdHandlerGame& operator=(const CmdHandlerGame&) = delete;

    static ParseInfo Line(std::vector<std::wstring> tokens)
    {
        ParseInfo info;
        info.tokens = std::move(tokens);
        for (const std::wstring& token : info.tokens)
            info.line += (info.line.empty() ? L"" : L" ") + token;
        return info;
    }

    // An attribute of "GameSettings" in the player's settings as they now are.
    static std::wstring GameSetting(std::wstring_view attribute)
    {
        return NHelperXML::attributeText(NHelperXML::getConfigGameSettings().node, attribute);
    }

    TempGameDir game;
    TempGameDir user;
    ScreenRecordingApp app;

private:
    std::optional<ScopedStreamLoadMgr> _loader;
};

}  // namespace zav::Testing
