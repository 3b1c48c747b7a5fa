// The object functions on small scenes in the script host: a sprite "s" of 100 x 50 at (0, 0) on
// layer 2, made from a generated picture, and whatever each test adds through command lines.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Media/NMusic.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "ScriptFunctionCases.h"
#include "Support/AudioFiles.h"
#include "Support/FontGame.h"
#include "Support/PngFiles.h"
#include "Support/ScriptHost.h"

namespace zav::Testing {
namespace {

using Calc::TokenType;

// The bookmark's name is the prefix "st_" plus the state "idle". The stateLoop command in the last
// test gets those two as separate arguments, and zeState answers the state without its prefix, so
// a changed name here has to be matched there.
constexpr const char* kLoopScript = "bookmark st_idle who\n"
                                    "wait stateUpdate\n";

// Commands change the scene through the host, while the Evaluate helpers take no host and reach
// the parser manager that exists at that moment. The manager made with the host therefore has to
// be the current one. GoogleTest builds a new fixture for each test, so objects, names and
// variables do not carry over from one test to the next.
class ObjectFunctions : public ::testing::Test {
protected:
    // The order matters: an older manager goes first, then the host is built, the files are
    // written before the scripts start, and the sprite comes last because it needs its picture. A
    // failed ASSERT in here keeps the test body from running on half a scene.
    void SetUp() override
    {
        // The expression tests keep their manager for the whole program; the host makes its own.
        if (CVarParserMgr::Exists())
            CVarParserMgr::Destroy();
        host.emplace();
        // The size of this picture gives "s" its measures, so the expected centre (50, 25) further
        // down depends on 100 x 50.
        host->WriteFile("Data/Images/img.png", SolidPngBytes(100, 50, {40, 200, 90, 255}));
        // Width and height differ, so an answer that swaps them shows up. The copy below in "ui"
        // checks a path with a folder in it.
        host->WriteFile("Data/Images/pic.png", SolidPngBytes(8, 4, {200, 40, 90, 255}));
        host->WriteFile("Data/Images/ui/pic.png", SolidPngBytes(8, 4, {200, 40, 90, 255}));
        host->WriteFile("Data/Fonts/DejaVuSans.ttf", FontGame::FontBytes());
        host->WriteFile("Data/BGM/theme.ogg",
                       ToneBytes(Tone{.format = AudioFormat::OggVorbis(), .channels = 1, .seconds = 2}));
        host->WriteScript("tt.csv", "jap,eng\nichi,one\nni,two\nsan,three\n");
        host->WriteScript("loop.txt", kLoopScript);
        ASSERT_TRUE(host->Start("// lines come from the test\n"));
        // A started headless host has a viewport of 0 by 0, as the system tests show, so the scene
        // gets a real size before its first frame.
        CoreHelper::CoreVars().viewport_size = CoreMath::Vector2i(1280, 720);
        host->Step();
        // The headless host leaves fonts to the text commands.
        if (!CFontMgr::Exists())
            CFontMgr::Create();
        // The commands here that name a file go through RunFetched, the others through Run. The
        // three numbers are x, y and the layer.
        ASSERT_EQ(host->RunFetched(L"cg s img.png 0 0 2"), CommandResult::success) << host->Log();
    }

    static std::shared_ptr<NObj> Obj(const wchar_t* name) { return CObjHelper::getObjWithName(name); }
    // The shared pointer from Obj is a temporary, so the reference lasts only while the object
    // manager keeps the object and its state. Use it at once, with the name of an object that
    // exists.
    static CTransform& TransformToChange(const wchar_t* name)
    {
        return Obj(name)->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CTransform>();
    }

    // The objects it ends go at the next frame; the command runs again then.
    void Clear()
    {
        CommandResult result = host->Run(L"clear");
        // Bounded at five frames, so a clear that keeps asking for another one fails the assertion
        // below instead of hanging the test.
        for (int step = 0; step < 5 && result == CommandResult::rerun_next_frame; ++step) {
            host->Step();
            result = host->Run(L"clear");
        }
        ASSERT_EQ(result, CommandResult::success);
    }

