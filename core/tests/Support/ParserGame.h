// A headless game for script-parser tests: a temporary game folder whose Data/Scripts/ the test writes,
// the stream loader, the command registry on the sample's definition file, a core with one engine
// state, a time manager whose frame-work answer the test sets, and command doubles:
//   log X     records X (the rest of the line) in `logged`;
//   wait      no argument: PARSE_FIN; a number of milliseconds: a timed wait;
//   rerun     answers 18 (run again next frame) on every other run, starting with the first;
//   fetch     answers 19 (resource loading);
//   /*        answers 4 (a block comment starts);
//   script / parallel_script   push the named script, read it at once and give the turn back, as
//             the engine's command does (no bookmarks).
// Nothing depends on real time: frames are run by the test with the milliseconds it chooses.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Support/RecordingApp.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
class CParserMgr;
class Parser;
}  // namespace zav

namespace zav::Testing {

class CheckCapture;

// Answers IsFrameWorkDue from a flag the test sets.
class FrameWorkTimeMgr : public CTimeMgr {
public:
    bool frameWorkDue = false;
    bool IsFrameWorkDue() override { return frameWorkDue; }
};

class ParserGame {
public:
    // Gameplay mode on, the player's application type; no parser manager yet (see Init).
    ParserGame();
    // Drops the parser manager first (its destructor still needs the engine state), then the rest.
    ~ParserGame();
    ParserGame(const ParserGame&) = delete;
    ParserGame& operator=(const ParserGame&) = delete;

    // Writes Data/Scripts/<name> in the game folder: the script "Scripts/<name>".
    void WriteScript(std::string_view name, std::string_view text) const;
    // Runs the layer's set-up with the setting InitialScript = initialScript: a new parser manager
    // whose main parser reads Scripts/<initialScript> from the next frame on.
    bool Init(std::string_view initialScript = "main.txt");
    // One CParserMgr::Continue with this frame time.
    void Frame(double ms = 16.0);
    void Frames(int count, double ms = 16.0);

    CParserMgr& Mgr() const;
    // The main parser; fails the test when there is none.
    Parser& Main() const;
    FrameWorkTimeMgr& Time() const { return *_time; }

    // A test's own double for a table command (restored when the game goes).
    void SwapHandler(const std::shared_ptr<NCommand>& command, CommandFunction handler);
    // A test-made command filed under its word (removed when the game goes).
    void AddCommand(const std::wstring& word, CommandFunction handler, int32_t minTokens = 1, int32_t maxTokens = -1);

    // Whether the failed check with this expression text was reported: the first failure at a
    // check's place raises the shell's box, later ones only reach the log.
    bool CheckReported(const CheckCapture& capture, const std::string& expression) const;

    // What the log double recorded, in order.
    std::vector<std::wstring> logged;
    // Runs of the fetch double.
    int fetchRuns = 0;

    TempGameDir game;
    TempGameDir user;
    RecordingApp app;

private:
    std::optional<ScopedStreamLoadMgr> _loader;
    FrameWorkTimeMgr* _time = nullptr;
    std::vector<CCommandMgr::HandlerSwap> _swaps;
    std::vector<CCommandMgr::TestCommandRegistration> _registrations;
    bool _rerunAnswered = false;
    // Init made the game-state manager (the settings load reads the global variables through it).
    bool _ownsGameState = false;
};

}  // namespace zav::Testing
