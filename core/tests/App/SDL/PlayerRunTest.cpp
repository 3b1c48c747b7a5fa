// The built player as a process: start-up, clean close on a signal, and failed starts.
#include <signal.h>

#include <chrono>
#include <cstdint>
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
// the close of the game, with its exit writes.
struct EndRequest {
    const char* name;
    // After the lines that give the exit writes something to write; the probe line comes last.
    const char* script;
    PlayerProcess::Launch launch;
};

void PrintTo(const EndRequest& param, std::ostream* out) { *out << param.name; }

class PlayerEndsOnRequest : public ::testing::TestWithParam<std::tuple<EndRequest, int>> {};

TEST_P(PlayerEndsOnRequest, WithinTwoSecondsAndItsExitWrites)
{
    const auto& [param, signal] = GetParam();
    PlayerProcess player;
    player.game.Write("Data/Scripts/start.txt",
                      std::string("globalvar g = 5\nsystemvar vn_sysTextSpeed = 42\n") + param.script);
    ASSERT_TRUE(player.Start(param.launch));
    ASSERT_TRUE(player.WaitForLog("unknown command 'probe_line'")) << player.Log() << player.StandardError();
    player.Signal(signal);
    const std::optional<int> code = player.WaitExit(std::chrono::seconds(2));
    ASSERT_TRUE(code.has_value()) << "no exit within 2 s\n" << player.Log();
    EXPECT_EQ(*code, 0) << player.StandardError();
    const std::string request = std::string("termination request (") + (signal == SIGTERM ? "SIGTERM" : "SIGINT") +
                                "): the game ends";
    ExpectInOrder(player.Log(), {"log created (d-m-y): ", "Core Version: 17.5.0", "Engine Usage: 1",
                                 "checking ConfigFileExists", "start CoreMgr",
                                 "(warning) CoreMgr::InitManagers: logmgr created before here!",
                                 "zav read directory: '", "zav write directory: '", "CoreMgr::Init complete",
                                 "refresh rate: 0 Hz", "setting releaseUnusedMemoryAutoBound: ",
                                 "reached end of constructor", "unknown command 'probe_line'", request,
                                 "write_string. /savedata/global0.mcdat", "CloseEngine", "destroying CLogMgr"});
    EXPECT_EQ(player.Log().find("exitEvent"), std::string::npos) << "not the close button's way";
    // With writeDirectoryType 0 the copy is the game folder's own file.
    const std::optional<std::string> settings = player.game.Read("Config/settings.xml");
    ExpectCompleteSettingsCopy(settings);
    EXPECT_NE(SystemVarInSettings(settings, "vn_sysTextSpeed").find("number=\"42\""), std::string::npos) << *settings;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PlayerEndsOnRequest,
    ::testing::Combine(
        ::testing::Values(EndRequest{"Playing", "probe_line\n", {}},
                          EndRequest{"InputLocked", "inputLock true\nprobe_line\nwait 100000\n", {}},
                          // The game has no load event: input stays locked after the load.
                          EndRequest{"AfterLoad",
                                     "globalvar tries = 0\nsave 1\nglobalvar tries = tries + 1\n"
                                     "if (tries == 1) load 1\nprobe_line\nwait 100000\n",
                                     {}},
                          EndRequest{"DetachedInputLocked", "inputLock true\nprobe_line\nwait 100000\n",
                                     {true, true}}),
        ::testing::Values(SIGTERM, SIGINT)),
    [](const ::testing::TestParamInfo<std::tuple<EndRequest, int>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == SIGTERM ? "Sigterm" : "Sigint");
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

struct FailedStart {
    const char* name;
    // Settings attributes; nullptr: no settings file at all.
    const char* settings;
    // The fatal text, on standard error and in the log.
    const char* fatal;
    // A further text the log holds; nullptr: no log file (the log needs the settings).
    const char* alsoLogged;
};

void PrintTo(const FailedStart& param, std::ostream* out) { *out << param.name; }

class PlayerFailedStart : public ::testing::TestWithParam<FailedStart> {};

TEST_P(PlayerFailedStart, ExitsWithCodeOneAndSaysWhy)
{
    const FailedStart& param = GetParam();
    PlayerProcess player(param.settings ? std::optional<std::string>(param.settings) : std::nullopt);
    ASSERT_TRUE(player.Start());
    const std::optional<int> code = player.WaitExit(std::chrono::seconds(20));
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1);
    // Under the sanitizers a leak report would also exit with 1.
    EXPECT_EQ(player.StandardError().find("LeakSanitizer"), std::string::npos) << player.StandardError();
    std::string fatal = param.fatal;
    if (fatal.find("{dir}") != std::string::npos)
        fatal.replace(fatal.find("{dir}"), 5, player.game.Path());
    EXPECT_NE(player.StandardError().find(fatal), std::string::npos) << player.StandardError();
    EXPECT_NE(player.StandardError().find("Zavren FATAL (17.5.0)"), std::string::npos);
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
                    nullptr}),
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
        if (line.rfind("(error) settings file", 0) == 0)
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
    if (!param.box)
        return;
    const std::string boxes = player.StandardError();
    const std::size_t box = boxes.find("\nsettings file '");
    ASSERT_NE(box, std::string::npos) << boxes;
    const std::string boxText = boxes.substr(box, boxes.find("Zavren ERROR", box) - box);
    EXPECT_EQ(boxText.find("[Stack]"), std::string::npos) << boxText;
    EXPECT_EQ(boxText.find("line: 0"), std::string::npos) << boxText;
}

constexpr const char* kPerUser = "Width=\"320\" Height=\"180\" writeDirectoryType=\"1\" sysProjectFolder=\"Fixture\"";

INSTANTIATE_TEST_SUITE_P(
    Values, PlayerBadSetting,
    ::testing::Values(
        BadSetting{"TooLarge", "Width=\"99999\" Height=\"180\"", nullptr,
                   {"(error) settings file '/config/settings.xml': Width=\"99999\" Height=\"180\" is no render size "
                    "(two whole numbers from 1 to ",
                    "); the game runs at 1280 x 720"}},
        BadSetting{"ScriptOutsideTheGame", kPerUser,
                   "InitialScript=\"../../start.txt\" CommandFile=\"commands.xml\" lang=\"eng\" Width=\"320\" "
                   "Height=\"180\"",
                   {"(error) settings file '/config/settings.xml': InitialScript=\"../../start.txt\" lies outside the "
                    "game folder; the game's own setting InitialScript=\"start.txt\" is used"}},
        BadSetting{"CommandFileOutsideTheGame", kPerUser,
                   "InitialScript=\"start.txt\" CommandFile=\"../../../commands.xml\" lang=\"eng\" Width=\"320\" "
                   "Height=\"180\"",
                   {"(error) settings file '/config/settings.xml': CommandFile=\"../../../commands.xml\" lies outside "
                    "the game folder; the game's own setting CommandFile=\"commands.xml\" is used"},
                   false},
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