    // The three numbers of a LIST, each within 1e-4.
    static void ExpectTriple(const std::wstring& expression, std::array<double, 3> expected)
    {
        // Failures are reported at the lines of this helper, so the trace adds which expression
        // was being evaluated.
        SCOPED_TRACE(NHelper::ws2s(expression));
        const auto value = Evaluate(expression);
        // Fatal, because the static_cast below is valid for a LIST token and nothing else. The
        // size check is fatal for the same kind of reason: the loop indexes three elements.
        ASSERT_EQ(value->type, TokenType::LIST);
        const auto& content = static_cast<const Calc::ListToken&>(*value)._content;
        ASSERT_EQ(content.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            // Whole values have to be floats too: the 50 of a centre must not arrive as an integer
            // token.
            EXPECT_EQ(content[i]->type, kFloat);
            EXPECT_NEAR(content[i]->number, expected[i], 1e-4) << i;
        }
    }

    // INVALID, with the common failure among the parser's errors.
    static void ExpectNoObject(const std::vector<std::wstring>& expressions)
    {
        for (const std::wstring& expression : expressions) {
            SCOPED_TRACE(NHelper::ws2s(expression));
            EXPECT_EQ(Evaluate(expression)->type, kInvalid);
            EXPECT_TRUE(HasError(L"object does not exist, or does not have needed property"));
        }
    }

