// The text box and text object commands in real scripts, with DejaVu Sans as the game's font:
// creating, refusing, replacing and choosing the box in use.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/FontGame.h"
#include "Support/ScriptHost.h"
#include "Support/TestSprite.h"

namespace zav {
namespace {

// Fixture for running text commands against a started script host. SetUp supplies the font file
// and the font manager; the tests then send script lines through the host and look up the
// resulting object by name to inspect its state.
class BoxCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.emplace();
        // The commands name the font by file name alone, and log messages show it as a lower-case
        // path such as '/fonts/dejavusans.ttf'. Tests that match those messages depend on this.
        host->WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the host
        // without checking it again.
        ASSERT_TRUE(host->Start("SystemLog \"start\"\n"));
        // The headless host leaves fonts to the text commands; the engine game ends it.
        if (!CFontMgr::Exists())
            CFontMgr::Create();
    }

    // The text box or text object of that name, or null.
    static std::shared_ptr<NTextbox> BoxNamed(const std::wstring& name)
    {
        // The cast also gives null for an object that is not an NTextbox, so a null result does
        // not prove the name is free.
        return std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(name));
    }

    static std::wstring BoxInUse() { return CoreHelper::SysVars().curUseTextboxName.getCurVal(); }

    // Empty until SetUp fills it. The test framework makes a new fixture for each test, so boxes
    // and the box in use do not carry over between tests.
    std::optional<Testing::ScriptHost> host;
};

TEST_F(BoxCommandTest, TextboxWaitsForItsFontThenMakesTheBox)
{
    // The font is not loaded yet, so the first run reports that it is waiting and makes no claim
    // of success. RunFetched then takes the same line through to its final result.
    EXPECT_EQ(host->Run(L"textbox tb 0 0 81 800 200 DejaVuSans.ttf 32"), CommandResult::async_resource_loading);
    EXPECT_EQ(host->RunFetched(L"textbox tb 0 0 81 800 200 DejaVuSans.ttf 32"), CommandResult::success)
        << host->Log();
    const std::shared_ptr<NTextbox> box = BoxNamed(L"tb");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->getNType(), NType::textbox);
    sTextbox& state = box->GetState();
    const CoreMath::Vector3f bounds = state.GetComponent<CTransform>().GetBounds();
    EXPECT_FLOAT_EQ(bounds.x(), 800.0f);
    EXPECT_FLOAT_EQ(bounds.y(), 200.0f);
    // Colour values run up to 255 here, so this is fully opaque. The shadow of 1 and outline of 2
    // below come without any option on the line.
    EXPECT_FLOAT_EQ(state.GetComponent<CColour>().GetRawVal().a, 255.0f);
    EXPECT_FLOAT_EQ(state.GetComponent<CTransform>().getZavPositionTLXYR().z(), 81.0f);
    EXPECT_EQ(state.formatSettings.textShadow, 1);
    EXPECT_FLOAT_EQ(state.getCurFaceInfo().getOutlineThickness(), 2.0f);
    EXPECT_EQ(state.getCurFaceInfo().getCharacterSize(), 32);
    EXPECT_FALSE(state.formatSettings.ignoreOverflow);
    EXPECT_EQ(state.GetComponent<CRenderable>()._camera_relationship, CameraRelationship::camera_default);

    // textbox0 takes the same arguments as textbox but makes a box with alpha 0: it exists and can
    // be found by name, yet is not visible.
    EXPECT_EQ(host->RunFetched(L"textbox0 hidden 0 0 81 800 200 DejaVuSans.ttf 32"), CommandResult::success);
    ASSERT_TRUE(BoxNamed(L"hidden"));
    EXPECT_FLOAT_EQ(BoxNamed(L"hidden")->GetState().GetComponent<CColour>().GetRawVal().a, 0.0f);

    // Making a box does not choose it. Text lines need this command first, as the test for
    // replacing a box shows.
    EXPECT_EQ(host->Run(L"useTextbox tb"), CommandResult::success);
    EXPECT_EQ(BoxInUse(), L"tb");
    EXPECT_EQ(host->LogCount("[ExecuteUseTextbox] assigning textbox:'tb'"), 1) << host->Log();

    // Text lines now flow into the box.
    EXPECT_EQ(host->Run(L"\"Hello"), CommandResult::success) << host->Log();
    EXPECT_EQ(box->GetState().getString(), L"Hello");
    EXPECT_TRUE(box->getTextCurrentlyFlowing());
    EXPECT_EQ(host->LogCount("(error)"), 0) << host->Log();
}

