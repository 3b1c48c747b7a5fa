// The built player as a process: start-up, clean close on a signal, and failed starts.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "App/SDL/PlayerProcess.h"
#include "Platform/Image/Codec.h"
#include "Support/ScopedEnv.h"

namespace zav::Testing {
namespace {

// Each text appears after the one before it.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& texts)
{
    std::size_t from = 0;
    for (const std::string& text : texts) {
        const std::size_t at = log.find(text, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: '" << text << "'\nlog:\n" << log;
        from = at + text.size();
    }
}

// Replaces every "{name}" in the text with the value.
std::string Filled(std::string text, const std::vector<std::pair<std::string, std::string>>& values)
{
    for (const auto& [name, value] : values)
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
    return text;
}

int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// An environment variable of the start; nullptr: unset.
struct EnvSetting {
    const char* name;
    const char* value;
};

// The settings in force while the start's variables live, with the values filled in.
std::vector<std::unique_ptr<ScopedEnv>> Environment(const std::vector<EnvSetting>& settings,
                                                    const std::vector<std::pair<std::string, std::string>>& values)
{
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const EnvSetting& setting : settings)
        env.push_back(std::make_unique<ScopedEnv>(
            setting.name, setting.value ? std::optional<std::string>(Filled(setting.value, values)) : std::nullopt));
    return env;
}

constexpr const char* kPerUser = "Width=\"320\" Height=\"180\" writeDirectoryType=\"1\" sysProjectFolder=\"Fixture\"";

// The player's settings copy after a first start: every setting written back in its own form,
// and each player variable at its default.
void ExpectCompleteSettingsCopy(const std::optional<std::string>& text)
{
    ASSERT_TRUE(text.has_value()) << "no settings copy";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text->c_str())) << *text;
    const pugi::xml_node settings = doc.child("BrindleNovel").child("Settings");
    const std::pair<const char*, const char*> written[] = {
        {"Version", "17.5.0"},          {"displayFPS", "true"},         {"displayScript", "false"},
        {"render_fps", "120"},          {"sysMemoryManagementType", "2"}, {"tweenMethodDefault", "a12"},
        {"tweenMethodDefaultColour", "a3"},
    };
    for (const auto& [key, value] : written)
        EXPECT_STREQ(settings.attribute(key).value(), value) << key;
    // Keys the game leaves out stay out, so a later version of the game's file still reaches them.
    for (const char* key : {"UseVSync", "WindowSizeAdjustable", "WindowSizeAllowFreeRatio", "WindowBorderless",
                            "disallowPopups", "Icon"})
        EXPECT_FALSE(settings.attribute(key)) << key;

    const pugi::xml_node gameSettings = doc.child("BrindleNovel").child("GameSettings");
    for (const char* name : {"vn_sysMasterVolume", "vn_sysBgmVolume", "vn_sysSfxVolume", "vn_sysVoiceVolume",
                             "vn_sysMasterVolumeOn", "vn_sysBgmVolumeOn", "vn_sysSfxVolumeOn", "vn_sysVoiceVolumeOn",
                             "vn_sysTextSpeed", "vn_sysAutoSpeed", "vn_sysAutoWait", "vn_sysTextAutoOn"})
        EXPECT_TRUE(gameSettings.find_child_by_attribute("vnvar", "name", name)) << name;
    std::ostringstream autoWait;
    gameSettings.find_child_by_attribute("vnvar", "name", "vn_sysAutoWait").print(autoWait, "", pugi::format_raw);
    EXPECT_NE(autoWait.str().find("4500"), std::string::npos) << autoWait.str();
}

// The vnvar of the settings copy's GameSettings, as written.
std::string SystemVarInSettings(const std::optional<std::string>& text, const char* name)
{
    pugi::xml_document doc;
    if (!text || !doc.load_string(text->c_str()))
        return {};
    std::ostringstream node;
    doc.child("BrindleNovel").child("GameSettings").find_child_by_attribute("vnvar", "name", name).print(
        node, "", pugi::format_raw);
    return node.str();
}

// A request from the system ends the player whatever holds its input, and however it was started:
// the close of the game, with its exit writes, once, after the last save it was writing.
struct EndRequest {
    const char* name;
    // After the lines that give the exit writes something to write; the probe line comes last.
    const char* script;
    PlayerProcess::Launch launch;
};

void PrintTo(const EndRequest& param, std::ostream* out) { *out << param.name; }

// The signals the system sends, one after the other.
struct Signals {
    const char* name;
    std::vector<int> signals;
    std::chrono::milliseconds gap{0};
};

void PrintTo(const Signals& param, std::ostream* out) { *out << param.name; }

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "?";
    }
}