    // Optional so that construction can wait for SetUp. A plain member would be built before SetUp
    // had destroyed the older parser manager.
    std::optional<ScriptHost> host;
};

TEST_F(ObjectFunctions, ArgumentsAreCheckedFirstAndAVariableNameIsNoObject)
{
    // Makes "score" a known name that is a variable and not a scene object, which the cases after
    // the argument checks rely on.
    ASSERT_EQ(host->Run(L"temp_globalvar score = 1"), CommandResult::success);
    ExpectCases({
        {L"zePositionCenter()", kInvalid, L"invalid"},
        {L"zePositionCenter(\"s\", \"s\")", kInvalid, L"invalid"},
        {L"zePositionCenter(1)", kInvalid, L"invalid"},
        {L"zeRandomName(1)", kInvalid, L"invalid"},
        {L"zeObjTransformPoint(\"s\", 1, 2)", kInvalid, L"invalid"},
        {L"zeObjTransformPoint(\"s\", 1, \"2\", 3)", kInvalid, L"invalid"},
        {L"zeObjTransformVector_ExtraRotation(\"s\", 1, 2, 3)", kInvalid, L"invalid"},
        {L"zeTextureW(8)", kInvalid, L"invalid"},
        {L"zeTextboxInUse(\"tb\")", kInvalid, L"invalid"},
        {L"zeGetClosestObjWithName(\"s\")", kInvalid, L"invalid"},
    });
    // The name of a user variable finds the shared placeholder, which has no component.
    ExpectNoObject({L"zePositionCenter(\"score\")", L"zeRotationZ(\"score\")", L"zeSpeedX(\"score\")",
                    L"zePositionCenter(\"ghost\")", L"zeObjTransformPoint(\"ghost\", 1, 2, 3)"});
    // The placeholder counts as an existing object without a state, so the answer is false. A name
    // that finds nothing, such as "ghost" in the last test, gives INVALID instead.
    ExpectCases({{L"zeHasState(\"score\")", kFalse, L"false"}});
}

TEST_F(ObjectFunctions, PositionsRotationsMovesAndSpeeds)
{
    // The centre is the position plus half the size: 0 + 100 / 2 and 0 + 50 / 2. The third number
    // is the layer here and the depth in the XYZ form, where a layer is worth 100 units, so layer
    // 2 becomes 200.
    ExpectTriple(L"zePositionCenter(\"s\")", {50, 25, 2});
    ExpectTriple(L"zePositionCenterXYZ(\"s\")", {50, 25, 200});
    ExpectCases({
        {L"zePositionCenterX(\"s\")", kFloat, L"50"},
        {L"zePositionCenterY(\"s\")", kFloat, L"25"},
        {L"zePositionCenterR(\"s\")", kFloat, L"2"},
        {L"zePositionCenterZ(\"s\")", kFloat, L"200"},
        {L"zeRotationZ(\"s\")", kFloat, L"0"},
        {L"zePositionDeltaX(\"s\")", kInt, L"0"},
        {L"zeSpeedX(\"s\")", kFloat, L"0"},
    });
    // The sprite exists, so this is the other half of the common failure: an object without the
    // needed property.
    ExpectNoObject({L"zeTileX(\"s\")", L"zeTileY(\"s\")"});

    // The angle is read back in the range from 0 up to 360, so -90 becomes 270.
    TransformToChange(L"s").SetRotation(0, 0, -90);
    // The test steps no frame after this, so the delta is still the whole way, and 100.7 comes
    // back as 100 without its fraction. The type changes as well: an integer 0 without a move, a
    // float with one.
    ASSERT_EQ(host->Run(L"move s 100.7 0 1000"), CommandResult::success);
    ASSERT_EQ(host->Run(L"speedy s 30"), CommandResult::success);
    ExpectCases({
        {L"zeRotationZ(\"s\")", kFloat, L"270"},
        {L"zePositionDeltaX(\"s\")", kFloat, L"100"},
        {L"zeSpeedY(\"s\")", kFloat, L"30"},
        {L"zeSpeedX(\"s\")", kFloat, L"0"},
    });
}

TEST_F(ObjectFunctions, PointsAndDirectionsGoThroughTheObjectsOwnRotation)
{
    // Layer 89 puts the object at depth 8900. The point (-1, 0, 0) is moved by the position (1, 1,
    // 8900) and lands on (0, 1, 8900).
    ASSERT_EQ(host->Run(L"empty e 1 1 89"), CommandResult::success);
    ExpectTriple(L"zeObjTransformPoint(\"e\", -1, 0, 0)", {0, 1, 8900});
    // A direction is rotated but not moved: 90 degrees about z turn (1, 0, 0) into (0, 1, 0), and
    // the object's position plays no part.
    ExpectTriple(L"zeObjTransformVector_ExtraRotation(\"e\", 0, 0, 90, 1, 0, 0)", {0, 1, 0});

    // 45 degrees about y turn (-1, 0, 0) into (-0.7071, 0, 0.7071). The point form then adds the
    // position, 1 - 0.7071 = 0.2929 and 8900 + 0.7071, while the vector form returns the turned
    // direction as it is.
    TransformToChange(L"e").SetRotation(0, 45, 0);
    ExpectTriple(L"zeObjTransformPoint(\"e\", -1, 0, 0)", {0.2929, 1, 8900.7071});
    ExpectTriple(L"zeObjTransformVector(\"e\", -1, 0, 0)", {-0.7071, 0, 0.7071});
    // The extra rotation adds to the object's own, axis by axis.
    ExpectTriple(L"zeObjTransformVector_ExtraRotation(\"e\", 0, -45, 0, -1, 0, 0)", {-1, 0, 0});
}

TEST_F(ObjectFunctions, NamesAndPatterns)
{
    // The number goes up with each call although no object took the first name, so two calls in a
    // row give different names.
    ExpectCases({
        {L"zeRandomName(\"obj_\")", kString, L"obj_0"},
        {L"zeRandomName(\"obj_\")", kString, L"obj_1"},
    });
    // Clearing the scene also starts the numbering again, which is why obj_0 comes back.
    Clear();
    ExpectCases({{L"zeRandomName(\"obj_\")", kString, L"obj_0"}});
    Clear();
    // obj_0 and obj_1 are taken while the numbering is back at zero, so the next random name has
    // to skip to obj_2. bg2 is made before bg1 to show that the list of names is not sorted
    // alphabetically.
    for (const wchar_t* line : {L"empty obj_0 0 0 1", L"empty obj_1 0 0 1", L"empty bg2 0 0 1", L"empty bg1 0 0 1"})
        ASSERT_EQ(host->Run(line), CommandResult::success);
    ExpectCases({
        {L"zeRandomName(\"obj_\")", kString, L"obj_2"},
        {L"zeExistsObj(\"bg\")", kFalse, L"false"},
        {L"zeExistsObj(\"bg.*\")", kTrue, L"true"},
        {L"zeExistsObj(\"\")", kFalse, L"false"},
        {L"zeGetNames(\"bg.*\")", TokenType::LIST, L"[bg2, bg1]"},
        {L"zeGetNames(\"none\")", TokenType::LIST, L"[]"},
    });
    host->ClearLog();
    ExpectCases({
        {L"zeExistsObj(\"(\")", kFalse, L"false"},
        {L"zeGetNames(\"(\")", TokenType::LIST, L"[]"},
    });
    // One log line for each of the two queries. A broken pattern is logged and gives an empty
    // answer, not INVALID.
    EXPECT_EQ(host->LogCount("[getObjsWithNameRegex] regex error: ("), 2) << host->Log();
    // Far too long for the matcher: refused before it.
    const std::wstring nested = std::wstring(20000, L'(') + std::wstring(20000, L')');
    ExpectCases({{L"zeGetNames(\"" + nested + L"\")", TokenType::LIST, L"[]"}});
    // The log was not cleared, but the earlier pattern was a single parenthesis, so three in a row
    // match the long pattern's line alone.
    EXPECT_EQ(host->LogCount("[getObjsWithNameRegex] regex error: ((("), 1);

    // A missing object still gives a string, with a marker in place of the description.
    ExpectCases({{L"zeObjInfo(\"ghost\")", kString, L"object info: 'ghost'\n__nonexistent_object__"}});
    const std::wstring info = Evaluate(L"zeObjInfo(\"bg1\")")->GetDebugString();
    EXPECT_TRUE(info.starts_with(L"object info: 'bg1'\n<?xml version=\"1.0\"?>\n")) << NHelper::ws2s(info);
    EXPECT_NE(info.find(L"<obj name=\"bg1\""), std::wstring::npos) << NHelper::ws2s(info);
}

TEST_F(ObjectFunctions, TheClosestMatchWeighsALayerAsAHundredUnits)
{
    // A and C share x and y and lie one layer apart, which counts as 100. B150 is therefore
    // farther from A than C is, and B99 is nearer.
    for (const wchar_t* line : {L"empty A 0 0 1", L"empty B150 150 0 1", L"empty B99 99 0 1", L"empty C 0 0 2"})
        ASSERT_EQ(host->Run(line), CommandResult::success);
    ExpectCases({
        {L"zeGetClosestObjWithName(\"A\", \"B150|C\")", TokenType::LIST, L"[C]"},
        {L"zeGetClosestObjWithName(\"A\", \"B99|C\")", TokenType::LIST, L"[B99]"},
        {L"zeGetClosestObjWithName(\"A\", \"A|B99|C\")", TokenType::LIST, L"[A]"},
        {L"zeGetClosestObjWithName(\"A\", \"nothing\")", TokenType::LIST, L"[]"},
    });
    // A missing reference object is an error, while a pattern without a match gives an empty list.
    EXPECT_EQ(Evaluate(L"zeGetClosestObjWithName(\"ghost\", \"A\")")->type, kInvalid);
    EXPECT_TRUE(HasError(L"obj: '\"ghost\"' does not exist"));
}

TEST_F(ObjectFunctions, ImagesTextBoxesAndTextTables)
{
    ExpectCases({
        {L"zeTextureW(\"pic.png\")", kInt, L"8"},
        {L"zeTextureH(\"pic.png\")", kInt, L"4"},
        {L"zeTextureW(\"ui/pic.png\")", kInt, L"8"},
        {L"zeTextboxInUse()", kString, L""},
    });
    EXPECT_EQ(Evaluate(L"zeTextureW(\"missing.png\")")->type, kInvalid);
    // The message shows where a bare name is looked up: in the images folder.
    EXPECT_TRUE(HasError(L"texture does not exist: '/images/missing.png'"));

    ASSERT_EQ(host->RunFetched(L"textbox tb 0 0 81 800 200 DejaVuSans.ttf 32"), CommandResult::success) << host->Log();
    ASSERT_EQ(host->Run(L"useTextbox tb"), CommandResult::success);
    ExpectCases({
        {L"zeTextboxInUse()", kString, L"tb"},
        {L"zeText(\"tb\")", kString, L""},
        {L"zeTextBoundsW(\"tb\")", kFloat, L"0"},
        {L"zeTextBoundsH(\"tb\")", kFloat, L"0"},
    });
    auto box = std::dynamic_pointer_cast<NTextbox>(Obj(L"tb"));
    ASSERT_TRUE(box);
    // The line feed separates lines in the box but is absent from what zeText returns.
    ASSERT_TRUE(box->PushText(L"hello\nthere", true, false, false));
    ExpectCases({{L"zeText(\"tb\")", kString, L"hellothere"}});
    // The exact width depends on the font's measures, so the test asks just for more than the 0 of
    // the empty box.
    EXPECT_GT(Evaluate(L"zeTextBoundsW(\"tb\")")->number, 0.0);

    host->ClearLog();
    ExpectNoObject({L"zeText(\"s\")", L"zeTextBoundsW(\"s\")", L"zeText(\"ghost\")"});
    // The two queries on "s" log one line each. "ghost" belongs to no object of any kind and adds
    // none.
    EXPECT_EQ(host->LogCount("name 's' already belongs to an object of another kind"), 2) << host->Log();

    ASSERT_EQ(host->Run(L"textTableColumn eng"), CommandResult::success);
    const NFilepath table(L"Scripts/tt.csv");
    // The line number has to be an integer token: 2.0 is refused although its value is whole.
    ExpectCases({{L"zeTextTableLine(\"tt.csv\", 2.0)", kInvalid, L"invalid"}});
    // Asked before the first valid call, to show that the refused one left no reading position for
    // the table.
    EXPECT_FALSE(CCSVMgr::GetInstance().get_next_line_to_read(table));
    ExpectCases({
        {L"zeTextTableLine(\"tt.csv\", 2)", kString, L"three"},
        {L"zeTextTableLine(\"tt.csv\", 0)", kString, L"one"},
        {L"zeTextTableLine(\"tt.csv\", 3)", kInvalid, L"invalid"},
    });
}

TEST_F(ObjectFunctions, MediaAnimationAndStateLoops)
{
    ASSERT_EQ(host->RunFetched(L"bgm theme.ogg"), CommandResult::success) << host->Log();
    // The bgm command takes no object name, and its music is found under this one.
    const auto offset = Evaluate(L"zeMediaOffset(\"vn_sysBGM\")");
    EXPECT_EQ(offset->type, kFloat);
    EXPECT_GE(offset->number, 0.0);
    // A music whose file never loaded has no player.
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(std::make_shared<NMusic>(L"silent")));
    // Three causes end in the same failure: a sprite has no media, "silent" has no player, and a
    // music has no sprite animation.
    ExpectNoObject({L"zeMediaOffset(\"s\")", L"zeMediaOffset(\"silent\")", L"zeAnimationIsPlaying(\"silent\")"});