TEST_F(BoxCommandTest, TextboxOptionsAndFirstText)
{
    // The options stand between the font size and the quoted text. Here the escape in the text
    // does become a line break, so "a\nb" is stored as two lines, and it is displayed in full
    // without flowing.
    ASSERT_EQ(host->RunFetched(L"textbox tb 10 20 81 800 200 DejaVuSans.ttf 32 ignoreOverflow on_camera \"a\\nb\""),
              CommandResult::success)
        << host->Log();
    sTextbox& state = BoxNamed(L"tb")->GetState();
    EXPECT_TRUE(state.formatSettings.ignoreOverflow);
    EXPECT_EQ(state.GetComponent<CRenderable>()._camera_relationship, CameraRelationship::on_camera);
    EXPECT_EQ(state.getString(), L"a\nb");
    EXPECT_EQ(state.getNLines().size(), 2u);
    EXPECT_EQ(BoxNamed(L"tb")->getDisplayedText(), L"a\nb");

    // Each option may stand alone.
    ASSERT_EQ(host->RunFetched(L"textbox cam 0 0 81 800 200 DejaVuSans.ttf 32 lock_y \"x\""), CommandResult::success);
    EXPECT_FALSE(BoxNamed(L"cam")->GetState().formatSettings.ignoreOverflow);
    EXPECT_EQ(BoxNamed(L"cam")->GetState().GetComponent<CRenderable>()._camera_relationship,
              CameraRelationship::lock_y);
    EXPECT_EQ(BoxNamed(L"cam")->GetState().getString(), L"x");
    EXPECT_EQ(host->LogCount("(error)"), 0) << host->Log();
}

TEST_F(BoxCommandTest, TextboxRefusalsKeepTheOldBox)
{
    host->WriteFile("Data/Fonts/Broken.ttf", "not a font");
    // This box has to exist first, because the rows below reuse its name: a refused command must
    // not remove it before its own arguments and font have proved usable.
    ASSERT_EQ(host->RunFetched(L"textbox tb 0 0 81 800 200 DejaVuSans.ttf 32 \"old\""), CommandResult::success);
    const std::shared_ptr<NTextbox> old = BoxNamed(L"tb");
    struct Case {
        const wchar_t* line;
        CommandResult result;
        const char* logged;
    };
    // Both sides are checked, with 0 refused like a negative number. The values appear in the
    // message as given, and "wide" fails earlier as a token that is no number.
    const Case cases[] = {
        {L"textbox tb 0 0 81 0 200 DejaVuSans.ttf 32", CommandResult::error_invalid_input,
         "textbox width and height need to be > 0. width: 0, height: 200"},
        {L"textbox tb 0 0 81 800 -5 DejaVuSans.ttf 32", CommandResult::error_invalid_input,
         "textbox width and height need to be > 0. width: 800, height: -5"},
        // A file that is not there fails its fetch; one that is no font fails its decode, once.
        {L"textbox tb 0 0 81 800 200 Missing.ttf 32", CommandResult::failure_error_handled,
         "failed to load: '/fonts/missing.ttf'"},
        {L"textbox tb 0 0 81 800 200 Broken.ttf 32", CommandResult::failure_error_handled,
         "font unreadable: '/fonts/broken.ttf': no font face"},
        {L"textbox tb 0 0 81 wide 200 DejaVuSans.ttf 32", CommandResult::error_invalid_input, "invalid tokens"},
    };
    for (const Case& c : cases) {
        host->ClearLog();
        EXPECT_EQ(host->RunFetched(c.line), c.result) << NHelper::ws2s(c.line) << host->Log();
        EXPECT_GE(host->LogCount(c.logged), 1) << NHelper::ws2s(c.line) << host->Log();
        // Compares the object itself, not just its name, so removing the old box and making a
        // similar one would fail here.
        EXPECT_EQ(BoxNamed(L"tb"), old) << NHelper::ws2s(c.line);
    }
    EXPECT_EQ(old->GetState().getString(), L"old");
}

