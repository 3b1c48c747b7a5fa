// Fixture for tests of the game's and the player's files on disk: a game folder that is read and a
// player's folder that is written, fresh for each test, and the stream loader on them. The core
// variables and the file caches are reset before and after each test.
#pragma once

#include <optional>

#include <gtest/gtest.h>

#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav::Testing {

class GameFilesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The loader on the two folders; the test fails when it does not start.
    void StartLoader();
    // The loader stopped, the caches reset and new empty folders in place of the old ones.
    void NewFolders();

    std::optional<TempGameDir> game{std::in_place};
    std::optional<TempGameDir> user{std::in_place};
    std::optional<ScopedStreamLoadMgr> loader;
};

// The game's settings file, starting "start.txt"; with developerMode, the developer settings file too.
void WriteStartSettings(const TempGameDir& game, bool developerMode);

}  // namespace zav::Testing
