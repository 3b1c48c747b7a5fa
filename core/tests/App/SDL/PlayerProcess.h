// The built player run as a child process in a temporary copy of a small fixture game: the
// settings, the sample's command definitions and a start script with a line no command matches.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "Support/TempGameDir.h"

namespace zav::Testing {

class PlayerProcess {
public:
    // The fixture's Settings attributes beyond InitialScript and CommandFile.
    static constexpr std::string_view kDefaultSettings = "Width=\"320\" Height=\"180\"";

    // Writes the fixture game with these Settings attributes (no settings file for nullopt) and
    // copies the player into it.
    explicit PlayerProcess(std::optional<std::string> settingsAttributes = std::string(kDefaultSettings));
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    // How the player is started, beyond the test's own environment.
    struct Launch {
        // In a session of its own with standard input from /dev/null: no terminal, as a desktop
        // launcher starts it.
        bool detached = false;
        // SIGINT inherited as ignored, as a shell starts a job in the background.
        bool sigintIgnored = false;
        // Standard output a pipe whose reader has gone (`ZavrenApp | head -c 100` once head is done).
        bool outputReaderGone = false;
        // A shell script run in a mount namespace of its own (nothing it mounts is seen outside),
        // with the player's path as "$0": it mounts what the test needs and execs the player, or
        // runs it and exits with its code. Needs PrivateMountRefusal() to be empty.
        std::string mountScript;
    };
    // Why mounts in a private namespace cannot be made here (not root, a sandbox); empty when they can.
    static std::string PrivateMountRefusal();

    // Also once the last run has exited: the next run finds what the last one left in the folder.
    bool Start(Launch launch);
    bool Start();
    pid_t Pid() const { return _pid; }
    // Polls debug.txt until it holds the text; false on timeout or when the player ended first.
    bool WaitForLog(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    void Signal(int signal) const;
    // The exit code, or nothing when the player did not exit in time (it is then killed).
    std::optional<int> WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    std::string Log() const;
    std::string StandardError() const;
    // Empty when the output went to a pipe.
    std::string StandardOutput() const;

    TempGameDir game;

private:
    TempGameDir _output;
    pid_t _pid = -1;
    bool _exited = false;
};

}  // namespace zav::Testing