std::size_t TimesFound(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class PlayerEndsOnRequest : public ::testing::TestWithParam<std::tuple<EndRequest, Signals>> {};

TEST_P(PlayerEndsOnRequest, WithinSecondsAndItsExitWritesOnce)
{
    const auto& [param, request] = GetParam();
    PlayerProcess player;
    player.game.Write("Data/Scripts/start.txt",
                      std::string("globalvar g = 5\nsystemvar vn_sysTextSpeed = 42\n") + param.script);
    ASSERT_TRUE(player.Start(param.launch));
    ASSERT_TRUE(player.WaitForLog("unknown command 'probe_line'")) << player.Log() << player.StandardError();
    for (std::size_t i = 0; i < request.signals.size(); ++i) {
        if (i > 0)
            std::this_thread::sleep_for(request.gap);
        player.Signal(request.signals[i]);
    }
    // Generous for the sanitizer build: the exit waits for the save being written.
    const std::optional<int> code = player.WaitExit(std::chrono::seconds(5));
    ASSERT_TRUE(code.has_value()) << "no exit within 5 s\n" << player.Log();
    EXPECT_EQ(*code, 0) << player.StandardError();
    const std::string log = player.Log();
    // Signals sent together reach the player's threads in either order: the first handled names it.
    const std::size_t named = log.find("termination request (");
    ASSERT_NE(named, std::string::npos) << log;
    const std::string name = log.substr(named + 21, log.find(')', named) - named - 21);
    EXPECT_TRUE(std::any_of(request.signals.begin(), request.signals.end(),
                            [&name](int signal) { return name == SignalName(signal); }))
        << name;
    const std::string ends = "termination request (" + name + "): the game ends";
    ExpectInOrder(log, {"log created (d-m-y): ", "Core Version: 17.5.0", "Engine Usage: 1",
                        "checking ConfigFileExists", "start CoreMgr",
                        "(warning) CoreMgr::InitManagers: logmgr created before here!", "zav read directory: '",
                        "zav write directory: '", "CoreMgr::Init complete", "refresh rate: 0 Hz",
                        "setting releaseUnusedMemoryAutoBound: ", "reached end of constructor",
                        "unknown command 'probe_line'", ends, "write_string. /savedata/global0.mcdat", "CloseEngine",
                        "destroying CLogMgr"});
    // Every further signal was the same request.
    EXPECT_EQ(TimesFound(log, "termination request ("), 1u) << log;
    EXPECT_EQ(TimesFound(log, "\nCloseEngine"), 1u) << log;
    // The global data goes last, after every save the request found being written.
    const std::size_t close = log.find("\nCloseEngine");
    const std::size_t global = log.rfind("write_string. /savedata/global0.mcdat", close);
    const std::size_t saved = log.rfind("SAVE COMPLETE", close);
    EXPECT_TRUE(saved == std::string::npos || saved < global) << log;
    // Honoured between two lines, not at the bound of a step's lines.
    EXPECT_EQ(log.find("potential infinite loop"), std::string::npos) << log;
    EXPECT_EQ(log.find("exitEvent"), std::string::npos) << "not the close button's way";
    // With writeDirectoryType 0 the copy is the game folder's own file.
    const std::optional<std::string> settings = player.game.Read("Config/settings.xml");
    ExpectCompleteSettingsCopy(settings);
    EXPECT_NE(SystemVarInSettings(settings, "vn_sysTextSpeed").find("number=\"42\""), std::string::npos) << *settings;
}

const EndRequest kPlaying{"Playing", "probe_line\n", {}};
// Each line waits for the last save of its slot to be written.
const EndRequest kSaving{"Saving", "bookmark top\nsave 1 320 180\nsave 2 320 180\nprobe_line\njump top\n", {}};

INSTANTIATE_TEST_SUITE_P(
    Requests, PlayerEndsOnRequest,
    ::testing::Combine(
        ::testing::Values(kPlaying, EndRequest{"InputLocked", "inputLock true\nprobe_line\nwait 100000\n", {}},
                          // The game has no load event: input stays locked after the load.
                          EndRequest{"AfterLoad",
                                     "globalvar tries = 0\nsave 1\nglobalvar tries = tries + 1\n"
                                     "if (tries == 1) load 1\nprobe_line\nwait 100000\n",
                                     {}},
                          EndRequest{"DetachedInputLocked", "inputLock true\nprobe_line\nwait 100000\n",
                                     {true, true, false, {}}},
                          kSaving,
                          EndRequest{"SavingLargePictures",
                                     "bookmark top\nsave 1 1280 720\nsave 2 1280 720\nprobe_line\njump top\n", {}},
                          // Its first line out already finds no reader: the player plays on.
                          EndRequest{"OutputReaderGone", "probe_line\nwait 100000\n", {false, false, true, {}}}),
        ::testing::Values(Signals{"Sigterm", {SIGTERM}}, Signals{"Sigint", {SIGINT}})),
    [](const ::testing::TestParamInfo<std::tuple<EndRequest, Signals>>& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// A closed terminal, and the several signals a logout or a process-group kill sends.
INSTANTIATE_TEST_SUITE_P(
    MoreRequests, PlayerEndsOnRequest,
    ::testing::Combine(::testing::Values(kPlaying, kSaving),
                       ::testing::Values(Signals{"Sighup", {SIGHUP}},
                                         Signals{"SigtermTwice", {SIGTERM, SIGTERM}, std::chrono::milliseconds(5)},
                                         Signals{"SigtermSigint", {SIGTERM, SIGINT}},
                                         Signals{"SighupSigterm", {SIGHUP, SIGTERM}})),
    [](const ::testing::TestParamInfo<std::tuple<EndRequest, Signals>>& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// A Lua run that never gives the event loop a turn still hears the request, in Lua code and in the
// library's loops that run in C alike: the run is stopped and the player closes as on any request,
// well before the run's own bound of 10 s.
struct StuckRun {
    const char* name;
    // Lua code that runs until it is stopped.
    const char* code;
};

void PrintTo(const StuckRun& param, std::ostream* out) { *out << param.name; }

class PlayerStuckInLua : public ::testing::TestWithParam<StuckRun> {};

TEST_P(PlayerStuckInLua, ASignalStopsTheRunAndThePlayerClosesCleanly)
{
    PlayerProcess player;
    player.game.Write("Data/Scripts/start.txt",
                      std::string("lua zeLog('stuck ' .. 'now') ") + GetParam().code + "\nwait 100000\n");
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitForLog("stuck now")) << player.Log() << player.StandardError();
    const auto signalled = std::chrono::steady_clock::now();
    player.Signal(SIGTERM);
    const std::optional<int> code = player.WaitExit(std::chrono::seconds(5));
    ASSERT_TRUE(code.has_value()) << "no exit within 5 s\n" << player.Log();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(2));
    EXPECT_EQ(*code, 0) << player.StandardError();
    ExpectInOrder(player.Log(), {"stuck now", "lua run stopped: the player is asked to end",
                                 "termination request (SIGTERM): the game ends", "CloseEngine", "destroying CLogMgr"});
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PlayerStuckInLua,
    ::testing::Values(StuckRun{"LuaCode", "while true do pcall(function() while true do end end) end"},
                      // One call walks a thousand metatables for each of ten million elements.
                      StuckRun{"TableMove", "local chain = {} for i = 1, 1000 do chain = setmetatable({}, "
                                            "{__index = chain}) end table.move(chain, 1, 10^7, 1, {})"},
                      StuckRun{"Pattern", "local text = string.rep('(', 10^6) "
                                          "while true do pcall(string.find, text, '%b()') end"}),
    [](const ::testing::TestParamInfo<StuckRun>& info) { return std::string(info.param.name); });

TEST(PlayerWriteDirectory, APerUserWriteDirectoryLeavesTheGamesSettingsUntouched)
{
    TempGameDir home;
    const ScopedEnv xdg("XDG_DATA_HOME", home.Path());
    PlayerProcess player("Width=\"320\" Height=\"180\" writeDirectoryType=\"1\" sysProjectFolder=\"Fixture\"");
    const std::optional<std::string> before = player.game.Read("Config/settings.xml");
    const std::string copy = "Zavren/Fixture/Config/settings.xml";
    ASSERT_TRUE(player.Start());
    // The probe line in the log (in the write directory) says the start is over.
    const auto started = [&] {
        return (home.Read("Zavren/Fixture/debug.txt").value_or("") + player.Log()).find("unknown command 'probe_line'")
               != std::string::npos;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!started() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(started()) << player.StandardError();
    player.Signal(SIGTERM);
    ASSERT_EQ(player.WaitExit(), std::optional<int>(0)) << player.StandardError();

    EXPECT_EQ(player.game.Read("Config/settings.xml"), before);
    ExpectCompleteSettingsCopy(home.Read(copy));
}

// Waits for the probe line in the log of the write folder.
bool WaitForProbeLine(const TempGameDir& folder, const std::string& log)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        if (folder.Read(log).value_or("").find("unknown command 'probe_line'") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Where the per-user folder lies when the environment gives an odd home, or the settings no name.
struct PerUserFolder {
    const char* name;
    const char* settings;
    std::vector<EnvSetting> env;
    // The write folder, below the test's folder {tmp}.
    const char* folder;
    const char* mountScript = nullptr;
    // The folder as the player names it, when that is not {tmp} and the folder ({home}: the
    // account's home).
    const char* shownAs = nullptr;
};

void PrintTo(const PerUserFolder& param, std::ostream* out) { *out << param.name; }

class PlayerPerUserFolder : public ::testing::TestWithParam<PerUserFolder> {};

TEST_P(PlayerPerUserFolder, IsTheOneTheEnvironmentAndSettingsNameFromTheFirstRun)
{
    const PerUserFolder& param = GetParam();
    if (param.mountScript && !PlayerProcess::PrivateMountRefusal().empty())
        GTEST_SKIP() << PlayerProcess::PrivateMountRefusal();
    TempGameDir tmp;
    tmp.MakeDir("home");
    const std::vector<std::pair<std::string, std::string>> values = {{"{tmp}", tmp.Path()}};
    const std::vector<std::unique_ptr<ScopedEnv>> env = Environment(param.env, values);
    PlayerProcess player(param.settings);
    PlayerProcess::Launch launch;
    if (param.mountScript)
        launch.mountScript = Filled(param.mountScript, values);
    ASSERT_TRUE(player.Start(launch));
    const std::string log = std::string(param.folder) + "debug.txt";
    ASSERT_TRUE(WaitForProbeLine(tmp, log)) << player.StandardError() << player.Log();
    player.Signal(SIGTERM);
    ASSERT_EQ(player.WaitExit(), std::optional<int>(0)) << player.StandardError();
    // As the player names it: a home bound over is named by its own path.
    const std::string shown = param.shownAs ? Filled(param.shownAs, {{"{home}", ::getpwuid(::getuid())->pw_dir}})
                                            : tmp.Path() + param.folder;
    EXPECT_NE(tmp.Read(log)->find("zav write directory: '" + shown + "'"), std::string::npos) << *tmp.Read(log);
    EXPECT_TRUE(tmp.Exists(std::string(param.folder) + "Config/settings.xml"));
    // Nothing of the player's went into the game folder, nor into the working folder.
    EXPECT_FALSE(player.game.Exists("debug.txt"));
    EXPECT_FALSE(player.game.Exists("SaveData"));
}

INSTANTIATE_TEST_SUITE_P(
    Homes, PlayerPerUserFolder,
    ::testing::Values(
        // The account's home, bound over with the test's own so nothing lands in the real one.
        PerUserFolder{"HomeUnsetTakesTheAccountsHome", kPerUser,
                      {{"HOME", nullptr}, {"XDG_DATA_HOME", nullptr}},
                      "home/.local/share/Zavren/Fixture/",
                      "H=$(getent passwd $(id -u) | cut -d: -f6) && [ -d \"$H\" ] && "
                      "mount --bind {tmp}home \"$H\" && exec \"$0\"",
                      "{home}/.local/share/Zavren/Fixture/"},
        PerUserFolder{"RelativeDataHomeIsIgnored", kPerUser,
                      {{"HOME", "{tmp}home"}, {"XDG_DATA_HOME", "share"}},
                      "home/.local/share/Zavren/Fixture/"},
        PerUserFolder{"NoProjectFolderTakesTheTitle",
                      "Width=\"320\" Height=\"180\" writeDirectoryType=\"1\" NovelTitle=\" Night/Day \"",
                      {{"XDG_DATA_HOME", "{tmp}share"}},
                      "share/Zavren/Night_Day/"}),
    [](const ::testing::TestParamInfo<PerUserFolder>& info) { return std::string(info.param.name); });

// Two players of one game started at once share the write folder: neither takes the other's write
// test for a folder it cannot write.
TEST(PlayerWriteDirectory, TwoPlayersStartedTogetherBothStart)
{
    TempGameDir home;
    const ScopedEnv xdg("XDG_DATA_HOME", home.Path());
    constexpr int kPairs = 10;
    for (int pair = 0; pair < kPairs; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        std::vector<std::unique_ptr<PlayerProcess>> players;
        for (int i = 0; i < 2; ++i) {
            players.push_back(std::make_unique<PlayerProcess>(kPerUser));
            players.back()->game.Write("Data/Scripts/start.txt", "endGame\n");
        }
        for (const auto& player : players)
            ASSERT_TRUE(player->Start());
        for (const auto& player : players) {
            EXPECT_EQ(player->WaitExit(std::chrono::seconds(60)), std::optional<int>(0)) << player->StandardError();
            EXPECT_EQ(player->StandardError().find("cannot be written"), std::string::npos) << player->StandardError();
        }
    }
    // No probe is left behind.
    EXPECT_EQ(home.List("Zavren/Fixture"),
              (std::vector<std::string>{"Config", "Mod", "SaveData", "Screenshots", "debug.txt"}));
}

// The disk of the settings copy and the saves fills while the game plays: each exit write fails
// with one error giving the system's reason, and the player still closes as asked.
TEST(PlayerWriteDirectory, ADiskThatFillsDuringPlayIsOneErrorPerExitWrite)
{
    if (!PlayerProcess::PrivateMountRefusal().empty())
        GTEST_SKIP() << PlayerProcess::PrivateMountRefusal();
    TempGameDir home;
    const ScopedEnv xdg("XDG_DATA_HOME", home.Path());
    // The log stays on the test's disk; the copy and the saves go on a small one of their own.
    home.MakeDir("Zavren/Fixture/Config");
    home.MakeDir("Zavren/Fixture/SaveData");
    home.MakeDir("disk");
    const std::string folder = home.Full("Zavren/Fixture/");
    const std::string disk = home.Full("disk");
    PlayerProcess player(kPerUser);
    // The key and the global data are written once before the disk fills, as for a player who has played.
    player.game.Write("Data/Scripts/start.txt",
                      "globalvar g = 5\nsave 1\nglobalvar g = 6\nsystemvar vn_sysTextSpeed = 42\nprobe_line\n");
    PlayerProcess::Launch launch;
    launch.mountScript = "mount -t tmpfs -o size=256k tmpfs \"" + disk + "\" && mkdir \"" + disk + "/c\" \"" + disk +
                         "/s\" && mount --bind \"" + disk + "/c\" \"" + folder + "Config\" && mount --bind \"" + disk +
                         "/s\" \"" + folder + "SaveData\" && exec \"$0\"";
    ASSERT_TRUE(player.Start(launch));
    ASSERT_TRUE(WaitForProbeLine(home, "Zavren/Fixture/debug.txt")) << player.StandardError();
    // The slot's write runs on a thread of its own.
    const auto saved = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (home.Read("Zavren/Fixture/debug.txt").value_or("").find("SAVE COMPLETE") == std::string::npos &&
           std::chrono::steady_clock::now() < saved)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(home.Read("Zavren/Fixture/debug.txt").value_or("").find("SAVE COMPLETE"), std::string::npos);

    // Filled through the player's own view of the mounts.
    const std::string filler = "/proc/" + std::to_string(player.Pid()) + "/root" + disk + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << filler;
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);

    player.Signal(SIGTERM);
    ASSERT_EQ(player.WaitExit(std::chrono::seconds(20)), std::optional<int>(0)) << player.StandardError();
    const std::string log = home.Read("Zavren/Fixture/debug.txt").value_or("");
    EXPECT_EQ(Occurrences(log, "(error) xml file: /config/settings.xml could not be saved: No space left on device"), 1)
        << log;
    EXPECT_EQ(Occurrences(log, "(error) xml file: /savedata/global0.mcdat could not be saved: No space left on device"),
              1)
        << log;
    // Besides them only the probe line's.
    EXPECT_EQ(Occurrences(log, "(error)"), 3) << log;
    EXPECT_EQ(log.find("FAILED CHECK"), std::string::npos) << log;
    ExpectInOrder(log, {"could not be saved", "CloseEngine", "destroying CLogMgr"});
}

TEST(PlayerAudio, WithoutAnAudioDeviceItSaysSoOnceAndRunsSilent)
{
    const ScopedEnv drivers("ALSOFT_DRIVERS", "none");
    PlayerProcess player;
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitForLog("unknown command 'probe_line'")) << player.Log() << player.StandardError();
    player.Signal(SIGTERM);
    ASSERT_EQ(player.WaitExit(), std::optional<int>(0)) << player.StandardError();
    const std::string log = player.Log();
    const std::string failed = "(error) failed to create audio context. all audio operations will fail.";
    const std::size_t at = log.find(failed);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(failed, at + 1), std::string::npos) << log;
    ExpectInOrder(log, {failed, "CoreMgr::Init complete", "CloseEngine", "destroying CLogMgr"});
}

// A write folder on a tmpfs of 64 KiB, filled before the player starts: "$W" is the folder. The
// player runs as a child, so what it leaves there can be listed once it has ended.
constexpr const char* kFullWriteFolder =
    "W={tmp}share/Zavren/Fixture && mkdir -p \"$W\" && mount -t tmpfs -o size=64k tmpfs \"$W\" && "
    "{ cat /dev/zero > \"$W/filler\" 2>/dev/null; \"$0\"; code=$?; LC_ALL=C ls -A \"$W\" > {tmp}listing; exit $code; }";
// The game folder mounted read-only, as a package installs it.
constexpr const char* kReadOnlyGameFolder =
    "G=$(dirname \"$0\") && mount --bind \"$G\" \"$G\" && mount -o remount,bind,ro \"$G\" && exec \"$0\"";

struct FailedStart {
    const char* name;
    // Settings attributes; nullptr: no settings file at all.
    const char* settings;
    // The fatal text, on standard error (once) and in the log; {dir} is the game folder, {tmp} a
    // folder of the test's own.
    const char* fatal;
    // A further text the log holds; nullptr: no log file (the log needs the settings and a write folder).
    const char* alsoLogged;
    std::vector<EnvSetting> env = {};
    // Run in a mount namespace of the start's own (see PlayerProcess::Launch); {tmp} as above.
    const char* mountScript = nullptr;
    // What the script listed in the write folder after the player ended, one name a line.
    const char* listing = nullptr;
};

void PrintTo(const FailedStart& param, std::ostream* out) { *out << param.name; }

class PlayerFailedStart : public ::testing::TestWithParam<FailedStart> {};

TEST_P(PlayerFailedStart, ExitsWithCodeOneAndSaysWhy)
{
    const FailedStart& param = GetParam();
    if (param.mountScript && !PlayerProcess::PrivateMountRefusal().empty())
        GTEST_SKIP() << PlayerProcess::PrivateMountRefusal();
    TempGameDir tmp;
    tmp.Write("file", "a file where a folder would be");
    PlayerProcess player(param.settings ? std::optional<std::string>(param.settings) : std::nullopt);
    const std::vector<std::pair<std::string, std::string>> values = {{"{dir}", player.game.Path()},
                                                                     {"{tmp}", tmp.Path()}};
    const std::vector<std::unique_ptr<ScopedEnv>> env = Environment(param.env, values);
    PlayerProcess::Launch launch;
    if (param.mountScript)
        launch.mountScript = Filled(param.mountScript, values);
    ASSERT_TRUE(player.Start(launch));
    const std::optional<int> code = player.WaitExit(std::chrono::seconds(20));
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1) << player.StandardError();
    // Under the sanitizers a leak report would also exit with 1.
    EXPECT_EQ(player.StandardError().find("LeakSanitizer"), std::string::npos) << player.StandardError();
    const std::string fatal = Filled(param.fatal, values);
    // Once; where a log is open, its echo on standard error repeats it.
    EXPECT_EQ(Occurrences(player.StandardError(), fatal), param.alsoLogged ? 2 : 1) << player.StandardError();
    EXPECT_NE(player.StandardError().find("Zavren FATAL (17.5.0)"), std::string::npos);
    // Never the working folder in place of a write folder that cannot be had.
    EXPECT_EQ(player.StandardError().find("./"), std::string::npos) << player.StandardError();
    if (param.listing) {
        EXPECT_EQ(tmp.Read("listing"), std::optional<std::string>(param.listing));
    }
    if (param.alsoLogged == nullptr)
        return;
    EXPECT_NE(player.Log().find(fatal), std::string::npos) << player.Log();
    EXPECT_NE(player.Log().find(param.alsoLogged), std::string::npos) << player.Log();
}

INSTANTIATE_TEST_SUITE_P(
    Causes, PlayerFailedStart,
    ::testing::Values(
        FailedStart{"NoSettings", nullptr,
                    "settings.xml file does not exist, exiting application. (read directory: {dir})",
                    nullptr},
        // Started where no window system is: the game would play unseen until killed.
        FailedStart{"NoDisplay", PlayerProcess::kDefaultSettings.data(),
                    "no display: no window system answered (neither DISPLAY nor WAYLAND_DISPLAY is set), so the "
                    "game would play unseen; to play without a display on purpose, start the player with "
                    "SDL_VIDEODRIVER=offscreen. exiting application",
                    "checking ConfigFileExists",
                    {{"SDL_VIDEODRIVER", nullptr}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}}},
        FailedStart{"HomeIsAFile", kPerUser,
                    "no per-user write folder: '{tmp}file/.local/share/Zavren/Fixture/' cannot be made: Not a "
                    "directory. exiting application",
                    nullptr,
                    {{"HOME", "{tmp}file"}, {"XDG_DATA_HOME", nullptr}}},
        // A relative data home is not taken from the working folder: the home's is used.
        FailedStart{"RelativeDataHomeUnderAHomeThatIsAFile", kPerUser,
                    "no per-user write folder: '{tmp}file/.local/share/Zavren/Fixture/' cannot be made: Not a "
                    "directory. exiting application",
                    nullptr,
                    {{"HOME", "{tmp}file"}, {"XDG_DATA_HOME", "share"}}},
        FailedStart{"ProjectFolderLongerThanAName",
                    "Width=\"320\" Height=\"180\" writeDirectoryType=\"1\" sysProjectFolder=\""
                    "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP"
                    "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP"
                    "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP\"",
                    "no per-user write folder: '{tmp}share/Zavren/"
                    "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP"
                    "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP"
                    "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP/' "
                    "cannot be made: File name too long. exiting application",
                    nullptr,
                    {{"XDG_DATA_HOME", "{tmp}share"}}},
        FailedStart{"WriteFolderOnAFullDisk", kPerUser,
                    "the write folder '{tmp}share/Zavren/Fixture/' cannot be written: No space left on device. "
                    "exiting application",
                    nullptr,
                    {{"XDG_DATA_HOME", "{tmp}share"}},
                    kFullWriteFolder,
                    "Config\nMod\nSaveData\nScreenshots\nfiller\n"},
        FailedStart{"GameFolderReadOnly", PlayerProcess::kDefaultSettings.data(),
                    "the game folder '{dir}' cannot be written: its folder 'SaveData/' cannot be made: Read-only "
                    "file system; a game installed where its players cannot write needs writeDirectoryType=\"1\" and "
                    "a sysProjectFolder name in its settings, so that each player writes into a folder of their own. "
                    "exiting application",
                    nullptr,
                    {},
                    kReadOnlyGameFolder}),
    [](const ::testing::TestParamInfo<FailedStart>& info) { return std::string(info.param.name); });

