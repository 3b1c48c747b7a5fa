// A whole engine for tests of the core's start, frame and shutdown: a temporary game folder (the
// settings, the sample's command definitions and Data/Scripts/ for the test's scripts), a player's
// write folder, the stream loader, optionally the log manager made before the core as the player
// does, a recording shell of the given application type, a fake clock the test moves, and, for the
// types that start the managers, a current GL context (the shader manager refuses to start without).
// CoreMgr::Init is the test's to call. Whatever the engine made is destroyed when the game goes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Support/FakeClock.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/ShellHost.h"
#include "Support/TempGameDir.h"

namespace zav {
class CoreMgr;
class Parser;
}  // namespace zav

namespace zav::Test {
class GlContext;
}

namespace zav::Testing {

class EngineGame {
public:
    struct Options {
        int appType = 1;
        // The player makes its log manager before the core.
        bool logMgrFirst = true;
        // A developer settings file: save data is written plain.
        bool devSettings = true;
        std::string initialScript = "start.txt";
        // The whole Config/settings.xml; empty for the minimal one with initialScript.
        std::string settingsXml;
        // A current GL context for every type but the headless host (3), which starts no managers.
        bool glContext = true;
        // The player's default: what it writes goes into the game folder itself.
        bool writeInGameFolder = false;
    };

    EngineGame() : EngineGame(Options{}) {}
    explicit EngineGame(const Options& options);
    ~EngineGame();
    EngineGame(const EngineGame&) = delete;
    EngineGame& operator=(const EngineGame&) = delete;

    // Writes Data/Scripts/<name>: the script "Scripts/<name>".
    void WriteScript(std::string_view name, std::string_view text) const;

    CoreMgr& Core() const;
    // The main parser, or null.
    Parser* Main() const;

private:
    // Made first and gone last: the programs the engine built are released while it is current.
    std::unique_ptr<Test::GlContext> _gl;

public:
    // First, so it is installed before any manager reads the time and outlives them all.
    FakeClock clock;
    TempGameDir game;
    TempGameDir user;
    ShellHost host;

private:
    std::optional<ScopedStreamLoadMgr> _loader;
};

}  // namespace zav::Testing
