// Text boxes flowing their text in frame by frame and drawing it: the flow clock, instant display,
// reading on, pushing more text, the wait icon, repeating text, ruby boxes and the pixels of a
// frame. Frames are driven with explicit deltas; GL draws go into a target of the render size.
#include "Code/80.Obj/Text/Textbox/NTextbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/Sprite/Basic/NSprite.h"
#include "Code/80.Obj/Text/Face/NFace.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/81.Components/Buffers/FaceColour.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/Glyph.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/90.Utility/Range.h"
#include "Platform/Gfx/Framebuffer.h"
#include "Platform/Image/Codec.h"
#include "Support/CheckCapture.h"
#include "Support/FontGame.h"
#include "Support/GlContext.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

// The fixture joins a script host, a GL context and the draw managers, and puts one text box into
// the scene under the name script commands look for. Tests push text into the box and move time
// forward by fixed steps, either drawing the box alone with Frame or running the whole draw pass
// with PassFrame and CountedPassFrame. Results are read as displayed text and flow state, as the
// parser state of the main script, and as pixels. A letter's turn comes at its index times the
// speed in ms, and it shows in the first frame past that time, which the expected frame numbers
// build on. Read pictures have their bottom row first, so positions measured from the top are
// flipped.
constexpr int kFlowW = 128;
constexpr int kFlowH = 64;
// Where the boxes stand in the frame.
constexpr float kFlowX = 8.0f;
constexpr float kFlowY = 8.0f;

// Counts the box's state pushes.
class FlowCountingBox : public NTextbox {
public:
    using NTextbox::NTextbox;
    // Calls the base after counting, so the box still reacts to a push as a plain text box does.
    // The count lets a test show that an empty push changes no state.
    void OnStatePushed() override
    {
        ++pushes;
        NTextbox::OnStatePushed();
    }
    int pushes = 0;
};

// The script host in play mode with the GL fixture's context, the draw managers, and the box "tb"
// as the text box in use.
class FlowTextboxTest : public zav::Test::GlTest {
protected:
    // The order matters: the GL context comes first, the host's files are written before the game
    // starts, and the draw managers follow once both are there.
    void SetUp() override
    {
        zav::Test::GlTest::SetUp();
        host.emplace();
        host->WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        WriteIcon();
        ASSERT_TRUE(host->Start("SystemLog \"start\"\n"));
        // The font manager may be there already by this point, so it is made only when missing.
        if (!CFontMgr::Exists())
            CFontMgr::Create();
        CBufferMgr::Create();
        CShaderMgr::Create().Init();
        // The matrices are worked out after the size is set, since they depend on it.
        CCameraMgr::GetInstance().setBackbufferSize({kFlowW, kFlowH});
        CCameraMgr::GetInstance().RecomputeMatrices();
        ASSERT_TRUE(CRenderMgr::Create().Init(kFlowW, kFlowH));
        target = std::shared_ptr<RenderBuffer>(RenderBuffer::Create(L"flow", {kFlowW, kFlowH}, false));
        ASSERT_TRUE(target);
        // Commands such as wait textDisplayFin and continueRead act on the box of this name, so it
        // must match the one Box gives.
        host->Sys().curUseTextboxName.setCurVal(L"tb");
    }
    // Runs even when SetUp stopped early, hence the check for the host. The scene, the box and the
    // target let go of their GL resources before the managers end, and the GL context ends last.
    void TearDown() override
    {
        if (host)
            Root().GetComponent<CNode>().GetChildrenMod().clear();
        box.reset();
        target.reset();
        CRenderMgr::Destroy();
        CShaderMgr::Destroy();
        CBufferMgr::Destroy();
        host.reset();
        zav::Test::GlTest::TearDown();
    }

    static NState_Abstract& Root() { return CoreHelper::Entities().pRoot->GetAbstractState(NStateGetMethod::PUSH); }

    // An 8 x 8 red wait icon.
    void WriteIcon()
    {
        // 64 pixels of four bytes, all opaque red. The wait icon test counts exactly these 64
        // pixels in the frame.
        std::vector<std::uint8_t> rgba;
        for (int i = 0; i < 64; ++i)
            rgba.insert(rgba.end(), {255, 0, 0, 255});
        const Image::Image2D picture(Image::PixelStorage(4), Image::PixelFormat::RGBA8Unorm, {8, 8}, std::move(rgba));
        const auto png = Image::encodePng(picture);
        ASSERT_TRUE(png);
        // The string is built from a range and not from a C string, since PNG data contains zero
        // bytes.
        host->WriteFile("Data/Images/waiticon.png", std::string(png->begin(), png->end()));
    }

    // "tb" in DejaVu Sans 32 px, white, drawn glyph by glyph on the camera layer, in the scene.
    FlowCountingBox& Box(int32_t speed = 30, int32_t strength = 0, int32_t width = 0, bool inScene = true)
    {
        // Replaces the fixture's box, but the scene keeps its own reference to the one before.
        // Tests that run the draw pass therefore clear the scene before they make the next box.
        box = std::make_shared<FlowCountingBox>(NType::textbox, L"tb", width, 0);
        sTextbox& state = box->GetState();
        EXPECT_TRUE(state.loadFontFromFile(L"DejaVuSans.ttf"));
        state.getCurFaceInfo().setCharacterSize(32);
        state.formatSettings.textSpeed = speed;
        state.formatSettings.textFlowStrength = strength;
        // Method 1 draws glyph by glyph; 0 draws through a picture of the whole text.
        state.formatSettings.text_draw_method = 1;
        state.GetComponent<CRenderable>()._camera_relationship = CameraRelationship::on_camera;
        state.GetComponent<CTransform>().SetXY(kFlowX, kFlowY);
        if (inScene)
            Root().GetComponent<CNode>().AddChild(box);
        return *box;
    }

