/*
 * Builds a throwaway game folder around a copy of the player, runs the player there as a child
 * process and lets a test watch, signal and reap it. The constructor lays out the folder, then
 * Start spawns the player and records its process id, which the signalling and waiting calls need.
 * Log text and captured output are read back from disk whenever asked, so they also work after the
 * player has ended. The exited flag marks a reaped process: from then on no signal goes to its id,
 * which the system may have given to another process, until the next Start clears it.
 */
#include "App/SDL/PlayerProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace zav::Testing {

namespace {

std::string ReadFile(const std::string& path)
{
    // A file that does not exist yet reads as empty text, so the log can be polled before the
    // player has created it.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

PlayerProcess::PlayerProcess(std::optional<std::string> settingsAttributes)
{
    if (settingsAttributes)
        game.Write("Config/settings.xml",
                   "<?xml version=\"1.0\"?>\n<BrindleNovel>\n\t<Settings InitialScript=\"start.txt\" "
                   "CommandFile=\"commands.xml\" lang=\"eng\" "
                       + *settingsAttributes + " />\n\t<GameSettings />\n</BrindleNovel>\n");
    game.Write("Config/commands.xml", ReadFile(ZAVREN_SAMPLE_GAME_DIR "/Config/commands.xml"));
    game.Write("Data/Scripts/start.txt", "// the fixture's start script\nprobe_line\n");
    std::filesystem::copy_file(ZAVREN_APP_PATH, game.Full("ZavrenApp"));
}

PlayerProcess::~PlayerProcess()
{
    // This also ends a player that WaitExit gave up on. Killing it without the wait would leave a
    // zombie until the test program ends.
    if (_pid > 0 && !_exited) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
}

bool PlayerProcess::Start() { return Start(Launch{}); }

bool PlayerProcess::Start(Launch launch)
{
    // A second run in the same folder is a new process.
    _exited = false;
    // The reader goes before the player starts: its first write already finds no one.
    int pipeEnds[2] = {-1, -1};
    // Close-on-exec keeps the original pipe ends out of the player; the copy that dup2 makes on
    // standard output does not inherit the flag.
    if (launch.outputReaderGone && ::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = _output.Full("out.txt");
    const std::string err = _output.Full("err.txt");
    if (launch.detached)
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (launch.outputReaderGone) {
        ::close(pipeEnds[0]);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // As a desktop or a shell starts it, whatever this test program ignores (a player shell made in
    // this process leaves SIGPIPE ignored).
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGHUP, SIGINT, SIGTERM})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             static_cast<short>(POSIX_SPAWN_SETSIGDEF | (launch.detached ? POSIX_SPAWN_SETSID : 0)));
    std::string program = game.Full("ZavrenApp");
    // The shell's trap leaves SIGINT ignored across its exec, in the same process.
    std::string shell = "/bin/sh";
    std::string dashC = "-c";
    std::string ignoring = "trap '' INT; exec \"$0\"";
    std::string unshare = "/usr/bin/unshare";
    std::string newMounts = "-m";
    // The vector holds bare pointers into the strings above, so those must live until the spawn
    // returns. The argument after the -c script becomes "$0" there, which is how both scripts
    // learn the player's path.
    std::vector<char*> argv;
    if (!launch.mountScript.empty())
        argv = {unshare.data(), newMounts.data(), shell.data(), dashC.data(), launch.mountScript.data(), program.data(),
                nullptr};
    else if (launch.sigintIgnored)
        argv = {shell.data(), dashC.data(), ignoring.data(), program.data(), nullptr};
    else
        argv = {program.data(), nullptr};
    // exec keeps the process id, so this id is the player's own even behind unshare and the shell,
    // unless a mount script runs the player as a child.
    const int result = posix_spawn(&_pid, argv[0], &actions, &attributes, argv.data(), environ);
    if (pipeEnds[1] >= 0)
        ::close(pipeEnds[1]);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0;
}

std::string PlayerProcess::PrivateMountRefusal()
{
    static const std::string refusal = [] {
        TempGameDir probe;
        // The outer shell opens out.txt before the tmpfs covers the folder, so the message lands
        // in the file read below. The mount vanishes with its namespace.
        const std::string command = "/usr/bin/unshare -m /bin/sh -c 'mount -t tmpfs -o size=64k tmpfs \"" +
                                    probe.Path() + "\"' > \"" + probe.Full("out.txt") + "\" 2>&1";
        if (std::system(command.c_str()) == 0)
            return std::string();
        const std::string said = ReadFile(probe.Full("out.txt"));
        return "no tmpfs mount in a private mount namespace here: " + (said.empty() ? std::string("refused") : said);
    }();
    return refusal;
}

bool PlayerProcess::WaitForLog(std::string_view text, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (Log().find(text) != std::string::npos)
            return true;
        // Ended already: looked at without reaping, so WaitExit still gets the status.
        siginfo_t info{};
        // With WNOHANG the call also returns 0 while the player still runs, leaving si_pid at 0,
        // hence the comparison. The log is read once more because the text may have been written
        // after the first look.
        if (waitid(P_PID, static_cast<id_t>(_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == _pid)
            return Log().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void PlayerProcess::Signal(int signal) const
{
    if (_pid > 0 && !_exited)
        kill(_pid, signal);
}

std::optional<int> PlayerProcess::WaitExit(std::chrono::milliseconds timeout)
{
    // The status is handed out once per run; a second call gets nothing.
    if (_exited)
        return std::nullopt;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _exited = true;
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            // Death by a signal is reported as a shell does: SIGKILL, 9, gives 137.
            return 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

std::string PlayerProcess::Log() const { return ReadFile(game.Full("debug.txt")); }
std::string PlayerProcess::StandardError() const { return ReadFile(_output.Full("err.txt")); }
std::string PlayerProcess::StandardOutput() const { return ReadFile(_output.Full("out.txt")); }

}  // namespace zav::Testing
