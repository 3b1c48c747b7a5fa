// The built player on damaged or hostile games: it never crashes, hangs or writes outside its folders,
// and its log (or, when no log can be opened, standard error) says what is wrong with which file.
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "App/SDL/PlayerProcess.h"
#include "Code/80.Obj/Sprite/Basic/SpineFiles.h"
#include "Code/87.CmdHandlers/Effects/UserShaderFiles.h"
#include "Code/88.Managers/ResourceMgrs/EncryptionMgr/EncryptionMgr.h"
#include "Support/AudioFiles.h"
#include "Platform/Spine/Limits.h"
#include "Support/SampleGameFiles.h"
#include "Support/ScopedEnv.h"

namespace zav::Testing {
namespace {

// A settings file in the fixture's own shape, with these Settings attributes and GameSettings content.
std::string SettingsXml(const std::string& attributes, const std::string& gameSettings = "",
                        const std::string& size = "Width=\"320\" Height=\"180\"")
{
    return "<?xml version=\"1.0\"?>\n<BrindleNovel>\n\t<Settings InitialScript=\"start.txt\" "
           "CommandFile=\"commands.xml\" lang=\"eng\" " +
           size + " " + attributes + " />\n\t<GameSettings>" + gameSettings + "</GameSettings>\n</BrindleNovel>\n";
}

std::string MasterVolume(const std::string& value, const std::string& range = "4")
{
    return "<vnvar name=\"vn_sysMasterVolume\" range=\"" + range + "\" created_at=\"\">" + value + "</vnvar>";
}

void WriteSettings(TempGameDir& game, const std::string& text) { game.Write("Config/settings.xml", text); }

// The packaged layout: the catalogue is scrambled whole with the built-in key.
void WriteCatalogue(TempGameDir& game, std::string json)
{
    ScrambleBuffer(json, static_cast<int>(json.size()), std::string(kBuiltInScrambleKey));
    game.Write("Data/_/0.mcdat", json);
}

std::string Repeated(const std::string& part, int count)
{
    std::string text;
    text.reserve(part.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        text += part;
    return text;
}

// Each text appears after the one before it.
void ExpectPartsInOrder(const std::string& text, const std::vector<std::string>& parts, const char* where)
{
    std::size_t from = 0;
    for (const std::string& part : parts) {
        const std::size_t at = text.find(part, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order in " << where << ": '" << part << "'\n" << text;
        from = at + part.size();
    }
}

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The sample's music with its comment count (byte 163) made 65 where the header holds one comment,
// played by the start script; resealed, the damage reaches the decoder past the page checksums.
void WriteDamagedSampleMusic(TempGameDir& game, bool resealed)
{
    WriteSettings(game, SettingsXml(""));
    std::ifstream in(ZAVREN_SAMPLE_GAME_DIR "/Data/BGM/theme.ogg", std::ios::binary);
    std::string theme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(theme.size(), 163u);
    theme[163] = 0x41;
    game.Write("Data/BGM/theme.ogg", resealed ? ResealedOgg(theme) : theme);
    game.Write("Data/Scripts/start.txt", "bgm0 theme.ogg\nprobe_line\n");
}

// The bar skeleton (SpineFiles.h) after one object of keys k0, k1, … that fills it to just under the
// skeleton reader's bound; `tail` ends the text.
std::string SkeletonOfManyKeys(const std::string& tail)
{
    std::string text = R"({"x":{"k0":0)";
    text.reserve(Spine::kMaxTextBytes);
    for (int i = 1; text.size() < Spine::kMaxTextBytes - 4096; ++i)
        text.append(R"(,"k)").append(std::to_string(i)).append(R"(":0)");
    return text + "}," + tail;
}

// The fixture's settings, and a start script with a picture on the stage, then `lines`, then the
// probe line.
void WriteStage(TempGameDir& game, const std::string& lines)
{
    WriteSettings(game, SettingsXml(""));
    game.Write("Data/Images/red.png", SolidPngBytes(32, 32, {255, 0, 0, 255}));
    game.Write("Data/Scripts/start.txt", "cg s red.png 0 0 0\n" + lines + "probe_line\n");
}

struct BadGame {
    const char* name;
    void (*write)(TempGameDir& game);
    // The game plays (to its probe line, then closes on a signal) or the start fails with exit code 1.
    bool plays;
    // In debug.txt, in this order; the first is there exactly once. A start that fails before the log
    // opens still writes its reason there.
    std::vector<std::string> logged;
    // On standard error, for a start that fails before any log can be opened.
    std::vector<std::string> standardError;
    // A file that once took half a minute and gigabytes must end the start quickly.
    bool quick = false;
    // Not in debug.txt: what reads must not be refused.
    const char* absent = nullptr;
};

void PrintTo(const BadGame& param, std::ostream* out) { *out << param.name; }

class PlayerOnABadGame : public ::testing::TestWithParam<BadGame> {};

TEST_P(PlayerOnABadGame, SaysWhatIsWrongAndNeitherCrashesNorHangs)
{
    const BadGame& param = GetParam();
    // Where the per-user folder would be: nothing may appear beside it.
    TempGameDir home;
    const ScopedEnv xdg("XDG_DATA_HOME", home.Path() + "share");
    PlayerProcess player(std::nullopt);
    param.write(player.game);

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(player.Start());
    // Generous: the sanitizer build on a busy machine is slow to start.
    if (param.plays) {
        ASSERT_TRUE(player.WaitForLog("unknown command 'probe_line'", std::chrono::seconds(60)))
            << player.Log() << player.StandardError();
        player.Signal(SIGTERM);
    }
    const std::optional<int> code = player.WaitExit(std::chrono::seconds(60));
    ASSERT_TRUE(code.has_value()) << "no exit within 60 s";
    EXPECT_EQ(*code, param.plays ? 0 : 1) << player.StandardError();
    if (param.quick) {
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    }

    const std::string log = player.Log();
    if (!param.logged.empty()) {
        EXPECT_EQ(Count(log, param.logged.front()), 1) << log;
        ExpectPartsInOrder(log, param.logged, "debug.txt");
    }
    if (param.absent) {
        EXPECT_EQ(log.find(param.absent), std::string::npos) << log;
    }
    if (!param.standardError.empty())
        ExpectPartsInOrder(player.StandardError(), param.standardError, "standard error");
    // Under the sanitizers a report would also end the player.
    EXPECT_EQ(player.StandardError().find("Sanitizer"), std::string::npos) << player.StandardError();
    // Nothing climbed out of the per-user folder into the folder around it.
    EXPECT_EQ(home.List(), std::vector<std::string>{}) << "written beside the per-user folder";
}

const char* const kSettingsUnreadable = "exiting application. (read directory: ";

INSTANTIATE_TEST_SUITE_P(
    Games, PlayerOnABadGame,
    ::testing::Values(
        BadGame{"ProjectFolderClimbsOut",
                [](TempGameDir& game) {
                    WriteSettings(game, SettingsXml("writeDirectoryType=\"1\" sysProjectFolder=\"../../x\""));
                },
                true,
                {"(error) setting sysProjectFolder=\"../../x\" refused: it must be one folder name",
                 "unknown command 'probe_line'"},
                {}},
        BadGame{"ProjectFolderEmpty",
                [](TempGameDir& game) { WriteSettings(game, SettingsXml("writeDirectoryType=\"1\"")); },
                true,
                {"(error) setting sysProjectFolder=\"\" refused", "unknown command 'probe_line'"},
                {}},
        BadGame{"SettingsTruncated",
                [](TempGameDir& game) {
                    WriteSettings(game, SettingsXml("").substr(0, 60));
                },
                false,
                {"(error) FATAL: Config/settings.xml exists but does not parse: ", " at byte offset "},
                {"Config/settings.xml exists but does not parse: ", " at byte offset ", kSettingsUnreadable}},
        BadGame{"SettingsBinary",
                [](TempGameDir& game) { WriteSettings(game, std::string("\x89PNG\r\n\x1a\n\x00\x00\xff", 11)); },
                false,
                {"(error) FATAL: Config/settings.xml exists but does not parse: ", kSettingsUnreadable},
                {"Config/settings.xml exists but does not parse: ", kSettingsUnreadable}},
        BadGame{"PlayerVariableNested20000Deep",
                [](TempGameDir& game) {
                    const std::string open = "<value type=\"9\" literal=\"\" number=\"0\" identifier=\"\"><list_content>";
                    WriteSettings(game, SettingsXml("", MasterVolume(Repeated(open, 10000) +
                                                                     Repeated("</list_content></value>", 10000))));
                },
                false,
                {},
                {"Config/settings.xml exists but nests elements deeper than 1000 levels", kSettingsUnreadable},
                true},
        BadGame{"SettingsWrongRoot",
                [](TempGameDir& game) {
                    WriteSettings(game, "<Other><Settings InitialScript=\"start.txt\" /></Other>");
                },
                false,
                {"Config/settings.xml exists but has no <BrindleNovel> element with a <Settings> element in it"},
                {"Config/settings.xml exists but has no <BrindleNovel>"}},
        BadGame{"SettingsWithoutSettings",
                [](TempGameDir& game) { WriteSettings(game, "<BrindleNovel><GameSettings /></BrindleNovel>"); },
                false,
                {"Config/settings.xml exists but has no <BrindleNovel> element with a <Settings> element in it"},
                {}},
        BadGame{"CatalogueTruncated",
                [](TempGameDir& game) {
                    WriteSettings(game, SettingsXml(""));
                    WriteCatalogue(game, "{\"images/a.png\": \"Data/_/1.mc");
                },
                true,
                {"(error) data parse failed. file: 'Data/_/0.mcdat'. error: '", "unknown command 'probe_line'"},
                {}},
        BadGame{"CatalogueRandomBytes",
                [](TempGameDir& game) {
                    WriteSettings(game, SettingsXml(""));
                    game.Write("Data/_/0.mcdat", std::string("\x13\x97\x00\xfe\x42\x7f\x80\x01", 8));
                },
                true,
                {"(error) data parse failed. file: 'Data/_/0.mcdat'.", "unknown command 'probe_line'"},
                {}},
        // The parser's reason quotes the byte it stopped at: it is shown, not lost with the reason.
        BadGame{"Catalogue300RandomBytes",
                [](TempGameDir& game) {
                    WriteSettings(game, SettingsXml(""));
                    std::string bytes(300, '\0');
                    std::uint32_t state = 46;
                    for (char& byte : bytes) {
                        state = state * 1664525u + 1013904223u;
                        byte = static_cast<char>(state >> 24);
                    }
                    // No JSON value starts with it, so the reason quotes it.
                    bytes[0] = '\xFE';
                    WriteCatalogue(game, bytes);
                },
                true,
                {"(error) data parse failed. file: 'Data/_/0.mcdat'. error: '[json.exception.parse_error.101] parse "
                 "error at line 1, column 1: ",
                 "last read: '\\xFE''", "unknown command 'probe_line'"},
                {}},
        BadGame{"CatalogueArray",
                [](TempGameDir& game) {
                    WriteSettings(game, SettingsXml(""));
                    WriteCatalogue(game, "[\"Data/_/1.mcdat\"]");
                },
                true,
                {"(error) data catalogue is not a JSON object. file: 'Data/_/0.mcdat'", "unknown command 'probe_line'"},
                {}},
        BadGame{"CatalogueNumber",
                [](TempGameDir& game) {
                    WriteSettings(game, SettingsXml(""));
                    WriteCatalogue(game, "42");
                },
                true,
                {"(error) data catalogue is not a JSON object. file: 'Data/_/0.mcdat'", "unknown command 'probe_line'"},
                {}},
        BadGame{"CatalogueWrongValueType",
                [](TempGameDir& game) {
                    WriteSettings(game, SettingsXml(""));
                    WriteCatalogue(game, "{\"images/a.png\": 7}");
                },
                true,
                {"(error) data catalogue entry skipped, its stored name is not a string. file: 'Data/_/0.mcdat'. "
                 "entry: 'images/a.png'",
                 "unknown command 'probe_line'"},
                {}},
        BadGame{"CatalogueNestedAMillionDeep",
                [](TempGameDir& game) {
                    WriteSettings(game, SettingsXml(""));
                    WriteCatalogue(game, Repeated("[", 1000000) + Repeated("]", 1000000));
                },
                true,
                {"(error) data catalogue is not a JSON object. file: 'Data/_/0.mcdat'", "unknown command 'probe_line'"},
                {}},
        BadGame{"VariableNumberDoesNotRead",
                [](TempGameDir& game) {
                    WriteSettings(game, SettingsXml("", MasterVolume("<value type=\"4\" literal=\"\" number=\"loud\" "
                                                                     "identifier=\"\"/>")));
                },
                true,
                {"(error) vnvars in settings.xml have incorrect types", "unknown command 'probe_line'"},
                {}},
        BadGame{"VariableOfAnUnknownType",
                [](TempGameDir& game) {
                    WriteSettings(game, SettingsXml("", MasterVolume("<value type=\"999\" literal=\"\" number=\"1\" "
                                                                     "identifier=\"\"/>")));
                },
                true,
                {"(error) file '/config/settings.xml': <vnvar name=\"vn_sysMasterVolume\"> cannot be read: <value "
                 "type=\"999\"> is no value type",
                 "FAILED CHECK", "unknown command 'probe_line'"},
                {}},
        BadGame{"VariableWithoutValue",
                [](TempGameDir& game) { WriteSettings(game, SettingsXml("", MasterVolume(""))); },
                true,
                {"(error) file '/config/settings.xml': <vnvar name=\"vn_sysMasterVolume\"> cannot be read: it has no "
                 "<value> element",
                 "FAILED CHECK", "unknown command 'probe_line'"},
                {}},
        BadGame{"VariableOfAnUnknownScope",
                [](TempGameDir& game) {
                    WriteSettings(game, SettingsXml("", MasterVolume("<value type=\"4\" literal=\"\" number=\"1\" "
                                                                     "identifier=\"\"/>",
                                                                     "-99")));
                },
                true,
                {"(error) file '/config/settings.xml': <vnvar name=\"vn_sysMasterVolume\"> cannot be read: "
                 "range=\"-99\" is no scope",
                 "FAILED CHECK", "unknown command 'probe_line'"},
                {}},
        BadGame{"WindowZero",
                [](TempGameDir& game) {
                    WriteSettings(game, SettingsXml("", "", "Width=\"0\" Height=\"0\""));
                },
                true,
                {"(error) settings file '/config/settings.xml': Width=\"0\" Height=\"0\" is no render size",
                 "the game runs at 1280 x 720", "unknown command 'probe_line'"},
                {}},
        BadGame{"WindowNegative",
                [](TempGameDir& game) {
                    WriteSettings(game, SettingsXml("", "", "Width=\"-1\" Height=\"-1\""));
                },
                true,
                {"(error) settings file '/config/settings.xml': Width=\"-1\" Height=\"-1\" is no render size",
                 "the game runs at 1280 x 720", "unknown command 'probe_line'"},
                {}},
        BadGame{"WindowWidthNotANumber",
                [](TempGameDir& game) {
                    WriteSettings(game, SettingsXml("", "", "Width=\"abc\" Height=\"180\""));
                },
                true,
                {"(error) settings file '/config/settings.xml': Width=\"abc\" Height=\"180\" is no render size",
                 "the game runs at 1280 x 720", "unknown command 'probe_line'"},
                {}},
        BadGame{"SampleMusicWithAChangedByte",
                [](TempGameDir& game) { WriteDamagedSampleMusic(game, false); },
                true,
                {"(error) audio unreadable: '/bgm/theme.ogg': the page at byte 58 is damaged: its checksum does not "
                 "match",
                 "unknown command 'probe_line'"},
                {}},
        BadGame{"SampleMusicWithAChangedByteResealed",
                [](TempGameDir& game) { WriteDamagedSampleMusic(game, true); },
                true,
                {"(error) audio unreadable: '/bgm/theme.ogg': invalid comment header", "unknown command 'probe_line'"},
                {}},
        // Judged by its size before a byte is read: a few bytes on disk that claim 40 GB. The load's
        // one error, and the script reads on.
        BadGame{"PictureOf40GB",
                [](TempGameDir& game) {
                    WriteSettings(game, SettingsXml(""));
                    game.Write("Data/Scripts/start.txt", "bg back huge.png\nprobe_line\n");
                    game.WriteSparse("Data/Images/huge.png", std::string("\x89PNG\r\n\x1a\n", 8),
                                     std::uint64_t{40} << 30);
                },
                true,
                {"(error) /scripts/start.txt:1: failed to load: '/images/huge.png': it holds 42949672960 bytes, past "
                 "the 256 MiB a picture may be",
                 "unknown command 'probe_line'"},
                {},
                true},
        // Once 58 s for 200,000 keys: quadratic in them.
        BadGame{"SkeletonOfAMillionKeysShown",
                [](TempGameDir& game) {
                    WriteBar(game);
                    game.Write("Data/Images/keys.json", SkeletonOfManyKeys(BarSkeleton().dump().substr(1)));
                    WriteStage(game, "spine_cg hero keys.json bar.atlas 80 60 0 swing repeat\n");
                },
                true,
                {"ParseLine_Actual: spine_cg hero keys.json", "(error) /scripts/start.txt:3: unknown command 'probe_line'"},
                {},
                false,
                "skeleton data:"},
        BadGame{"SkeletonOfAMillionKeysRefused",
                [](TempGameDir& game) {
                    WriteBar(game);
                    game.Write("Data/Images/keys.json", SkeletonOfManyKeys(R"("slots":[1]})"));
                    WriteStage(game, "spine_cg hero keys.json bar.atlas 80 60 0 swing repeat\n");
                },
                true,
                {"(error) /scripts/start.txt:2: skeleton data: /images/keys.json could not be loaded: a slot is not an "
                 "object",
                 "unknown command 'probe_line'"},
                {}},
        // Once 2^24 inlined copies: the machine ran out of memory.
        BadGame{"ShaderOfDoublingCalls",
                [](TempGameDir& game) {
                    game.Write("Data/Shaders/calls.frag", UserShaders::DoublingCalls(24));
                    WriteStage(game, "shaderEffect s calls.frag\n");
                },
                true,
                {"(error) /scripts/start.txt:2: user shader '/shaders/calls.frag' refused: the calls of function 'f11' "
                 "inline more than 28000 tokens",
                 "unknown command 'probe_line'"},
                {}},
        BadGame{"CommandFileTypeIsACommandWord",
                [](TempGameDir& game) {
                    WriteSettings(game, SettingsXml(""));
                    std::string commands = SampleCommandsXml();
                    const std::string screen = "<Type name=\"screen\" />";
                    commands.insert(commands.find(screen) + screen.size(), "<Type name=\"wait\" />");
                    game.Write("Config/commands.xml", commands);
                },
                false,
                {"(error) command definition file 'Config/commands.xml': <Type name=\"wait\"> is not a type word",
                 "FAILED CHECK"},
                {}}),
    [](const ::testing::TestParamInfo<BadGame>& info) { return std::string(info.param.name); });

// Each run that meets an unreadable global-data file keeps it under a name of its own.
TEST(PlayerGlobalData, EveryUnreadableFileIsKeptUnderItsOwnName)
{
    TempGameDir home;
    const ScopedEnv xdg("XDG_DATA_HOME", home.Path());
    const std::string damaged[] = {"<ReadTracker><Script", std::string("\x00\xff\x13 binary", 10)};
    for (const std::string& bytes : damaged) {
        // Another copy of the game each time; the per-user folder is the same.
        PlayerProcess player(std::nullopt);
        WriteSettings(player.game, SettingsXml("writeDirectoryType=\"1\" sysProjectFolder=\"Fixture\""));
        home.Write("Zavren/Fixture/SaveData/global0.mcdat", bytes);
        // The probe line of the run before must not count as this run's start.
        if (home.Exists("Zavren/Fixture/debug.txt"))
            home.Remove("Zavren/Fixture/debug.txt");
        ASSERT_TRUE(player.Start());
        const auto started = [&] {
            return home.Read("Zavren/Fixture/debug.txt").value_or("").find("unknown command 'probe_line'") !=
                   std::string::npos;
        };
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!started() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(started()) << player.StandardError();
        player.Signal(SIGTERM);
        ASSERT_EQ(player.WaitExit(), std::optional<int>(0)) << player.StandardError();
        const std::string log = home.Read("Zavren/Fixture/debug.txt").value_or("");
        // Neither carries the signed line a whole file ends with.
        EXPECT_EQ(Count(log, "(warning) global data has no signed line; kept as '/savedata/global0.mcdat.bad"), 1)
            << log;
        EXPECT_EQ(Count(log, "not found"), 0) << log;
        EXPECT_EQ(Count(log, "(error) global data"), 0) << log;
    }
    EXPECT_EQ(home.Read("Zavren/Fixture/SaveData/global0.mcdat.bad"), damaged[0]);
    EXPECT_EQ(home.Read("Zavren/Fixture/SaveData/global0.mcdat.bad.1"), damaged[1]);
}

// A fatal report at start-up comes after every line queued before it, on every run. The log
// manager's own tests pin the order; these few starts at once check the player's start keeps it.
TEST(PlayerFailedStartReason, TheReasonIsInTheLogOnEveryRun)
{
    constexpr int kRuns = 4;
    constexpr int kAtOnce = 4;
    for (int first = 0; first < kRuns; first += kAtOnce) {
        std::vector<std::unique_ptr<PlayerProcess>> players;
        for (int i = 0; i < kAtOnce; ++i) {
            players.push_back(std::make_unique<PlayerProcess>());
            players.back()->game.Write("Data/Scripts/start.txt", "probe_line\n\xff\n");
            ASSERT_TRUE(players.back()->Start());
        }
        for (int i = 0; i < kAtOnce; ++i) {
            SCOPED_TRACE("run " + std::to_string(first + i));
            PlayerProcess& player = *players[static_cast<size_t>(i)];
            const std::optional<int> code = player.WaitExit(std::chrono::seconds(30));
            ASSERT_TRUE(code.has_value());
            EXPECT_EQ(*code, 1) << player.StandardError();
            ExpectPartsInOrder(player.Log(),
                               {"(error) script: /scripts/start.txt is not valid UTF-8 text",
                                "the first script '/scripts/start.txt' is missing, empty or not text; the game cannot "
                                "start"},
                               "debug.txt");
            EXPECT_EQ(player.Log().find("FAILED CHECK"), std::string::npos) << player.Log();
        }
    }
}

}  // namespace
}  // namespace zav::Testing