TEST_F(BoxCommandTest, ReplacingTheBoxInUseLeavesNoBoxInUse)
{
    ASSERT_EQ(host->RunFetched(L"textbox tb 0 0 81 800 200 DejaVuSans.ttf 32"), CommandResult::success);
    ASSERT_EQ(host->Run(L"useTextbox tb"), CommandResult::success);
    // Holding this pointer keeps the first box alive after it is replaced. Its address therefore
    // cannot be used again for the new box, which makes the comparison below reliable.
    const std::shared_ptr<NTextbox> first = BoxNamed(L"tb");
    ASSERT_EQ(host->RunFetched(L"textbox tb 0 0 81 600 100 DejaVuSans.ttf 32"), CommandResult::success);
    EXPECT_NE(BoxNamed(L"tb"), first);
    // The box in use is stored by name, and the new box has the same name. The name is still
    // cleared when the old box is disabled, so the replacement is not chosen silently.
    EXPECT_EQ(BoxInUse(), L"");
    EXPECT_EQ(host->LogCount("textbox: 'tb' being disabled. removing from curUseTextboxName"), 1) << host->Log();
    // With no box in use a text line fails and reports the empty name. Choosing the box again, as
    // done below, is what makes the name valid once more.
    EXPECT_EQ(host->Run(L"\"Hello"), CommandResult::failure_error_handled);
    EXPECT_EQ(host->LogCount("no textbox exists with name: ''. cannot display line (curUseTextbox: '')"), 1)
        << host->Log();
    EXPECT_EQ(host->Run(L"useTextbox tb"), CommandResult::success);
    EXPECT_EQ(BoxInUse(), L"tb");
}

TEST_F(BoxCommandTest, UseTextboxRefusals)
{
    // An object that exists but is no text box. The command treats its name like an unknown one
    // and gives the same "does not exist" message.
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(std::make_shared<Testing::TestSprite>(L"spr")));
    ASSERT_EQ(host->RunFetched(L"textbox tb 0 0 81 800 200 DejaVuSans.ttf 32"), CommandResult::success);
    // A valid box is in use before the refusals, so the loop can show that a failed choice leaves
    // it in place and does not clear it.
    ASSERT_EQ(host->Run(L"useTextbox tb"), CommandResult::success);
    struct Case {
        const wchar_t* line;
        const char* logged;
    };
    const Case cases[] = {
        {L"useTextbox spr", "[useTextbox] textbox: 'spr' does not exist. "},
        {L"useTextbox \"\"", "(error) [Execute_useTextbox] attempting to set empty name. invalid."},
        {L"useTextbox x", "[useTextbox] textbox: 'x' does not exist. "},
    };
    for (const Case& c : cases) {
        host->ClearLog();
        EXPECT_EQ(host->Run(c.line), CommandResult::failure_error_handled) << NHelper::ws2s(c.line);
        EXPECT_EQ(host->LogCount(c.logged), 1) << NHelper::ws2s(c.line) << host->Log();
        EXPECT_EQ(BoxInUse(), L"tb") << NHelper::ws2s(c.line);
    }

    // The backlog's box may be chosen too.
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(std::make_shared<NTextbox>(NType::sysBacklogTextbox, L"log")));
    EXPECT_EQ(host->Run(L"useTextbox log"), CommandResult::success);
    EXPECT_EQ(BoxInUse(), L"log");
}