// A settings value the engine cannot use is one error naming the file, the key, the value and the
// fallback, and the game starts with the fallback (sizes that are no numbers: BadGameRunTest); where
// nothing can stand in, the same text is the one fatal line and the player exits with 1.
struct BadSetting {
    const char* name;
    // The game's own Settings attributes beyond InitialScript and CommandFile.
    const char* settings;
    // The Settings attributes of the player's copy in the per-user folder; nullptr: no copy.
    const char* copy;
    // The error line's text, in parts (the largest side is the graphics card's).
    std::vector<std::string> error;
    // The error comes once the game plays, so it has a box: the box names no script place.
    bool box = true;
    // The game's own Settings attributes in full, InitialScript and CommandFile too; nullptr: the
    // fixture's with `settings`.
    const char* own = nullptr;
    // Nothing stands in: the text is the fatal line.
    bool stops = false;
    // Further files of the game (path below the game folder, bytes).
    std::vector<std::pair<std::string, std::string>> files = {};
    // Texts the player's copy holds after the run.
    std::vector<std::string> copyHolds = {};
};

void PrintTo(const BadSetting& param, std::ostream* out) { *out << param.name; }

class PlayerBadSetting : public ::testing::TestWithParam<BadSetting> {};

TEST_P(PlayerBadSetting, IsOneErrorAndTheGameStartsWithTheFallbackOrOneFatalLine)
{
    const BadSetting& param = GetParam();
    TempGameDir home;
    const ScopedEnv xdg("XDG_DATA_HOME", home.Path());
    PlayerProcess player(param.settings);
    const auto settingsFile = [](const std::string& attributes) {
        return "<?xml version=\"1.0\"?>\n<BrindleNovel>\n\t<Settings " + attributes +
               " />\n\t<GameSettings />\n</BrindleNovel>\n";
    };
    if (param.own)
        player.game.Write("Config/settings.xml", settingsFile(param.own));
    if (param.copy)
        home.Write("Zavren/Fixture/Config/settings.xml", settingsFile(param.copy));
    for (const auto& [path, bytes] : param.files)
        player.game.Write(path, bytes);
    const auto log = [&] {
        return param.copy ? home.Read("Zavren/Fixture/debug.txt").value_or("") : player.Log();
    };
    ASSERT_TRUE(player.Start());
    if (param.stops) {
        ASSERT_EQ(player.WaitExit(std::chrono::seconds(20)), std::optional<int>(1)) << player.StandardError();
        EXPECT_EQ(player.StandardError().find("LeakSanitizer"), std::string::npos) << player.StandardError();
    } else {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (log().find("unknown command 'probe_line'") == std::string::npos &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        player.Signal(SIGTERM);
        ASSERT_EQ(player.WaitExit(), std::optional<int>(0)) << player.StandardError();
    }

    const std::string text = log();
    EXPECT_EQ(text.find("FAILED CHECK"), std::string::npos) << text;
    std::vector<std::string> settingsErrors;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("(error) settings file", 0) == 0 || line.rfind("(warning) settings file", 0) == 0)
            settingsErrors.push_back(line);
    if (param.stops) {
        EXPECT_TRUE(settingsErrors.empty()) << text;
        const std::size_t fatal = text.find("Zavren FATAL (17.5.0)");
        ASSERT_NE(fatal, std::string::npos) << text;
        EXPECT_EQ(text.find("Zavren FATAL", fatal + 1), std::string::npos) << "one fatal line\n" << text;
        ExpectInOrder(text.substr(fatal), param.error);
        return;
    }
    EXPECT_NE(text.find("unknown command 'probe_line'"), std::string::npos) << "the start script ran\n" << text;
    ASSERT_EQ(settingsErrors.size(), 1u) << text;
    ExpectInOrder(settingsErrors.front(), param.error);
    for (const std::string& held : param.copyHolds)
        EXPECT_NE(home.Read("Zavren/Fixture/Config/settings.xml").value_or("").find(held), std::string::npos) << held;
    if (!param.box)
        return;
    const std::string boxes = player.StandardError();
    const std::size_t box = boxes.find("\nsettings file '");
    ASSERT_NE(box, std::string::npos) << boxes;
    const std::string boxText = boxes.substr(box, boxes.find("Zavren ERROR", box) - box);
    EXPECT_EQ(boxText.find("[Stack]"), std::string::npos) << boxText;
    EXPECT_EQ(boxText.find("line: 0"), std::string::npos) << boxText;
}

