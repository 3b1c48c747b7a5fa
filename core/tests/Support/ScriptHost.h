// An engine that plays real scripts for command tests: the engine game of EngineGame, by default as
// the headless host (application type 3), with the log manager, the core, the managers commands use
// and the layer manager that opens "Scripts/main.txt". As the player (type 1) the core starts its own
// managers on the engine game's GL context and the entity set has its backlog. Steps run
// CoreMgr::Tick(2) on the fake clock. Play mode is on unless the options say otherwise; a test may
// switch it at any time.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"
#include "Support/EngineGame.h"
#include "Support/LogCapture.h"

namespace zav {
class Parser;
class SysVars;
struct CoreVariables;
}  // namespace zav

namespace zav::Testing {

class ScriptHost {
public:
    struct Options {
        bool playMode = true;
        // 3 the headless host, 1 the player.
        int appType = 3;
        // Written into the "Settings" element after InitialScript, CommandFile and lang.
        std::string settingsAttributes;
        // Written into the "GameSettings" element as its attributes.
        std::string gameSettingsAttributes;
        // A developer settings file: save data is written plain; without, scrambled as a player's.
        bool devSettings = true;
        // The player's default write folder, the game folder itself, in place of a folder of its own.
        bool writeInGameFolder = false;

        // The editor's host: scripts run outside gameplay mode.
        static Options ForEditor()
        {
            Options options;
            options.playMode = false;
            return options;
        }
    };

    ScriptHost() : ScriptHost(Options{}) {}
    explicit ScriptHost(const Options& options);
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Data/Scripts/<name>.
    void WriteScript(std::string_view name, std::string_view text) const;
    // Any file of the game folder, by its path below the game folder ("Data/Manual.PDF").
    void WriteFile(std::string_view relativePath, std::string_view bytes) const;

    // Writes main.txt with the text, then starts the engine; false (with the test failed) when a
    // start step fails. The main script has read nothing yet: the first Step reads it.
    bool Start(std::string_view mainScript);
    // Start with a main script of no commands (a test's lines come from its code), the view at
    // 1280 x 720, then one Step.
    bool StartEmpty();

    // One update step of ms milliseconds: the fake clock moves, the time manager measures the step,
    // the frame id moves on, then CoreMgr::Tick(2).
    void Step(double ms = 2.0);
    void Steps(int count, double ms = 2.0);

    // Script files come from the loader's worker thread, so these give it real time between tries,
    // for at most ten seconds. Steps of ms until done() holds; done()'s last answer.
    bool StepUntil(const std::function<bool()>& done, double ms = 2.0);
    // The line as a command line of that parser, run again while a file it needs is still fetched,
    // as a waiting parser would.
    CommandResult RunFetched(const std::wstring& line, int32_t uniqueId = 0);

    // Until the files of the saves made so far are on disk: they are written on the save writer's
    // worker while the game goes on.
    void AwaitSaveWrites() const;

    // Runs one command line now, as a line of the main parser (ParseInfo::CreateFromLine, then the
    // command layer), and gives its result.
    CommandResult Run(const std::wstring& line);
    // Runs the lines one after another, as Run does; the last one's result (success for none).
    CommandResult RunAll(const std::vector<std::wstring>& lines);

    // Everything logged since the start or the last ClearLog, as UTF-8, each entry with its kind's
    // prefix ("(error) "); waits for the log worker. Read from the debugger output: the headless
    // host keeps no log text of its own.
    std::string Log();
    // Occurrences of the text in the log with the script places taken off its error lines
    // ("(error) /scripts/main.txt:3: x" counts as "(error) x"): the place is tested where it is made.
    int LogCount(std::string_view text);
    void ClearLog();

    // The main parser (unique id 0), the topmost parser, one by unique id; null when missing.
    Parser* Main() const;
    Parser* Top() const;
    Parser* ById(int32_t uniqueId) const;

    // A script variable of the parser (the main parser when none is given), or of the user
    // variables; empty when it does not exist.
    std::optional<VNVar> ScriptVar(const std::wstring& name, Parser* parser = nullptr) const;
    std::optional<VNVar> UserVar(const std::wstring& name) const;
    // The text form of a variable's value, script variables first; "<missing>" when neither holds it.
    std::string VarText(const std::wstring& name, Parser* parser = nullptr) const;

    SysVars& Sys() const;
    CoreVariables& Core() const;
    ShellHost& Shell() { return engine.host; }
    FakeClock& Clock() { return engine.clock; }

private:
    // First, so it sees the engine's first entry and outlives its last.
    LogCapture _log;

public:
    EngineGame engine;

private:
    bool _playMode = true;
};

}  // namespace zav::Testing