    // One frame of the box, drawn glyph by glyph, into the cleared target.
    void Frame(double ms)
    {
        // The black background lets a brightness of 0 stand for a letter not drawn yet.
        target->BindAndClear(CoreMath::Colour::Black);
        box->Draw(ms);
    }

    // One frame of the draw pass, ms after the last; its screenshot.
    std::shared_ptr<Texture> PassFrame(double ms)
    {
        // The clock moves first, then the time manager takes the new frame from it, and the pass
        // runs last. Rendering before AddRenderFrame would draw with the time of the frame before.
        host->Clock().AdvanceMs(ms);
        CTimeMgr::GetInstance().AddRenderFrame();
        CCameraMgr::GetInstance().RecomputeMatrices();
        EXPECT_TRUE(CRenderMgr::GetInstance().Render());
        std::shared_ptr<Texture> shot = CRenderMgr::GetInstance().GetScreenshot();
        EXPECT_TRUE(shot && shot->GetImageData());
        return shot;
    }

    // One frame of the draw pass, ms after the last: the pixel reads the pass made, the glyphs it
    // drew and the main target's picture.
    struct CountedFrame {
        uint64_t reads = 0;
        int glyphs = 0;
        Image::Image2D picture;
    };
    CountedFrame CountedPassFrame(double ms)
    {
        host->Clock().AdvanceMs(ms);
        CTimeMgr::GetInstance().AddRenderFrame();
        CCameraMgr::GetInstance().RecomputeMatrices();
        // The read count keeps running over all frames, so the frame's share is a difference. It
        // is taken before the picture is read back below, or that read would count as one of the
        // pass.
        const uint64_t before = Gfx::AbstractFramebuffer::readCount();
        EXPECT_TRUE(CRenderMgr::GetInstance().Render());
        CountedFrame frame;
        frame.reads = Gfx::AbstractFramebuffer::readCount() - before;
        // Every draw not under the box's own name counts as a glyph. This holds as long as the box
        // is the only thing in the scene.
        for (const auto& [name, count] : CRenderMgr::GetInstance().GetDrawCountsPerName())
            if (name != L"tb")
                frame.glyphs += count;
        Gfx::Framebuffer& main = CRenderMgr::GetInstance().GetBufferMain()->GetFramebuffer();
        frame.picture = main.read(main.viewport());
        return frame;
    }

    // "tb" as Box makes it, drawn through its whole-text picture, in DejaVu Sans of the size.
    FlowCountingBox& PictureBox(int32_t speed, int32_t strength, int32_t width, int32_t size)
    {
        FlowCountingBox& made = Box(speed, strength, width);
        // Box sets method 1, so the picture method and the size are put in afterwards, before any
        // text is pushed.
        made.GetState().formatSettings.text_draw_method = 0;
        made.GetState().getCurFaceInfo().setCharacterSize(size);
        return made;
    }

    // A pixel counts once, however many of its four channels differ. Both pictures must cover the
    // whole frame.
    static int DifferingPixels(const Image::Image2D& a, const Image::Image2D& b)
    {
        int differing = 0;
        for (int y = 0; y < kFlowH; ++y)
            for (int x = 0; x < kFlowW; ++x)
                if (!std::equal(a.pixel(x, y), a.pixel(x, y) + 4, b.pixel(x, y)))
                    ++differing;
        return differing;
    }

    // Reads the fixture's own target, which Frame draws into. Frames of the draw pass land in the
    // render manager's main target and have to be read from there.
    Image::Image2D Picture() const
    {
        return target->GetFramebuffer().read(CoreMath::Range2Di({0, 0}, {kFlowW, kFlowH}));
    }

    // The brightest red of the frame over the face's glyph box.
    int Brightest(const NFace& face) { return Brightest(face, Picture()); }
    // Finds the face's glyph box in the frame and returns the highest red value in it. The result
    // is 0 when nothing is drawn there or the box lies outside the frame.
    static int Brightest(const NFace& face_const, const Image::Image2D& image)
    {
        NFace& face = const_cast<NFace&>(face_const);
        const Glyph& glyph = face.GetFaceBuffer().getGlyph();
        const CoreMath::Vector2f at = face.GetTransform().getZavPositionTLXY();
        // Glyph positions are relative to the box, so the place of the box in the frame is added.
        // A glyph at x 10.6 starts at pixel column 18.
        const int left = static_cast<int>(at.x() + kFlowX);
        const int top = static_cast<int>(at.y() + kFlowY);
        int brightest = 0;
        // Cut to the frame so that a glyph reaching over the edge does not read outside the
        // picture.
        for (int y = std::max(top, 0); y < std::min(top + glyph.textureRect.h, kFlowH); ++y)
            for (int x = std::max(left, 0); x < std::min(left + glyph.textureRect.w, kFlowW); ++x)
                brightest = std::max<int>(brightest, image.pixel(x, kFlowH - 1 - y)[0]);
        return brightest;
    }

    // While building: ZAVREN_TEST_PNG_DIR keeps the frame as <dir>/<name>.png (rows bottom first).
    void FlowWritePng(const std::string& name) { FlowWritePngOf(Picture(), name); }
    static void FlowWritePngOf(const Image::Image2D& picture, const std::string& name)
    {
        // Without the variable nothing is written, so normal runs leave no files behind.
        const char* dir = std::getenv("ZAVREN_TEST_PNG_DIR");
        if (!dir)
            return;
        const auto png = Image::encodePng(picture);
        // The folder must exist already: the stream does not create it, and a file that cannot be
        // opened is skipped silently.
        if (png)
            std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }

    // Looks at the first line of text only. An index past its end throws instead of reading a
    // wrong glyph.
    NFace& Face(size_t index) { return *box->GetState().getNLines().at(0).at(index); }
    ParserState MainState() const { return host->Main()->getParserState(); }