INSTANTIATE_TEST_SUITE_P(
    Values, PlayerBadSetting,
    ::testing::Values(
        BadSetting{"TooLarge", "Width=\"99999\" Height=\"180\"", nullptr,
                   {"(error) settings file '/config/settings.xml': Width=\"99999\" Height=\"180\" is no render size "
                    "(two whole numbers from 1 to ",
                    "); the game runs at 1280 x 720"}},
        // The keys of the game's make-up come from its own file, whatever the player's copy held.
        BadSetting{"ScriptOutsideTheGame", kPerUser,
                   "InitialScript=\"../../start.txt\" CommandFile=\"commands.xml\" lang=\"eng\" Width=\"320\" "
                   "Height=\"180\"",
                   {"(warning) settings file '/config/settings.xml': the player's copy held "
                    "InitialScript=\"../../start.txt\"; the game's own setting InitialScript=\"start.txt\" is used"},
                   false},
        BadSetting{"CommandFileOutsideTheGame", kPerUser,
                   "InitialScript=\"start.txt\" CommandFile=\"../../../commands.xml\" lang=\"eng\" Width=\"320\" "
                   "Height=\"180\"",
                   {"(warning) settings file '/config/settings.xml': the player's copy held "
                    "CommandFile=\"../../../commands.xml\"; the game's own setting CommandFile=\"commands.xml\" is "
                    "used"},
                   false},
        // A new version of the game opens with another script: an old player's copy, written by the
        // old version, names the old one. The player's own choices stay.
        BadSetting{"GameUpdatedUnderAnOldCopy", kPerUser,
                   "InitialScript=\"start.txt\" CommandFile=\"commands.xml\" lang=\"eng\" Width=\"320\" "
                   "Height=\"180\" render_fps=\"30\" Version=\"17.4.0\"",
                   {"(warning) settings file '/config/settings.xml': the player's copy held InitialScript=\"start.txt\"; "
                    "the game's own setting InitialScript=\"main.txt\" is used"},
                   false,
                   "InitialScript=\"main.txt\" CommandFile=\"commands.xml\" lang=\"eng\" Width=\"320\" "
                   "Height=\"180\" writeDirectoryType=\"1\" sysProjectFolder=\"Fixture\"",
                   false,
                   {{"Data/Scripts/main.txt", "probe_line\n"}, {"Data/Scripts/start.txt", "old_version_line\n"}},
                   {"InitialScript=\"main.txt\"", "render_fps=\"30\"", "Version=\"17.5.0\""}},
        BadSetting{"MissingIcon", "Width=\"320\" Height=\"180\" Icon=\"missing.png\"", nullptr,
                   {"(error) settings file '/config/settings.xml': Icon=\"missing.png\" names no file the game holds "
                    "('Images/missing.png'); the window has no icon"}},
        BadSetting{"IconOutsideTheGame", "Width=\"320\" Height=\"180\" Icon=\"../../../icon.png\"", nullptr,
                   {"(error) settings file '/config/settings.xml': Icon=\"../../../icon.png\" lies outside the game "
                    "folder; the window has no icon"}},
        BadSetting{"IconNoPicture",
                   "Width=\"320\" Height=\"180\" Icon=\"icon.png\"",
                   nullptr,
                   {"(error) settings file '/config/settings.xml': Icon=\"icon.png\" is no picture the window can take "
                    "('Images/icon.png'); the window has no icon"},
                   true,
                   nullptr,
                   false,
                   {{"Data/Images/icon.png", "no picture"}}},
        BadSetting{"ScriptOutsideTheGameWithoutFallback", kPerUser,
                   "InitialScript=\"../../start.txt\" CommandFile=\"commands.xml\" lang=\"eng\" Width=\"320\" "
                   "Height=\"180\"",
                   {"Zavren FATAL (17.5.0)",
                    "settings file '/config/settings.xml': InitialScript=\"../../start.txt\" lies outside the game "
                    "folder, and the game gives no other; the game cannot start"},
                   false,
                   "InitialScript=\"../../start.txt\" CommandFile=\"commands.xml\" lang=\"eng\" Width=\"320\" "
                   "Height=\"180\" writeDirectoryType=\"1\" sysProjectFolder=\"Fixture\"",
                   true},
        BadSetting{"CommandFileOutsideTheGameWithoutFallback", kPerUser,
                   "InitialScript=\"start.txt\" CommandFile=\"../../../commands.xml\" lang=\"eng\" Width=\"320\" "
                   "Height=\"180\"",
                   {"Zavren FATAL (17.5.0)",
                    "settings file '/config/settings.xml': CommandFile=\"../../../commands.xml\" lies outside the game "
                    "folder, and the game gives no other; the game cannot start"},
                   false,
                   "InitialScript=\"start.txt\" CommandFile=\"../../../commands.xml\" lang=\"eng\" Width=\"320\" "
                   "Height=\"180\" writeDirectoryType=\"1\" sysProjectFolder=\"Fixture\"",
                   true},
        // The first script: one fatal line naming it, after the one error saying what is wrong with it.
        BadSetting{"MissingFirstScript", "", nullptr,
                   {"Zavren FATAL (17.5.0)",
                    "the first script '/scripts/none.txt' is missing, empty or not text; the game cannot start"},
                   false, "InitialScript=\"none.txt\" CommandFile=\"commands.xml\" lang=\"eng\" Width=\"320\" Height=\"180\"",
                   true},
        BadSetting{"EmptyFirstScript", "", nullptr,
                   {"Zavren FATAL (17.5.0)",
                    "the first script '/scripts/empty.txt' is missing, empty or not text; the game cannot start"},
                   false, "InitialScript=\"empty.txt\" CommandFile=\"commands.xml\" lang=\"eng\" Width=\"320\" Height=\"180\"",
                   true, {{"Data/Scripts/empty.txt", ""}}}),
    [](const ::testing::TestParamInfo<BadSetting>& info) { return std::string(info.param.name); });

