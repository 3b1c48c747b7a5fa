// An author's mistakes in a played script: each gives exactly one error line that names the script
// and the line, says what is wrong, and the script reads on.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/80.Obj/Sprite/Basic/SpineFiles.h"
#include "Code/81.Components/Colour.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Support/AudioFiles.h"
#include "Support/FontGame.h"
#include "Support/GlbFiles.h"
#include "Support/LogCapture.h"
#include "Support/MovieWriter.h"
#include "Support/PngFiles.h"
#include "Support/ScriptHost.h"
#include "Support/TiledMaps.h"

namespace zav {
namespace {

// A cube whose data names a file beside the model: a second buffer.
std::string CubeNamingAFile()
{
    const std::string cube = Testing::CubeGlb({1, 1, 1, 1});
    std::uint32_t jsonLength = 0;
    std::memcpy(&jsonLength, cube.data() + 12, sizeof jsonLength);
    nlohmann::json json = nlohmann::json::parse(cube.substr(20, jsonLength));
    const std::string binChunk = cube.substr(20 + jsonLength + 8);
    json["buffers"].push_back({{"uri", "gift.bin"}, {"byteLength", 4}});
    return Testing::GlbBytes(json, std::vector<std::uint8_t>(binChunk.begin(), binChunk.end()));
}

// The files the mistakes' lines name, written into the game of the host.
void WriteMistakeFiles(Testing::ScriptHost& host)
{
    host.WriteFile("Data/Images/room.png", Testing::SolidPngBytes(4, 4, {10, 20, 30, 255}));
    // A skeleton with the animations "swing", "idle" and "walk".
    host.WriteFile("Data/Images/bar.png", Testing::SolidPngBytes(40, 8, {255, 0, 0, 255}));
    host.WriteFile("Data/Images/bar.atlas", "bar.png\nsize: 40,8\nbar\n  bounds: 0,0,40,8\n");
    host.WriteFile("Data/Images/bar.json", Testing::BarSkeleton().dump());
    // A walker's sheet (eight rows of one frame) and a yard with a hole at column 2 of row 0.
    host.WriteFile("Data/Images/walker.png", Testing::SolidPngBytes(32, 256, {200, 200, 0, 255}));
    Testing::TiledMap yard;
    yard.layers = {Testing::TiledLayer("ground", {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1})};
    host.WriteFile("Data/Maps/holed.json", yard.Json());
    host.WriteFile("Data/Maps/tiles.png", Testing::TilesPng(64, 64, 32, 32, {{90, 60, 30, 255}}));
    // A model as glTF text, which is not read.
    host.WriteFile("Data/Models/cube.gltf", R"({"asset": {"version": "2.0"}})");
}

// A data table of more values than one call may make: 1 and a million more. Made once, the same for
// every row: appended a value at a time it cost each row more than its game.
const std::string& BigJson()
{
    static const std::string text = [] {
        std::string values = ",1";
        while (values.size() < 2000000)
            values += values;
        values.resize(2000000);
        return "{\"a\":[1" + values + "]}";
    }();
    return text;
}

// Plays a main script of a good first line (x = 1), the mistake on line 2 and a last line, as the player.
class MistakeGame {
public:
    explicit MistakeGame(const std::string& mistake)
    {
        Testing::ScriptHost::Options options;
        options.appType = 1;
        host.emplace(options);
        WriteMistakeFiles(*host);
        // Files that are there but hold nothing: told apart from missing ones.
        host->WriteFile("Data/Images/empty.png", "");
        host->WriteFile("Data/Scripts/empty.txt", "");
        host->WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        Testing::TiledMap map;
        map.layers = {Testing::TiledLayer("ground", std::vector<int64_t>(12, 1))};
        host->WriteFile("Data/Maps/floor.json", map.Json());
        host->WriteFile("Data/Models/far.glb", CubeNamingAFile());
        host->WriteFile("Data/Models/gift.bin", std::string(4, '\0'));
        Testing::TiledMap gap = map;
        gap.tilesets.front().image = "./nothere.png";
        host->WriteFile("Data/Maps/gap.json", gap.Json());
        // A binary glTF header that promises more than the file holds.
        host->WriteFile("Data/Models/damaged.glb", std::string("glTF\x02\x00\x00\x00\xff\x00\x00\x00", 12) + "garbage");
        host->WriteFile("Data/Scripts/big.json", BigJson());
        if (!host->Start("var x = 1\n" + mistake + "\nSystemLog \"the end\"\n"))
            return;
        reachedEnd = host->StepUntil([&] { return host->LogCount("the end\n") > 0; });
    }