    ExpectCases({{L"zeAnimationIsPlaying(\"s\")", kTrue, L"true"}});
    // The flag is changed on the state itself, without a command or a frame in between, and the
    // next query already sees it.
    Obj(L"s")->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CSpriteAnimationCtrl>().GetData().play_animation =
        false;
    ExpectCases({{L"zeAnimationIsPlaying(\"s\")", kFalse, L"false"}});

    // Without a loop, zeHasState answers false and zeState fails with a message of its own. For a
    // missing object both give the common failure.
    ASSERT_EQ(host->Run(L"empty hero 0 0 1"), CommandResult::success);
    ExpectCases({{L"zeHasState(\"hero\")", kFalse, L"false"}});
    EXPECT_EQ(Evaluate(L"zeState(\"hero\")")->type, kInvalid);
    EXPECT_TRUE(HasError(L"obj: '\"hero\"' does not have a stateLoop child"));
    ExpectNoObject({L"zeState(\"ghost\")", L"zeHasState(\"ghost\")"});

    ASSERT_EQ(host->RunFetched(L"stateLoop hero Scripts/loop.txt st_ idle"), CommandResult::success) << host->Log();
    ExpectCases({
        {L"zeState(\"hero\")", kString, L"idle"},
        {L"zeHasState(\"hero\")", kTrue, L"true"},
    });
}

}  // namespace
}  // namespace zav::Testing