TEST_F(BoxCommandTest, FirstTextsGoToTheHostTranscript)
{
    // Set before the commands run, because the first texts go to the transcript as the objects are
    // made.
    host->Core().app_type = 4;
    ASSERT_EQ(host->RunFetched(L"textbox tb 0 0 81 800 200 DejaVuSans.ttf 32 \"first\""), CommandResult::success);
    ASSERT_EQ(host->RunFetched(L"text t 0 0 82 DejaVuSans.ttf 28 \"caption\""), CommandResult::success);
    // Without a backlog object a caption marked for the backlog goes to the transcript too.
    ASSERT_EQ(host->RunFetched(L"text u 0 0 82 DejaVuSans.ttf 28 \"kept\" inBacklog"), CommandResult::success);
    ASSERT_EQ(host->RunFetched(L"textbox empty 0 0 81 800 200 DejaVuSans.ttf 32"), CommandResult::success);
    // A text is added with two line breaks in front, including the first. The box made without
    // text adds nothing, not even the breaks, so the transcript ends at "kept".
    EXPECT_EQ(CoreHelper::App().HostTranscript(), L"\n\nfirst\n\ncaption\n\nkept");
    EXPECT_EQ(BoxNamed(L"u")->GetState().getString(), L"kept");
}

// The size a text object's text lays out to, from an object placed without alignment.
CoreMath::Vector2f BoxTextSize(NTextbox& obj)
{
    // Measures the laid-out text itself. The two numbers are returned by value, so they stay
    // usable whatever later happens to the object.
    const CoreMath::Rect<float>& bounds = obj.GetState().getTextTightBounds();
    return {bounds.width(), bounds.height()};
}