    std::optional<Testing::ScriptHost> host;
    std::shared_ptr<RenderBuffer> target;
    std::shared_ptr<FlowCountingBox> box;
};

// The fifth letter's turn comes at 4 x 30 = 120 ms. Frame 12 reaches exactly 120 ms and does not
// end the flow; frame 13, at 130 ms, does.
TEST_F(FlowTextboxTest, FiveLettersAtSpeed30EndInTheFirstFrameAfter120Ms)
{
    // At alpha 0 nothing is drawn: the flow still ends when the last letter's time is up.
    for (const float alpha : {255.0f, 0.0f}) {
        SCOPED_TRACE(alpha);
        Box(30, 0).GetState().GetComponent<CColour>().SetAlpha(alpha);
        ASSERT_TRUE(box->PushText(L"Hello", true, true, false));
        // The wait is given while the script counts as reading, so the change to
        // WAIT_TEXTDISPLAYFIN comes from the command.
        host->Main()->setParserState(ParserState::PARSE_CONT);
        EXPECT_EQ(host->Run(L"wait textDisplayFin"), CommandResult::success);
        ASSERT_EQ(MainState(), ParserState::WAIT_TEXTDISPLAYFIN);
        // Holds the first frame in which the script was released. It stays 0 if that does not
        // happen within 20 frames, so the test ends either way.
        int released = 0;
        for (int frame = 1; frame <= 20 && !released; ++frame) {
            Frame(10.0);
            // After 10 ms the first letter is fully there, and the second is not due until 30 ms.
            // At alpha 0 both would read 0, so the check is left out.
            if (frame == 1 && alpha > 0.0f) {
                EXPECT_EQ(Brightest(Face(0)), 255);
                EXPECT_EQ(Brightest(Face(1)), 0);
            }
            if (MainState() == ParserState::WAIT_TIME)
                released = frame;
        }
        EXPECT_EQ(released, 13);
        EXPECT_FALSE(box->getTextCurrentlyFlowing());
        EXPECT_EQ(box->getDisplayedText(), L"Hello");
        Root().GetComponent<CNode>().GetChildrenMod().clear();
    }
}

// At speed 10 the third letter starts at 20 ms and fades in over 2 x 10 ms. The frames at 10 and
// 20 ms show nothing, 30 ms gives half, about 127, and from 40 ms it is full.
TEST_F(FlowTextboxTest, WithStrength2EachLetterFadesInOverTwoSteps)
{
    Box(10, 2);
    ASSERT_TRUE(box->PushText(L"Hello", true, true, false));
    const int expected[] = {0, 0, 127, 255, 255};
    for (const int want : expected) {
        Frame(10.0);
        // Two levels of tolerance leave room for rounding in the blend.
        EXPECT_NEAR(Brightest(Face(2)), want, 2);
    }
}