TEST(PlayerIcon, ATwoByTwoPngIconStarts)
{
    Image::Image2D pixels(Image::packedStorage(Image::PixelFormat::RGBA8, 2), Image::PixelFormat::RGBA8, {2, 2},
                          std::vector<std::uint8_t>(16, 200));
    const std::optional<std::vector<std::uint8_t>> png = Image::encodePng(pixels.view());
    ASSERT_TRUE(png.has_value());
    PlayerProcess player("Width=\"320\" Height=\"180\" Icon=\"icon.png\"");
    player.game.Write("Data/Images/icon.png", std::string(png->begin(), png->end()));
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitForLog("reached end of constructor")) << player.Log() << player.StandardError();
    player.Signal(SIGTERM);
    const std::optional<int> code = player.WaitExit();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
}

// The start script's unmatched line is an error, and errors raise a box in play mode, unless the
// game disallows popups: then the script event "disallow_popups" stands in for the box.
struct PopupCase {
    const char* name;
    const char* settings;
    bool boxShown;
};

void PrintTo(const PopupCase& param, std::ostream* out) { *out << param.name; }

class PlayerPopups : public ::testing::TestWithParam<PopupCase> {};

TEST_P(PlayerPopups, AnErrorBoxIsShownUnlessPopupsAreDisallowed)
{
    PlayerProcess player(GetParam().settings);
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitForLog("unknown command 'probe_line'")) << player.Log();
    const bool shown = player.WaitForLog("Zavren ERROR (17.5.0)", std::chrono::seconds(GetParam().boxShown ? 10 : 1));
    player.Signal(SIGTERM);
    ASSERT_EQ(player.WaitExit(), std::optional<int>(0));
    EXPECT_EQ(shown, GetParam().boxShown) << player.Log();
    EXPECT_EQ(player.StandardError().find("Zavren ERROR (17.5.0)") != std::string::npos, GetParam().boxShown);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PlayerPopups,
    ::testing::Values(PopupCase{"Allowed", "Width=\"320\" Height=\"180\"", true},
                      PopupCase{"Disallowed", "Width=\"320\" Height=\"180\" disallowPopups=\"yes\"", false}),
    [](const ::testing::TestParamInfo<PopupCase>& info) { return std::string(info.param.name); });

