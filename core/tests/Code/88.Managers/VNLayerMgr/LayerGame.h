// A headless game for layer-manager tests: the parser test game (folders, loader, command registry,
// core with one engine state) plus the game-state manager, with a settings file the test writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Support/ParserGame.h"

namespace zav::Testing {

class LayerGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CGameStateMgr::Create();
        std::string script = "// opening\nwait\n";
        for (int i = 0; i < 8; ++i)
            script += "log after\nwait\n";
        game.WriteScript("main.txt", script);
    }
    void TearDown() override
    {
        if (CVNLayerMgr::Exists())
            CVNLayerMgr::Destroy();
        CGameStateMgr::Destroy();
    }

    // Writes the game's Config/settings.xml: the attributes of "Settings" after InitialScript and
    // CommandFile, and the content of "GameSettings".
    void WriteSettings(std::string_view settingsAttributes, std::string_view gameSettings = {}) const
    {
        game.game.Write("Config/settings.xml",
                        "<?xml version=\"1.0\"?>\n<BrindleNovel>\n\t<Settings InitialScript=\"main.txt\" "
                        "CommandFile=\"commands.xml\" lang=\"eng\" "
                            + std::string(settingsAttributes) + " />\n\t<GameSettings>"
                            + std::string(gameSettings) + "</GameSettings>\n</BrindleNovel>\n");
        NHelperXML::ResetFileCachesForTests();
    }

    bool Init()
    {
        if (!CVNLayerMgr::Exists())
            CVNLayerMgr::Create();
        return CVNLayerMgr::GetInstance().Init();
    }

    CVNLayerMgr& Layer() { return CVNLayerMgr::GetInstance(); }

    // The player's copy in the write directory.
    pugi::xml_document PlayerCopy() const
    {
        pugi::xml_document doc;
        const std::optional<std::string> text = game.user.Read("Config/settings.xml");
        EXPECT_TRUE(text.has_value());
        if (text)
            doc.load_string(text->c_str());
        return doc;
    }
    static pugi::xml_node Settings(const pugi::xml_document& doc) { return doc.child("BrindleNovel").child("Settings"); }
    static pugi::xml_node GameSettings(const pugi::xml_document& doc)
    {
        return doc.child("BrindleNovel").child("GameSettings");
    }

    ParserGame game;
};

}  // namespace zav::Testing