// Covers what ends a flow in the first frame and what holds it back. A box without a font, or one
// not drawn, keeps its flow unfinished and the script waiting.
TEST_F(FlowTextboxTest, InstantDisplayAndBoxesThatDoNothing)
{
    struct Row {
        const char* what;
        int32_t speed;
        bool skip;
        bool playMode;
        bool font;
        bool drawEnabled;
        // Whether the text is still flowing after one frame of 10 ms.
        bool flowsOn;
    };
    const Row rows[] = {
        {"speed 0", 0, false, true, true, true, false},
        {"read skip", 30, true, true, true, true, false},
        {"no font", 30, false, true, false, true, true},
        {"not drawn", 30, false, true, true, false, true},
        {"editor host", 30, false, false, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Editor hosts read the records differently: the mode holds from the start.
        host->Core().gameplaymode = row.playMode;
        Box(row.speed);
        ASSERT_TRUE(box->PushText(L"Hello", true, true, false));
        if (row.playMode) {
            host->Main()->setParserState(ParserState::PARSE_CONT);
            EXPECT_EQ(host->Run(L"wait textDisplayFin"), CommandResult::success);
        }
        // Set after the push, so read skip has to end a flow that has already begun. The font
        // below is likewise taken away only once the text is in.
        host->Sys().sysTextReadMethod = row.skip ? TextReadMethod::read_skip : TextReadMethod::normal;
        if (!row.font)
            box->GetState().getCurFaceInfo().setFont(nullptr);
        box->SetDrawEnabled(row.drawEnabled);
        Frame(10.0);
        EXPECT_EQ(box->getTextCurrentlyFlowing(), row.flowsOn);
        EXPECT_EQ(box->getDisplayedText(), row.flowsOn ? L"" : L"Hello");
        // Outside play mode a script never waits.
        if (row.playMode) {
            // WAIT_TIME, and not PARSE_CONT, shows that the script did wait and was then released
            // by the frame. This holds at speed 0 too: the flow needs one frame to end.
            EXPECT_EQ(MainState(), row.flowsOn ? ParserState::WAIT_TEXTDISPLAYFIN : ParserState::WAIT_TIME);
        }
        if (row.font && row.drawEnabled) {
            // The last letter is the one a normal flow would show last, so full brightness here
            // means the whole text is drawn.
            EXPECT_EQ(Brightest(Face(4)), 255);
        }
        // These settings are shared, so they are put back before the next row.
        host->Sys().sysTextReadMethod = TextReadMethod::normal;
        host->Core().gameplaymode = true;
        Root().GetComponent<CNode>().GetChildrenMod().clear();
    }
}

// The first continueRead finishes the text and leaves the script stopped. It takes a second one to
// let the script read on, so a reader cannot skip past text not fully shown yet.
TEST_F(FlowTextboxTest, ContinueReadCompletesAFlowingTextBeforeReadingOn)
{
    Box();
    ASSERT_TRUE(box->PushText(L"Hello", true, true, false));
    Frame(10.0);
    host->Main()->setParserState(ParserState::PARSE_FIN);
    EXPECT_EQ(host->Run(L"continueRead"), CommandResult::success);
    EXPECT_FALSE(box->getTextCurrentlyFlowing());
    EXPECT_EQ(box->getDisplayedText(), L"Hello");
    EXPECT_EQ(MainState(), ParserState::PARSE_FIN);
    EXPECT_EQ(host->Run(L"continueRead"), CommandResult::success);
    EXPECT_EQ(MainState(), ParserState::PARSE_CONT);

    // A text shown whole is not waited for.
    EXPECT_EQ(host->Run(L"wait textDisplayFin"), CommandResult::success);
    // The state is unchanged: with no flow running, the wait has nothing to wait for and the
    // script goes on.
    EXPECT_EQ(MainState(), ParserState::PARSE_CONT);
}

TEST_F(FlowTextboxTest, PushingOntoShownAndFlowingText)
{
    // A strength of 8 at speed 10 makes each letter fade for 80 ms, so a short text is still
    // flowing after all its letters have started.
    FlowCountingBox& counted = Box(10, 8);
    const int before = counted.pushes;
    EXPECT_TRUE(box->PushText(L"", false, true, false));
    // An empty text is accepted, but it must not push a state for nothing.
    EXPECT_EQ(counted.pushes, before);

    // Onto a text shown whole the flow starts at its end.
    ASSERT_TRUE(box->PushText(L"ab", true, false, false));
    ASSERT_TRUE(box->PushText(L"cd", false, true, false));
    Frame(10.0);
    // "ab" stays shown and the new part starts at its own time 0. After 10 ms "c" is there, while
    // "d" is due at 10 ms and shows in the next frame.
    EXPECT_EQ(box->getDisplayedText(), L"abc");

    // While "ab" flows, at 50 ms with five letters' time gone: "ef" goes on from the end of "ab".
    ASSERT_TRUE(box->PushText(L"ab", true, true, false));
    Frame(50.0);
    // The "b" starts at 10 ms and fades until 90 ms, so at 50 ms the flow is still on.
    ASSERT_TRUE(box->getTextCurrentlyFlowing());
    ASSERT_TRUE(box->PushText(L"ef", false, true, false));
    Frame(10.0);
    // By then the flow clock has run for five letters, but the text had only two. Going on from
    // the clock would show "abef" at once; going on from the end of "ab" shows "abe".
    EXPECT_EQ(box->getDisplayedText(), L"abe");
    // Flowing on from a letter reached inside the earlier text.
    ASSERT_TRUE(box->PushText(L"abcd", true, true, false));
    Frame(20.0);
    ASSERT_TRUE(box->PushText(L"ef", false, true, false));
    Frame(10.0);
    // Here the first 20 ms fall inside "abcd", so the flow keeps its place. At 30 ms "c" is shown
    // and "d" is just due; the added "ef" does not make it jump ahead.
    EXPECT_EQ(box->getDisplayedText(), L"abc");

    // A push without flow shows at once and releases the waiting script.
    EXPECT_EQ(host->Run(L"wait textDisplayFin"), CommandResult::success);
    ASSERT_EQ(MainState(), ParserState::WAIT_TEXTDISPLAYFIN);
    ASSERT_TRUE(box->PushText(L"g", false, false, false));
    EXPECT_EQ(MainState(), ParserState::WAIT_TIME);
    // The push without flow completes the text still flowing before it as well, not just its own
    // letter.
    EXPECT_EQ(box->getDisplayedText(), L"abcdefg");
}

// A new page would wipe out text the reader had no chance to read, so the player refuses it until
// the script has waited.
TEST_F(FlowTextboxTest, InThePlayerANewPageNothingWaitedForIsRefused)
{
    Box();
    host->Core().app_type = 1;
    // The first page goes in without a wait, since there is no text before it.
    ASSERT_TRUE(box->PushText(L"old", true, true, false));
    host->ClearLog();
    EXPECT_FALSE(box->PushText(L"new", true, true, false));
    EXPECT_EQ(box->GetState().getString(), L"old");
    EXPECT_EQ(host->LogCount("newline: 'new' being pushed, despite existing text: 'old' not having been waited on."),
              1)
        << host->Log();
    host->Main()->setParserState(ParserState::PARSE_CONT);
    // A wait for time is enough to count the old page as waited on; it need not be a wait for the
    // text.
    EXPECT_EQ(host->Run(L"wait 10"), CommandResult::success);
    EXPECT_TRUE(box->PushText(L"new", true, true, false));
    EXPECT_EQ(box->GetState().getString(), L"new");
    host->Core().app_type = 3;
}

// First checks that the icon moves along with the last glyph, then counts its pixels under
// different script, box and tween states.
TEST_F(FlowTextboxTest, WaitIconFollowsTheLastGlyphAndShowsOnlyWhenTheScriptStops)
{
    // A width of 200 leaves room beside two letters, so a change of alignment really moves them.
    Box(0, 0, 200);
    sTextbox& state = box->GetState();
    ASSERT_TRUE(state.SetWaitIcon(0, 0, L"waiticon.png", 0.0f, 0.0f));
    ASSERT_TRUE(box->PushText(L"ab", true, false, false));
    const auto iconX = [&state] {
        return state.waitIcons.front().icon->GetState().GetComponent<CTransform>().getZavPositionTLXY().x();
    };
    const float glyphLeft = Face(1).GetTransform().getZavPositionTLXY().x();
    const float iconLeft = iconX();
    box->SetTextAlignment(1);
    // Icon and last glyph must move by the same distance. The check after it makes sure they moved
    // at all, as two distances of 0 would also be equal.
    EXPECT_FLOAT_EQ(iconX() - iconLeft, Face(1).GetTransform().getZavPositionTLXY().x() - glyphLeft);
    EXPECT_NE(iconX(), iconLeft);
    box->SetTextAlignment(0);

    const auto redPixels = [this] {
        const Image::Image2D image = Picture();
        int count = 0;
        for (int y = 0; y < kFlowH; ++y)
            for (int x = 0; x < kFlowW; ++x) {
                const std::uint8_t* p = image.pixel(x, y);
                // High red with low green picks out the icon: the white letters have high green,
                // and the black background has no red.
                count += p[0] > 200 && p[1] < 50 ? 1 : 0;
            }
        return count;
    };
    struct Row {
        const char* what;
        ParserState parser;
        const wchar_t* inUse;
        TextReadMethod method;
        bool tweened;
        bool shown;
    };
    // The first row is the one in which the icon shows. Each of the others changes one condition,
    // so each condition is seen to hide the icon by itself.
    const Row rows[] = {
        {"stopped, in use", ParserState::PARSE_FIN, L"tb", TextReadMethod::normal, false, true},
        {"script reading", ParserState::PARSE_CONT, L"tb", TextReadMethod::normal, false, false},
        {"another box in use", ParserState::PARSE_FIN, L"other", TextReadMethod::normal, false, false},
        {"auto mode", ParserState::PARSE_FIN, L"tb", TextReadMethod::read_continue, false, false},
        {"the box tweened", ParserState::PARSE_FIN, L"tb", TextReadMethod::normal, true, false},
    };
    CTweenCtrl& tweens = state.GetComponent<CTweenCtrl>();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host->Main()->setParserState(row.parser);
        host->Sys().curUseTextboxName.setCurVal(row.inUse);
        host->Sys().sysTextReadMethod = row.method;
        // A slow move, not stepped here: the box stays where it stands.
        TweenInfo slow(box.get(), TweenType::MoveX, TweenMethod::Linear,
                       {TweenInfo::DurationType::total_time_ms, 100000.0, false}, {kFlowX}, {kFlowX + 1.0f}, false);
        if (row.tweened) {
            ASSERT_TRUE(tweens.PushTween(slow));
        }
        // Makes sure the row has the state it describes, since an icon hidden for another reason
        // would also pass.
        ASSERT_EQ(tweens.IsTweening(), row.tweened);
        Frame(10.0);
        FlowWritePng(std::string("icon_") + std::to_string(static_cast<int>(&row - rows)));
        // All 64 pixels are expected, so the icon must lie fully inside the frame and nothing may
        // cover it.
        EXPECT_EQ(redPixels(), row.shown ? 64 : 0);
        // The icon hangs under the box only while it is drawn.
        EXPECT_TRUE(state.GetComponent<CNode>().GetChildren().empty());
        // Ended here so that a tween does not carry over and hide the icon in a later row.
        tweens.ClearTweens();
    }
    host->Sys().sysTextReadMethod = TextReadMethod::normal;
}

