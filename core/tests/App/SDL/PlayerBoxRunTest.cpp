// The built player with a real message box up, on an X server of the test's own: a request from the
// system closes the box and ends the player with its exit writes, and a killed player takes its box
// with it. Skipped where no X server can be started or SDL cannot show a box on it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "App/SDL/PlayerProcess.h"
#include "Support/ScopedEnv.h"

extern char** environ;

namespace zav::Testing {
namespace {

// An Xvfb server on a display it picks itself; none when Xvfb is not installed.
class XServer {
public:
    XServer()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::string program = "Xvfb";
        std::string displayFd = "-displayfd";
        std::string fd = std::to_string(fds[1]);
        std::string screen = "-screen";
        std::string zero = "0";
        std::string size = "640x480x24";
        std::string noListen = "-nolisten";
        std::string tcp = "tcp";
        char* argv[] = {program.data(), displayFd.data(), fd.data(), screen.data(), zero.data(), size.data(),
                        noListen.data(), tcp.data(), nullptr};
        const bool started = posix_spawnp(&_pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (!started) {
            ::close(fds[0]);
            _pid = -1;
            return;
        }
        // The server writes its display number once it takes clients.
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty())
            _display = ":" + number;
    }
    ~XServer()
    {
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            ::waitpid(_pid, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& Display() const { return _display; }

private:
    pid_t _pid = -1;
    std::string _display;
};

std::vector<pid_t> ChildrenOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> children;
    for (pid_t child = 0; file >> child;)
        children.push_back(child);
    return children;
}

// Gone, or a zombie its new parent has not reaped yet.
bool Alive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string id, name, state;
    return static_cast<bool>(stat >> id >> name >> state) && state != "Z";
}

bool EndsWithin(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (Alive(pid) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !Alive(pid);
}

class PlayerWithABoxUp : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { s_server = new XServer(); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    static inline XServer* s_server = nullptr;
};

TEST_P(PlayerWithABoxUp, EndsWithItsBoxOnARequestOrWhenKilled)
{
    const int signal = GetParam();
    if (s_server->Display().empty())
        GTEST_SKIP() << "no X server (Xvfb) to show a box on";
    const ScopedEnv display("DISPLAY", s_server->Display());
    const ScopedEnv driver("SDL_VIDEODRIVER", std::string("x11"));
    const ScopedEnv boxes("ZAVREN_NO_MSGBOX", std::nullopt);
    PlayerProcess player;
    player.game.Write("Data/Scripts/start.txt", "systemvar vn_sysTextSpeed = 42\nprobe_line\nwait 100000\n");
    // SDL's X11 start leaves a D-Bus buffer the leak checker of the sanitizer build would report.
    player.game.Write("leaks.supp", "leak:libdbus-1.so\n");
    const ScopedEnv leaks("LSAN_OPTIONS", "suppressions=" + player.game.Full("leaks.supp"));
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitForLog("unknown command 'probe_line'")) << player.Log() << player.StandardError();
    // The unknown command's error box, which SDL shows in a process of its own.
    std::vector<pid_t> box;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((box = ChildrenOf(player.Pid())).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (box.empty()) {
        player.Signal(SIGKILL);
        player.WaitExit();
        GTEST_SKIP() << "SDL shows no box on this X server (its fonts?)";
    }

    player.Signal(signal);
    const std::optional<int> code = player.WaitExit(std::chrono::seconds(2));
    ASSERT_TRUE(code.has_value()) << "no exit within 2 s\n" << player.Log();
    for (const pid_t child : box)
        EXPECT_TRUE(EndsWithin(child, std::chrono::seconds(2))) << "the box outlived the player";
    if (signal == SIGKILL) {
        EXPECT_EQ(*code, 128 + SIGKILL);
        return;
    }
    EXPECT_EQ(*code, 0) << player.StandardError();
    const std::string log = player.Log();
    const std::string request = signal == SIGTERM ? "termination request (SIGTERM)" : "termination request (SIGINT)";
    const std::size_t at = log.find(request);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find("write_string. /savedata/global0.mcdat", at), std::string::npos) << log;
    EXPECT_NE(log.find("CloseEngine", at), std::string::npos) << log;
    EXPECT_NE(log.find("destroying CLogMgr", at), std::string::npos) << log;
    EXPECT_NE(player.game.Read("Config/settings.xml").value_or("").find("number=\"42\" identifier=\"vn_sysTextSpeed\""),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, PlayerWithABoxUp, ::testing::Values(SIGTERM, SIGINT, SIGKILL),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "Sigterm"
                                                : info.param == SIGINT ? "Sigint"
                                                                       : "Sigkill");
                         });

}  // namespace
}  // namespace zav::Testing