    std::optional<Testing::ScriptHost> host;
    bool reachedEnd = false;
};

// The layer of the object of the name; none when there is no such object.
std::optional<float> LayerOf(const std::wstring& name)
{
    const std::shared_ptr<NObj> obj = CObjHelper::getObjWithName(name);
    if (!obj)
        return std::nullopt;
    return obj->GetAbstractState().GetComponent<CTransform>().GetR();
}

TEST(ScriptMistakes, EachGivesOneErrorLineNamingTheScriptAndLine)
{
    struct Case {
        std::string mistake;
        // The error line after "(error) /scripts/main.txt:<line>: ".
        std::string error;
        int line = 2;
        // What the line did, for a mistake the line runs with.
        std::function<bool()> ran = nullptr;
        // What the place after "/scripts/main.txt:<line>" says, for a line that something the line
        // made runs later.
        std::string madeHere = "";
    };
    const std::string walk = "tilemap yard holed.json 0 0 1 1\nwalkArea yard_ground\n"
                             "walkAreaTileChar walker walker.png 32 32 0 0 5 0 0 down\ndefaultWalkSpeed 10\n";
    const Case cases[] = {
        {"bgg back room.png", "unknown command 'bgg'; did you mean 'bg' or 'bgm'?"},
        {"cg carol room.png 830 180", "'cg' takes 5 to 7 words, got 4: cg carol room.png 830 180"},
        {"bg back room.png 0 0 5 9 9", "'bg' takes 2 to 6 words, got 7: bg back room.png 0 0 5 9 9"},
        {"cg carol room.png left 180 10",
         "Command: cg error. invalid tokens: 'left' (word 3) should be a number: cg carol room.png left 180 10"},
        {"cg carol missing.png 830 180 10", "failed to load: '/images/missing.png'"},
        {"cg a empty.png 0 0 1", "failed to load: '/images/empty.png': the file is empty"},
        {"jump empty.txt", "failed to load: '/scripts/empty.txt': the file is empty"},
        {"bgm0 nothere.ogg", "failed to load: '/bgm/nothere.ogg'"},
        {"voice alice nothere.ogg", "failed to load: '/voices/nothere.ogg'"},
        {"text t 60 470 82 DejaVuSans.ttf 28 \"Alice", "the text's quote is not closed: \"Alice"},
        {"text t 60 470 82 DejaVuSans.ttf 28 \"Alice\" and Bob",
         "words after the text's closing quote: \"Alice\" and Bob"},
        {"if (plan + 1 == 2) SystemLog \"a\"", "invalid expression '(plan + 1 == 2)': unknown variable 'plan'"},
        {"model gift damaged.glb 940 440 20",
         "could not create model: Too short data size for glTF Binary. GltfImporter: /models/damaged.glb cannot be "
         "read"},
        {"var t = zeCreateVarHashMapFromJson(\"Scripts/big.json\")",
         "invalid expression 'zeCreateVarHashMapFromJson(\"Scripts/big.json\")': data file 'Scripts/big.json' "
         "refused: more than 1000000 values (list elements, members and texts together)"},
        // A fraction in a whole-number word: the line runs with the value the engine reads from it.
        {"bg back room.png 0 0 3.5", "'3.5' (word 5) should be a whole number; taken as 3: bg back room.png 0 0 3.5",
         2, [] { return LayerOf(L"back") == std::optional<float>(3.0f); }},
        {"textDrawMethod 1.5", "'1.5' (word 1) should be a whole number; taken as 1: textDrawMethod 1.5"},
        {"cg carol room.png 10px 0 1",
         "Command: cg error. invalid tokens: '10px' (word 3) should be a number: cg carol room.png 10px 0 1"},
        {"cg carol room.png 0 0 1ly",
         "Command: cg error. invalid tokens: '1ly' (word 5) should be a number: cg carol room.png 0 0 1ly"},
        {"cg carol room.png 0 0 1 lock_z",
         "'lock_z' (word 6) is no camera word (on_camera, lock_y, lock_xy, 2DView or 3DView); the object is placed "
         "without one: cg carol room.png 0 0 1 lock_z"},
        {"cg carol room.png 0 0 1\nfadein carol 600ms",
         "duration '600ms' should be a number of milliseconds (or a speed such as 200ups); it counts as 0", 3},
        {"cg carol room.png 0 0 1\nbg carol room.png",
         "name 'carol' already belongs to an object of another kind (cg, where bg is wanted); use another name", 3},
        {"tilemap floor gap.json 0 0 4 1",
         "tile map '/maps/gap.json' refused: its tile set picture './nothere.png' (/maps/nothere.png) does not exist"},
        {"cg carol room.png 0 0 1\nfadein carol -600", "duration: -600 < 0; it counts as 0, so the change is made at once", 3},
        {"model gift far.glb 940 440 20", "could not create model: File read error : gift.bin : only data inside the "
                                          ".glb is read GltfImporter: /models/far.glb cannot be read"},
        {"# a comment", "unknown command '#'; a comment starts with //"},
        {"jump nothere", "[warp_to_bookmark] bookmark: 'nothere' does not exist. The jump is not made; the script "
                         "reads on."},
        {"if (x == 1 && x == 1) SystemLog \"a\"",
         "invalid expression '(x == 1 && x == 1)': stopped reading at ')' (a comparison beside && or || needs its "
         "own parentheses)"},
        {"SystemLog \"unclosed", "the text's quote is not closed: \"unclosed"},
        {"lua nolua.lua", "failed to load: '/scripts/nolua.lua'"},
        {"model gift cube.gltf 940 440 20",
         "could not create model: /models/cube.gltf is a .gltf model; models are read from binary glTF files (.glb) "
         "only: export it as .glb"},
        // A rule picture that cannot be had leaves a plain fade: the hidden picture shows.
        {"cg0 carol room.png 0 0 1\nfadein carol 0 missing.png", "failed to load: '/images/missing.png'", 3, [] {
             const std::shared_ptr<NObj> carol = CObjHelper::getObjWithName(L"carol");
             return carol && carol->GetAbstractState().GetComponent<CColour>().GetRawVal().a == 255.0f;
         }},
        {"spine_cg hero bar.json bar.atlas 0 0 0 idle\nanimationState hero jump",
         "animation: jump does not exist in the skeleton of 'hero'; it plays on as it did", 3},
        // Lines run later name the line that made what runs them.
        {"timer clock 10 bgg\nwait 200", "unknown command 'bgg'; did you mean 'bg' or 'bgm'?", 2, nullptr,
         " (the timer 'clock' made here)"},
        {"button ok room.png room.png room.png 0 0 5 bgg\ntouchStateForce ok 2\nwait 200",
         "unknown command 'bgg'; did you mean 'bg' or 'bgm'?", 2, nullptr, " (the button 'ok' made here)"},
        {walk + "tileMoveX walker 1 0 \"\" \"bgg\"\nwait 300", "unknown command 'bgg'; did you mean 'bg' or 'bgm'?", 6,
         nullptr, " (the walk of 'walker' made here)"},
        {"lua zeCmd(\"bgg\")", "unknown command 'bgg'; did you mean 'bg' or 'bgm'?", 2, nullptr,
         " (the Lua run here)"},
    };
    // Every row is told, a broken one as well as the rows after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mistake);
        MistakeGame game(c.mistake);
        if (!game.host) {
            ADD_FAILURE() << "no game";
            continue;
        }
        EXPECT_TRUE(game.reachedEnd) << game.host->Log();
        const std::vector<std::string> errors = Testing::ErrorLines(game.host->Log());
        EXPECT_EQ(game.host->LogCount("(error) \n"), 0) << "an error line is never empty";
        if (errors.size() != 1u) {
            ADD_FAILURE() << errors.size() << " error lines, not one\n" << game.host->Log();
            continue;
        }
        EXPECT_EQ(errors.front(), "/scripts/main.txt:" + std::to_string(c.line) + c.madeHere + ": " + c.error)
            << game.host->Log();
        if (c.ran) {
            EXPECT_TRUE(c.ran()) << "the line runs as it always did";
        }
    }
}

TEST(ScriptMistakes, WordsTheCommandDoesNotReadGiveOneWarningAndTheLineRuns)
{
    struct Case {
        std::string line;
        // The words named in the warning.
        std::string extra;
        // The object the line makes as it would without the words.
        std::wstring made;
    };
    const Case cases[] = {
        {"cg carol room.png 0 0 1 lock_y extra", "extra", L"carol"},
        {"light lamp 0 0 1 bright warm", "bright warm", L"lamp"},
        {"hbox row 0 0 0 300 100 10 wide", "wide", L"row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MistakeGame game(c.line);
        ASSERT_TRUE(game.host);
        EXPECT_TRUE(game.reachedEnd) << game.host->Log();
        EXPECT_TRUE(Testing::ErrorLines(game.host->Log()).empty()) << game.host->Log();
        EXPECT_EQ(game.host->LogCount("(warning) /scripts/"), 1) << game.host->Log();
        EXPECT_EQ(game.host->LogCount("(warning) /scripts/main.txt:2: words after the last argument are ignored: '" +
                                      c.extra + "': " + c.line + "\n"),
                  1)
            << game.host->Log();
        EXPECT_TRUE(CObjHelper::getObjWithName(c.made));
    }
}

TEST(ScriptMistakes, MistakesTheScriptRunsOnFromGiveOneWarningNamingTheLine)
{
    const std::string braces = "braces do not group lines; the lines after this one run whatever the condition";
    const struct {
        std::string lines;
        int line;
        std::string warning;
    } cases[] = {
        // The lines after a brace run either way.
        {"if (x == 2) {\nSystemLog \"inside\"\n}", 2, braces},
        {"if (x == 1) {\nSystemLog \"inside\"\n}", 2, braces},
        {"if (x == 2) SystemLog \"a\" else {\nSystemLog \"inside\"\n}", 2, braces},
        {"if (x == 2) SystemLog \"a\"\nelse {\nSystemLog \"inside\"\n}", 3, braces},
        {"if (x == 2) SystemLog \"a\"\nelseif (x == 1) {\nSystemLog \"inside\"\n}", 3, braces},
        // An expression that reads an unset variable and succeeds says what it read.
        {"SystemLog \"{{seen}} inside\"", 2, "'seen' is not set; it reads as undefined"},
        // The first of two bookmarks of one name is the one jumped to, named once however often.
        {"jump twice\nbookmark twice\nSystemLog \"inside\"\nbookmark twice\nvar x = x + 1\nif (x < 3) jump twice", 2,
         "bookmark 'twice' is defined twice, on lines 3 and 5; jumps go to line 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        MistakeGame game(c.lines);
        ASSERT_TRUE(game.host);
        EXPECT_TRUE(game.reachedEnd) << game.host->Log();
        EXPECT_TRUE(Testing::ErrorLines(game.host->Log()).empty()) << game.host->Log();
        EXPECT_EQ(game.host->LogCount("(warning) /scripts/"), 1) << game.host->Log();
        EXPECT_EQ(game.host->LogCount("(warning) /scripts/main.txt:" + std::to_string(c.line) + ": " + c.warning + "\n"),
                  1)
            << game.host->Log();
        EXPECT_GE(game.host->LogCount("inside\n"), 1) << game.host->Log();
    }
}

// Words and names the line runs without, each on its own line of one game, among lines that read
// every word they hold: one warning for each mistake, naming its line; the lines after it run.
TEST(ScriptMistakes, WordsAndNamesTheLineRunsWithoutGiveOneWarningEach)
{
    Testing::ScriptHost::Options options;
    options.appType = 1;
    Testing::ScriptHost host(options);
    WriteMistakeFiles(host);
    host.WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
    Testing::Tone tone;
    tone.format = Testing::AudioFormat::OggVorbis();
    tone.seconds = 0.2;
    host.WriteFile("Data/BGM/theme.ogg", Testing::ToneBytes(tone));
    host.WriteFile("Data/Movies/intro.webm", Testing::MovieBytes(Testing::RedThenBlue()));

    const std::string runsWithout = " The line runs without it";
    const std::string cameraWords = "on_camera, lock_y, lock_xy, 2DView or 3DView";
    const struct {
        std::string line;
        // The warning's text before ": <line>"; none for a line that reads every word it holds.
        std::string warning;
    } rows[] = {
        {"cg hero room.png 0 0 1", ""},
        {"button pick_1 room.png room.png room.png 0 0 5 none", ""},
        {"tilemap yard holed.json 0 0 1 1", ""},
        {"walkArea yard_ground", ""},
        {"walkAreaTileChar walker walker.png 32 32 0 0 5 0 0 down", ""},
        {"move hreo 600 100 500", "no object is named 'hreo'; did you mean 'hero'?" + runsWithout},
        {"move hero 600 100 500", ""},
        // A pattern may mean to match nothing.
        {"move nob.* 600 100 500", ""},
        {"move hero 600 100 500 a99", "'a99' is past the easing list (a1 to a19); the change eases linearly"},
        {"move hero 600 100 500 a19", ""},
        {"bgm theme.ogg repaet",
         "'repaet' (word 2) is no word 'bgm' reads there (repeat); did you mean 'repeat'?" + runsWithout},
        {"bgm theme.ogg repeat", ""},
        {"movie op intro.webm 0 0 5 repet",
         "'repet' (word 6) is no word 'movie' reads there (repeat, " + cameraWords + "); did you mean 'repeat'?" +
             runsWithout},
        {"movie op2 intro.webm 0 0 5 repeat on_camera", ""},
        {"spine_cg bar1 bar.json bar.atlas 0 0 0 idle repaet",
         "'repaet' (word 8) is no word 'spine_cg' reads there (repeat, " + cameraWords + "); did you mean 'repeat'?" +
             runsWithout},
        {"spine_cg bar2 bar.json bar.atlas 0 0 0 idle repeat lock_y", ""},
        {"text t 60 470 82 DejaVuSans.ttf 28 Alice", "the text is not in double quotes, so the object shows none"},
        {"text t2 60 470 82 DejaVuSans.ttf 28 \"Alice\"", ""},
        // A walk goes straight along its row: the hole at column 2 blocks it.
        {"tileMoveX walker 3 0 \"\" \"SystemLog arrived\"",
         "the walk of 'walker' from cell (0, 0) to (3, 0) is blocked: a walk goes straight along its row or column, "
         "around nothing; 'walker' stays where it is and its end command runs at once"},
        {"tileMoveX walker 1", ""},
        // The wait stays: the script waits for a click that no button of the group can give.
        {"wait buttonSelect pikc_",
         "no button's name starts with 'pikc_', the group waited for; did you mean 'pick_'? The script waits all "
         "the same"},
    };
    std::string script;
    size_t warnings = 0;
    for (const auto& row : rows) {
        script += row.line + "\n";
        warnings += row.warning.empty() ? 0 : 1;
    }
    ASSERT_TRUE(host.Start(script));
    ASSERT_TRUE(host.StepUntil(
        [&] { return host.Main() && host.Main()->getParserState() == ParserState::WAIT_BTNSEL; }))
        << host.Log();
    EXPECT_TRUE(Testing::ErrorLines(host.Log()).empty()) << host.Log();
    EXPECT_EQ(host.LogCount("(warning) /scripts/"), static_cast<int>(warnings)) << host.Log();
    for (size_t i = 0; i < std::size(rows); ++i) {
        if (rows[i].warning.empty())
            continue;
        SCOPED_TRACE(rows[i].line);
        EXPECT_EQ(host.LogCount("(warning) /scripts/main.txt:" + std::to_string(i + 1) + ": " + rows[i].warning +
                                ": " + rows[i].line + "\n"),
                  1)
            << host.Log();
    }
    // The blocked walk's end command ran at once.
    EXPECT_EQ(host.LogCount("\narrived\n"), 1) << host.Log();
}

TEST(ScriptMistakes, LinesThatReadAllTheirWordsGiveNoWarning)
{
    struct Case {
        Case(std::string l, std::wstring m = L"", float z = 0) : line(std::move(l)), made(std::move(m)), layer(z) {}
        std::string line;
        // The object the line makes and the layer it reads, where the row is about the layer.
        std::wstring made;
        float layer;
    };
    // The text runs to the line's end, the numbers after a cg's layer are its optional camera word's
    // place, a variable's expression takes every word. The layer of these commands is a number, so a
    // fraction is no mistake: the object stands on it as written.
    const Case cases[] = {
        {"cg carol room.png 0 0 1 lock_y"},
        {"cg carol room.png 0 0 1.0"},
        {"var y = 1 + 2 + 3"},
        {"SystemLog \"one two three\""},
        {"{\nSystemLog \"inside\"\n}"},
        {"text t 60 470 82 DejaVuSans.ttf 28 \"Alice and Bob\""},
        {"cg carol room.png 0 0 1.5", L"carol", 1.5f},
        {"empty box 0 0 2.5", L"box", 2.5f},
        {"light lamp 0 0 3.5", L"lamp", 3.5f},
        {"text t 60 470 82.5 DejaVuSans.ttf 28 \"Alice\"", L"t", 82.5f},
        {"textbox msg 40 520 81.5 600 180 DejaVuSans.ttf 32", L"msg", 81.5f},
        {"tilemap floor floor.json 0 0 4.5 1", L"floor", 4.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MistakeGame game(c.line);
        ASSERT_TRUE(game.host);
        EXPECT_TRUE(game.reachedEnd) << game.host->Log();
        EXPECT_TRUE(Testing::ErrorLines(game.host->Log()).empty()) << game.host->Log();
        EXPECT_EQ(game.host->LogCount("(warning) /scripts/"), 0) << game.host->Log();
        if (!c.made.empty()) {
            EXPECT_EQ(LayerOf(c.made), std::optional<float>(c.layer));
        }
    }
}

TEST(ScriptMistakes, ATextWithAQuoteMistakeShowsAsWrittenToTheLineEnd)
{
    const std::pair<std::string, std::wstring> cases[] = {
        {"text t 60 470 82 DejaVuSans.ttf 28 \"Alice", L"Alice"},
        {"text t 60 470 82 DejaVuSans.ttf 28 \"Alice\" and Bob", L"Alice\" and Bob"},
    };
    for (const auto& [line, shown] : cases) {
        SCOPED_TRACE(line);
        MistakeGame game(line);
        ASSERT_TRUE(game.reachedEnd);
        const auto text = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(L"t"));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->getDisplayedText(), shown);
    }
}

}  // namespace
}  // namespace zav