// Two letters at speed 10 finish in the second frame, at 20 ms. Without the auto speed the next
// frame starts the text again; with it 25 ms must pass first, which frames of 10 ms reach in the
// third.
TEST_F(FlowTextboxTest, RepeatingTextRestartsAfterItFinished)
{
    host->Sys().user_vars.getCurValMod().el.insert_or_assign(L"vn_sysAutoWait", VNVar(25.0f, VNVarRange::SYSTEM));
    for (const bool followAuto : {false, true}) {
        SCOPED_TRACE(followAuto);
        Box(10, 0).GetState().formatSettings.repeat_display = true;
        box->GetState().formatSettings.text_speed_follow_auto = followAuto;
        ASSERT_TRUE(box->PushText(L"ab", true, true, false));
        Frame(10.0);
        Frame(10.0);
        ASSERT_FALSE(box->getTextCurrentlyFlowing());
        // Following the auto speed it waits vn_sysAutoWait (25 ms) first.
        const int restartFrame = followAuto ? 3 : 1;
        for (int frame = 1; frame <= restartFrame; ++frame) {
            Frame(10.0);
            // Checked in each frame and not just the last, so a restart that comes too early fails
            // as well.
            EXPECT_EQ(box->getTextCurrentlyFlowing(), frame == restartFrame) << frame;
        }
        Root().GetComponent<CNode>().GetChildrenMod().clear();
    }
}

// The name would otherwise point script commands at a box that is gone.
TEST_F(FlowTextboxTest, DestroyingTheBoxInUseEmptiesTheName)
{
    Box();
    host->ClearLog();
    EXPECT_TRUE(box->Destroy());
    EXPECT_EQ(host->Sys().curUseTextboxName.getCurVal(), L"");
    EXPECT_EQ(host->LogCount("textbox: 'tb' being disabled. removing from curUseTextboxName"), 1) << host->Log();
}

// The box "textWaitIcon" cannot take its own icon, named so, as a child.
TEST_F(FlowTextboxTest, AFailedAttachInUpdateStillLetsPushesDropTheTexture)
{
    // Not put into the scene; the test calls its Update and Draw directly. The name is what makes
    // the attach of the icon fail.
    box = std::make_shared<FlowCountingBox>(NType::textbox, L"textWaitIcon");
    sTextbox& state = box->GetState();
    ASSERT_TRUE(state.loadFontFromFile(L"DejaVuSans.ttf"));
    state.getCurFaceInfo().setCharacterSize(32);
    state.formatSettings.text_draw_method = 0;
    ASSERT_TRUE(state.SetWaitIcon(0, 0, L"waiticon.png", 0.0f, 0.0f));
    ASSERT_TRUE(box->PushText(L"ab", true, false, false));
    Frame(10.0);
    ASSERT_TRUE(box->GetWholeTextTexture());
    {
        // The capture lives for this block only, so exactly the one failed check of Update is
        // counted.
        Testing::CheckCapture checks;
        box->Update(0.0);
        EXPECT_EQ(checks.Checks(), 1);
    }
    Frame(10.0);
    ASSERT_TRUE(box->GetWholeTextTexture());
    // A state push has to drop the picture so that the next frame draws it anew. If the failed
    // attach left the box ignoring pushes, the old picture would stay.
    box->GetState(NStateGetMethod::PUSH);
    EXPECT_FALSE(box->GetWholeTextTexture());
}