TEST_F(BoxCommandTest, TextObjectsAlignToTheirPoint)
{
    // The reference object: no alignment word, so it sits at its point, and its measured size
    // gives the offsets expected for the aligned rows below.
    ASSERT_EQ(host->RunFetched(L"text plain 10 100 82 DejaVuSans.ttf 28 \"fufuhaha!\""), CommandResult::success)
        << host->Log();
    const std::shared_ptr<NTextbox> plain = BoxNamed(L"plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->getNType(), NType::text);
    const CoreMath::Vector2f size = BoxTextSize(*plain);
    // Without a real size the shifts below would be zero, and the aligned rows would pass even if
    // alignment did nothing.
    ASSERT_GT(size.x(), 28.0f);
    ASSERT_GT(size.y(), 10.0f);
    // Shown whole at once: nothing left to flow in the first frame.
    EXPECT_EQ(plain->getDisplayedText(), L"fufuhaha!");
    EXPECT_FALSE(plain->getTextCurrentlyFlowing());
    sTextbox& state = plain->GetState();
    EXPECT_EQ(state.formatSettings.textLineSize, 28);
    // A speed of 0 goes with the text being shown whole at once. The line size of 28 above is the
    // font size, as the line gives no separate one.
    EXPECT_EQ(state.GetTextSpeed(), 0);
    EXPECT_EQ(state.formatSettings.textShadow, 1);
    EXPECT_FLOAT_EQ(state.getCurFaceInfo().getOutlineThickness(), 2.0f);
    EXPECT_FLOAT_EQ(state.GetComponent<CTransform>().getZavPositionTLXYR().z(), 82.0f);

    struct Case {
        const wchar_t* line;
        CoreMath::Vector2f at;
    };
    // "right" moves the text left by its full width, and "middle" moves it by half its size on
    // both axes. For a text 140 wide and 30 high, "right" would give x = 10 - 140 = -130, and
    // "middle" would give (10 - 70, 100 - 15) = (-60, 85).
    const Case cases[] = {
        {L"text t 10 100 82 DejaVuSans.ttf 28 \"fufuhaha!\"", {10.0f, 100.0f}},
        {L"text t 10 100 82 DejaVuSans.ttf 28 horizontal left \"fufuhaha!\"", {10.0f, 100.0f}},
        {L"text t 10 100 82 DejaVuSans.ttf 28 right \"fufuhaha!\"", {10.0f - size.x(), 100.0f}},
        {L"text t 10 100 82 DejaVuSans.ttf 28 28 middle \"fufuhaha!\"",
         {10.0f - size.x() / 2.0f, 100.0f - size.y() / 2.0f}},
    };
    for (const Case& c : cases) {
        // The rows reuse the name t, so a success also means that the object from the row before
        // was replaced.
        ASSERT_EQ(host->RunFetched(c.line), CommandResult::success) << NHelper::ws2s(c.line) << host->Log();
        const CoreMath::Vector2f at =
            BoxNamed(L"t")->GetState().GetComponent<CTransform>().getZavPositionTLXY();
        EXPECT_FLOAT_EQ(at.x(), c.at.x()) << NHelper::ws2s(c.line);
        EXPECT_FLOAT_EQ(at.y(), c.at.y()) << NHelper::ws2s(c.line);
    }
    EXPECT_EQ(host->LogCount("(error)"), 0) << host->Log();
}

TEST_F(BoxCommandTest, TextObjectTextCountsAndRefusals)
{
    struct Made {
        const wchar_t* line;
        const wchar_t* text;
        int32_t maxCount;
        CameraRelationship camera;
    };
    // The number after the line size limits the characters: 3 cuts "abcdef" to "abc", and 0 leaves
    // nothing. A negative count such as -7 is stored as -1 and means no limit, the same value as
    // when none is given. An unquoted word is accepted but does not become text.
    const Made made[] = {
        {L"text t 0 0 82 DejaVuSans.ttf 28 28 3 \"abcdef\"", L"abc", 3, CameraRelationship::camera_default},
        {L"text t 0 0 82 DejaVuSans.ttf 28 28 -7 \"abcdef\"", L"abcdef", -1, CameraRelationship::camera_default},
        {L"text t 0 0 82 DejaVuSans.ttf 28 30 right 0 on_camera \"abcdef\"", L"", 0, CameraRelationship::on_camera},
        {L"text t 0 0 82 DejaVuSans.ttf 28 unquoted", L"", -1, CameraRelationship::camera_default},
    };
    for (const Made& c : made) {
        EXPECT_EQ(host->RunFetched(c.line), CommandResult::success) << NHelper::ws2s(c.line) << host->Log();
        const std::shared_ptr<NTextbox> obj = BoxNamed(L"t");
        ASSERT_TRUE(obj) << NHelper::ws2s(c.line);
        sTextbox& state = obj->GetState();
        EXPECT_EQ(state.getString(), c.text) << NHelper::ws2s(c.line);
        EXPECT_EQ(state.maxCharCount, c.maxCount) << NHelper::ws2s(c.line);
        EXPECT_EQ(state.GetComponent<CRenderable>()._camera_relationship, c.camera) << NHelper::ws2s(c.line);
    }
    EXPECT_EQ(host->LogCount("(error)"), 0) << host->Log();

    struct Refused {
        const wchar_t* line;
        CommandResult result;
        const char* logged;
    };
    // The "\n(" at the end of the first message shows that a place follows this error. The
    // vertical row is refused because of the font and returns failure_no_error, though it still
    // logs a line. The last row has no text token at all, which is refused, unlike the unquoted
    // word above.
    const Refused refused[] = {
        {L"text r 0 0 82 DejaVuSans.ttf 28 0 \"abcdef\"", CommandResult::failure_error_handled,
         "(error) text line size needs to be > 0. line size: 0\n("},
        {L"text r 0 0 82 DejaVuSans.ttf 28 vertical \"abc\"", CommandResult::failure_no_error,
         "current font:'/fonts/dejavusans.ttf' doesn't support vertical layouts"},
        {L"text r 0 0 82 DejaVuSans.ttf 28 right", CommandResult::error_invalid_input, "invalid tokens"},
    };
    for (const Refused& c : refused) {
        host->ClearLog();
        EXPECT_EQ(host->RunFetched(c.line), c.result) << NHelper::ws2s(c.line) << host->Log();
        // The name r is used by these rows alone, so an object found under it could come from
        // nothing but a refused command.
        EXPECT_FALSE(BoxNamed(L"r")) << NHelper::ws2s(c.line);
        EXPECT_EQ(host->LogCount(c.logged), 1) << NHelper::ws2s(c.line) << host->Log();
    }
}

}  // namespace
}  // namespace zav