// ZAVREN_REPORT_FRAMES makes the player number every presented frame on standard output (the
// benchmark script divides CPU time by them); without it nothing is printed per frame.
TEST(PlayerFrameReport, EachPresentedFrameIsNumberedOnlyWhenAsked)
{
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "asked" : "not asked");
        const ScopedEnv report("ZAVREN_REPORT_FRAMES", asked ? std::optional<std::string>("1") : std::nullopt);
        PlayerProcess player;
        player.game.Write("Data/Scripts/start.txt", "wait 1000\nendGame\n");
        ASSERT_TRUE(player.Start());
        ASSERT_EQ(player.WaitExit(std::chrono::seconds(30)), std::optional<int>(0)) << player.StandardError();
        std::istringstream out(player.StandardOutput());
        std::vector<std::string> frames;
        for (std::string line; std::getline(out, line);)
            if (line.rfind("presented frame", 0) == 0)
                frames.push_back(line);
        if (!asked) {
            EXPECT_TRUE(frames.empty()) << player.StandardOutput();
            continue;
        }
        // However slowly it draws (a loaded machine, the sanitizers), the game shows a frame before
        // it ends; the frames are counted from 1 without a gap.
        ASSERT_FALSE(frames.empty()) << player.StandardOutput();
        for (std::size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i], "presented frame " + std::to_string(i + 1));
    }
}

}  // namespace
}  // namespace zav::Testing