// Checks the place of a reading over its word first, then its timing, and last the cases of speed
// 0 and of no reading.
TEST_F(FlowTextboxTest, RubyBoxesFlowOverTheirWords)
{
    Box(30, 0);
    ASSERT_TRUE(box->PushText(L"this <ruby yeah>is</> the", true, true, false));
    sTextbox& state = box->GetState();
    ASSERT_EQ(state.ruby.size(), 1u);
    // Records are keyed by the index of the word's first letter in the shown text without tags. In
    // "this is the" the word "is" starts at 5.
    const RubyInfo& record = state.ruby.at(5);
    ASSERT_TRUE(record.ruby_textbox);
    NTextbox& ruby = *record.ruby_textbox;
    EXPECT_EQ(ruby.getName(), L"rubyTextbox");
    EXPECT_EQ(ruby.getNType(), NType::text);
    // Half of the box's 32 px.
    EXPECT_EQ(ruby.GetState().getCurFaceInfo().getCharacterSize(), 16);
    EXPECT_EQ(ruby.GetState().getString(), L"yeah");
    // Centred over "is": the reading's middle within a pixel of the word's.
    const float wordLeft = Face(5).GetTransform().getZavPositionTLXY().x();
    // The word's right edge is the left of its last letter, index 6, plus the width of that glyph.
    const float wordRight =
        Face(6).GetTransform().getZavPositionTLXY().x() + static_cast<float>(Face(6).GetFaceBuffer().getGlyph().textureRect.w);
    const float readingLeft = ruby.GetState().GetComponent<CTransform>().getZavPositionTLXY().x();
    const float readingMiddle = readingLeft + ruby.GetState().getTextTightBounds().width() * 0.5f;
    EXPECT_NEAR(readingMiddle, (wordLeft + wordRight) * 0.5f, 1.5f);
    // The lower edge of the reading must not reach below the top of the "i".
    EXPECT_LE(ruby.GetState().GetComponent<CTransform>().getZavPositionTLXY().y() +
                  ruby.GetState().getTextTightBounds().height(),
              Face(5).GetTransform().getZavPositionTLXY().y());

    // Two letters under four: half the base speed value, so both end together. The reading
    // starts once the five letters before "is" are shown (150 ms).
    for (int frame = 0; frame < 5; ++frame)
        Frame(30.0);
    // Speed 30 times 2 letters of the word, divided by 4 of the reading, is 15. Both then take 60
    // ms.
    EXPECT_EQ(ruby.GetState().formatSettings.textSpeed, 15);
    EXPECT_TRUE(ruby.getTextCurrentlyFlowing());
    // The reading has run for 30 ms: "y" at 0 and "e" at 15 are shown, and "a" is just due. The
    // next frame brings it to 60 ms, past the last letter at 45.
    EXPECT_EQ(ruby.getDisplayedText(), L"ye");
    Frame(30.0);
    EXPECT_EQ(ruby.getDisplayedText(), L"yeah");
    box->Update(0.0);
    // The reading's box is not left hanging under the main box between frames.
    EXPECT_TRUE(state.GetComponent<CNode>().GetChildren().empty());

    // Shown at once, the reading shows whole in the first frame.
    Box(0, 0);
    ASSERT_TRUE(box->PushText(L"this <ruby yeah>is</> the", true, true, false));
    Frame(10.0);
    EXPECT_EQ(box->GetState().ruby.at(5).ruby_textbox->getDisplayedText(), L"yeah");
    EXPECT_TRUE(box->GetState().GetComponent<CNode>().GetChildren().empty());

    // A reading-less rubyAt flows at speed 0, without dividing by its length.
    Box(30, 0);
    ASSERT_TRUE(box->PushText(L"ab<rubyAt 3>x</>", true, true, false));
    // Four frames of 30 ms are enough for all three letters, so the reading's turn at index 2 has
    // come.
    for (int frame = 0; frame < 4; ++frame)
        Frame(30.0);
    ASSERT_TRUE(box->GetState().ruby.at(2).ruby_textbox);
    EXPECT_EQ(box->GetState().ruby.at(2).ruby_textbox->GetState().formatSettings.textSpeed, 0);
}

// With room for three letters, "abcd" breaks between "c" and "d", in the middle of the word with
// the reading. There is no single stretch to centre over, so the reading goes to the left edge of
// the box.
TEST_F(FlowTextboxTest, ARubyOverAWordSplitOverTwoLinesStandsAtXZero)
{
    // Wide enough for "abc" only.
    auto probe = std::make_shared<NTextbox>(NType::textbox, L"probe");
    ASSERT_TRUE(probe->GetState().loadFontFromFile(L"DejaVuSans.ttf"));
    probe->GetState().getCurFaceInfo().setCharacterSize(32);
    ASSERT_TRUE(probe->PushText(L"abc", true, false, false));
    // Measured from a box with the same font and size instead of written as a number. Rounded up,
    // since cutting the fraction off could push "c" to the next line.
    const auto width =
        static_cast<int32_t>(std::ceil(probe->GetState().getNLines().at(0).back()->GetFaceBuffer().getBasePos().x()));

    Box(0, 0, width);
    ASSERT_TRUE(box->PushText(L"ab<ruby yeah>cd</>", true, false, false));
    ASSERT_EQ(box->GetState().getNLines().size(), 2u);
    const RubyInfo& record = box->GetState().ruby.at(2);
    ASSERT_TRUE(record.ruby_textbox);
    EXPECT_EQ(record.ruby_textbox->GetState().GetComponent<CTransform>().getZavPositionTLXY().x(), 0.0f);
}

// A failed fetch answers false and must leave the shown text alone, rather than emptying the box.
TEST_F(FlowTextboxTest, TableTextThatCannotBeFetchedKeepsTheText)
{
    // The engine game ends it.
    if (!CCSVMgr::Exists())
        CCSVMgr::Create();
    Box();
    // With no table entries set there is nothing to fetch, and that counts as success.
    EXPECT_TRUE(box->ReloadTableText());
    ASSERT_TRUE(box->PushText(L"kept", true, false, false));
    box->GetState().formatSettings.table_text_infos = {TableTextInfo{L"Tables/lines.csv", 1}};
    host->ClearLog();
    EXPECT_FALSE(box->ReloadTableText());
    EXPECT_EQ(box->GetState().getString(), L"kept");
    // The message has the path in lower case with a leading slash, not as it was set.
    EXPECT_EQ(host->LogCount("could not get stream for: /tables/lines.csv"), 1) << host->Log();
}

// "eng" is the second column and SetColumn answers 2. Rows count from 0 below the heading, so row
// 1 is "ni,two" and the text becomes "two".
TEST_F(FlowTextboxTest, TableTextReadsTheRowInTheSelectedColumn)
{
    if (!CCSVMgr::Exists())
        CCSVMgr::Create();
    host->WriteFile("Data/Scripts/tt.csv", "jap,eng\nichi,one\nni,two\nsan,three\n");
    ASSERT_EQ(CCSVMgr::GetInstance().SetColumn(L"eng"), 2);
    Box();
    ASSERT_TRUE(box->PushText(L"kept", true, false, false));
    box->GetState().formatSettings.table_text_infos = {TableTextInfo{L"Scripts/tt.csv", 1}};
    EXPECT_TRUE(box->ReloadTableText());
    EXPECT_EQ(box->GetState().getString(), L"two");
}

// "Hello" in white on the black screen, drawn by the draw pass, read from its screenshot.
TEST_F(FlowTextboxTest, HelloThroughTheDrawPassStaysInsideItsBoxInBothMethods)
{
    // Keeps the picture of each method for the comparison after the loop.
    std::vector<std::shared_ptr<Texture>> shots;
    for (const int32_t method : {0, 1}) {
        SCOPED_TRACE(method);
        Box(0, 0).GetState().formatSettings.text_draw_method = method;
        ASSERT_TRUE(box->PushText(L"Hello", true, false, false));
        const std::shared_ptr<Texture> shot = PassFrame(10.0);
        ASSERT_TRUE(shot && shot->GetImageData());
        shots.push_back(shot);
        const Image::Image2D& image = *shot->GetImageData();
        FlowWritePngOf(image, "hello_" + std::to_string(method));

        const CoreMath::Rect<float> bounds = box->GetState().getTextTightBounds();
        // The text bounds are moved to the frame, rounded outwards and widened by one pixel, which
        // leaves room for smoothed edges.
        const int left = static_cast<int>(std::floor(kFlowX + bounds.x)) - 1;
        const int top = static_cast<int>(std::floor(kFlowY + bounds.y)) - 1;
        const int right = static_cast<int>(std::ceil(kFlowX + bounds.x + bounds.w)) + 1;
        const int bottom = static_cast<int>(std::ceil(kFlowY + bounds.y + bounds.h)) + 1;
        int white = 0;
        int outside = 0;
        for (int y = 0; y < kFlowH; ++y)
            for (int x = 0; x < kFlowW; ++x) {
                const std::uint8_t* p = image.pixel(x, kFlowH - 1 - y);
                const bool inside = x >= left && x < right && y >= top && y < bottom;
                if (inside && p[0] > 240 && p[1] > 240 && p[2] > 240)
                    ++white;
                // A single pixel that is not black outside the bounds counts, so stray drawing
                // anywhere in the frame is noticed.
                if (!inside && (p[0] || p[1] || p[2]))
                    ++outside;
            }
        EXPECT_GT(white, 100);
        EXPECT_EQ(outside, 0);
        Root().GetComponent<CNode>().GetChildrenMod().clear();
    }
    ASSERT_EQ(shots.size(), 2u);
    // The largest difference in any colour channel. Both methods should look the same, but the
    // detour through a picture may round a few levels apart.
    int worst = 0;
    for (int y = 0; y < kFlowH; ++y)
        for (int x = 0; x < kFlowW; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(shots[0]->GetImageData()->pixel(x, y)[c] -
                                                 shots[1]->GetImageData()->pixel(x, y)[c]));
    EXPECT_LE(worst, 3);
}

// At 60 ms the letters due at 0 and 30 ms are shown, and those due at 90 and 120 ms are not. The
// middle letter is due at exactly 60 ms, so it is left unchecked.
TEST_F(FlowTextboxTest, AtHalfTheFlowTimeTheFirstLettersShowAndNotTheLast)
{
    // Five letters at 30 ms flow for 120 ms.
    for (const int32_t method : {0, 1}) {
        SCOPED_TRACE(method);
        Box(30, 0).GetState().formatSettings.text_draw_method = method;
        ASSERT_TRUE(box->PushText(L"Hello", true, true, false));
        // A frame of 0 ms starts the flow, so the next 60 ms are counted from a known point.
        PassFrame(0.0);
        const std::shared_ptr<Texture> shot = PassFrame(60.0);
        ASSERT_TRUE(shot && shot->GetImageData());
        const Image::Image2D& image = *shot->GetImageData();
        FlowWritePngOf(image, "half_" + std::to_string(method));
        EXPECT_EQ(Brightest(Face(0), image), 255);
        EXPECT_EQ(Brightest(Face(1), image), 255);
        EXPECT_EQ(Brightest(Face(3), image), 0);
        EXPECT_EQ(Brightest(Face(4), image), 0);
        Root().GetComponent<CNode>().GetChildrenMod().clear();
    }
}

// The whole-text picture stays on the GPU: no frame of a flow reads pixels back, a frame draws
// only the letters that changed and those next to them, the text at rest draws none, and every
// frame shows what drawing all its letters at once on a cleared picture shows.
TEST_F(FlowTextboxTest, AFlowingPictureDrawsOnlyWhatChangedAndMatchesTheWholeTextDrawnAtOnce)
{
    struct Row {
        const char* what;
        // Strength 0 makes letters appear whole. Above that, letters go on changing over several
        // frames and must be drawn again while they fade.
        int32_t strength;
        bool shadow;
    };
    const Row rows[] = {
        {"letters appear whole", 0, false},
        {"letters fade in", 4, false},
        {"shadows appear under every fill", 0, true},
        {"shadows fade in", 3, true},
    };
    // Kerned pairs and a shadow reaching the neighbours, over three lines.
    const std::wstring text = L"Wave AVA ffi, Tokyo; Lyra's wavy ATV jolts quickly.";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Sets up the same box, text and zero-length first frame for the flowing run and for each
        // single frame compared with it.
        const auto start = [&] {
            FlowCountingBox& made = PictureBox(10, row.strength, 110, 10);
            if (row.shadow)
                made.GetState().SetTextShadow(1, 2.0f, 1, 1, FaceColour::Solid(CoreMath::Colour(255, 0, 0, 255)));
            EXPECT_TRUE(made.PushText(text, true, true, false));
            CountedPassFrame(0.0);
        };
        start();
        ASSERT_EQ(box->GetState().getNLines().size(), 3u);
        std::vector<Image::Image2D> frames;
        uint64_t reads = 0;
        int most = 0;
        // The limit ends the loop if the flow does not finish. About 51 letters at 10 ms take a
        // little over 70 frames of 7 ms; as 7 does not divide 10, the frames fall at different
        // points of a letter's step.
        while (box->getTextCurrentlyFlowing() && frames.size() < 200) {
            CountedFrame frame = CountedPassFrame(7.0);
            reads += frame.reads;
            most = std::max(most, frame.glyphs);
            frames.push_back(std::move(frame.picture));
        }
        ASSERT_FALSE(box->getTextCurrentlyFlowing());
        EXPECT_EQ(reads, 0u);
        // Drawing every letter again would take up to the text's length per pass.
        const int passes = row.shadow ? 2 : 1;
        // No frame may draw more than a third of the text per pass: with 51 characters that is 17
        // glyphs, or 34 with a shadow.
        EXPECT_LE(most * 3, passes * static_cast<int>(text.size())) << most;
        // Once the flow is over, the finished picture is reused without drawing a letter.
        EXPECT_EQ(CountedPassFrame(7.0).glyphs, 0);
        FlowWritePngOf(frames[frames.size() / 2], std::string("picture_flow_") + (row.shadow ? "shadow_" : "") +
                                                      std::to_string(row.strength));
        Root().GetComponent<CNode>().GetChildrenMod().clear();

        for (size_t i = 0; i < frames.size(); ++i) {
            start();
            // A pushed record makes the picture start from a cleared target.
            box->GetState(NStateGetMethod::PUSH);
            // Reaches the time of frame i in one step: frame 2 is the third, so 7 x 3 = 21 ms. The
            // picture is built in one go here, while the flowing run built it up over several
            // frames.
            const CountedFrame once = CountedPassFrame(7.0 * static_cast<double>(i + 1));
            // Not one pixel may differ, since a small error left by one frame would stay in the
            // picture for all later ones.
            EXPECT_EQ(DifferingPixels(frames[i], once.picture), 0) << "frame " << i;
            Root().GetComponent<CNode>().GetChildrenMod().clear();
        }
    }
}

// The picture target is made for the longer text and used again for the shorter one. Any rest of
// the first text left in it would show up against the fresh box.
TEST_F(FlowTextboxTest, AShorterNextTextKeepsThePictureTargetAndDrawsAsAFreshBox)
{
    PictureBox(0, 0, 0, 16);
    ASSERT_TRUE(box->PushText(L"Wave AVA ffi Tokyo", true, false, false));
    const CountedFrame first = CountedPassFrame(10.0);
    // Used for comparison only; the pointer is not followed after the second text.
    Gfx::Texture2D* const target = box->GetWholeTextTexture();
    ASSERT_TRUE(target);
    ASSERT_TRUE(box->PushText(L"Hi AV", true, false, false));
    const CountedFrame next = CountedPassFrame(10.0);
    EXPECT_EQ(box->GetWholeTextTexture(), target);
    EXPECT_EQ(first.reads + next.reads, 0u);
    FlowWritePngOf(next.picture, "picture_shorter_text");
    // Takes the first box out of the scene, so the next frame shows the fresh box alone.
    Root().GetComponent<CNode>().GetChildrenMod().clear();

    PictureBox(0, 0, 0, 16);
    ASSERT_TRUE(box->PushText(L"Hi AV", true, false, false));
    const CountedFrame fresh = CountedPassFrame(10.0);
    // The kept target is read over a part of it: smoothing may round an edge a few levels apart.
    int worst = 0;
    for (int y = 0; y < kFlowH; ++y)
        for (int x = 0; x < kFlowW; ++x)
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(next.picture.pixel(x, y)[c] - fresh.picture.pixel(x, y)[c]));
    EXPECT_LE(worst, 3);
}

}  // namespace
}  // namespace zav
