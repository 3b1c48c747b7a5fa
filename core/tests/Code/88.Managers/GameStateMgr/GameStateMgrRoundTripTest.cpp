// A save and a load on a drawn game (GL fixture, 320 × 180): the whole state and the frame come back
// as they were, and the slot's thumbnail leaves out what noSaveSSRange names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <regex>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/00.Core/Entities.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Node.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Platform/Image/Codec.h"
#include "Platform/Image/Image2D.h"
#include "Platform/Image/PixelStorage.h"
#include "Support/FontGame.h"
#include "Support/GameSnapshot.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Testing::GameSnapshot;

// An 8 × 8 PNG of one colour.
std::string SolidPng(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    constexpr int kSide = 8;
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < kSide * kSide; ++i)
        pixels.insert(pixels.end(), {r, g, b, 255});
    const Image::Image2D image(Image::packedStorage(Image::PixelFormat::RGBA8, kSide), Image::PixelFormat::RGBA8,
                               {kSide, kSide}, std::move(pixels));
    const std::optional<std::vector<std::uint8_t>> png = Image::encodePng(image.view());
    return png ? std::string(png->begin(), png->end()) : std::string();
}

int CountRedPixels(const Image::Image2D& image)
{
    int red = 0;
    for (int y = 0; y < image.size().y; ++y)
        for (int x = 0; x < image.size().x; ++x) {
            const std::uint8_t* p = image.pixel(x, y);
            if (p[0] > 200 && p[1] < 60 && p[2] < 60)
                ++red;
        }
    return red;
}

// How far a picture is from another of its size: the mean difference over every channel of every
// pixel, and the share of pixels with a channel off by more than the limit.
struct PictureDistance {
    double mean = 0.0;
    double beyond = 0.0;
};

PictureDistance Distance(const Image::Image2D& a, const Image::Image2D& b, int limit)
{
    PictureDistance distance;
    const int pixels = a.size().x * a.size().y;
    for (int y = 0; y < a.size().y; ++y)
        for (int x = 0; x < a.size().x; ++x) {
            const std::uint8_t* p = a.pixel(x, y);
            const std::uint8_t* q = b.pixel(x, y);
            int worst = 0;
            for (int c = 0; c < 4; ++c) {
                const int d = std::abs(int(p[c]) - int(q[c]));
                distance.mean += d;
                worst = std::max(worst, d);
            }
            distance.beyond += worst > limit ? 1.0 : 0.0;
        }
    distance.mean /= 4.0 * pixels;
    distance.beyond /= pixels;
    return distance;
}

class GameStateMgrRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.valid()) << gl.error();
        host.emplace();
        host->WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        host->WriteFile("Data/Images/room.png", SolidPng(30, 60, 200));
        host->WriteFile("Data/Images/hero.png", SolidPng(250, 20, 20));
        host->WriteFile("Data/Scripts/lines.csv", "eng\none\ntwo\nthree\n");
        ASSERT_TRUE(host->Start("datavar dv = 5\n"
                                "var sv = \"script\"\n"
                                "datavar lst = zeListPushBack(zeListPushBack(zeCreateVarList(0), 1), 2)\n"
                                "bg back room.png\n"
                                "cg hero hero.png 40 40 10\n"
                                "textbox msg 10 120 81 300 50 DejaVuSans.ttf 16\n"
                                "useTextbox msg\n"
                                "macro UC_Pos \"x\"\n"
                                "keyDown a \"SystemLog \\\"a\\\"\"\n"
                                "\"Hello\\w\n"
                                "datavar dv = 6\n"));
        if (!CFontMgr::Exists())
            CFontMgr::Create();
        // The player's entities hold a backlog; the headless host's do not.
        CoreHelper::Entities().pBacklog = std::make_shared<NBacklog>();
        renderers.emplace(CoreMath::Vector2i{320, 180});
        ASSERT_TRUE(renderers->valid());
        host->Core().vsync = false;
        ASSERT_TRUE(host->StepUntil([] { return CObjHelper::getObjWithName(L"msg") != nullptr; })) << host->Log();
        // "Hello" in full before anything is saved.
        ASSERT_TRUE(host->StepUntil([this] {
            host->Step(17.0);
            host->engine.Core().Draw(true);
            const auto box = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(L"msg"));
            return box && box->getDisplayedText() == L"Hello";
        })) << host->Log();
        // The last letters fade in over a few more frames.
        for (int frame = 0; frame < 60; ++frame) {
            host->Step(17.0);
            host->engine.Core().Draw(true);
        }
    }

    zav::Test::GlContext gl;
    std::optional<Testing::ScriptHost> host;
    std::optional<Testing::HostRenderers> renderers;
};

TEST_F(GameStateMgrRoundTrip, ALoadBringsBackTheWholeStateAndTheFrame)
{
    CCSVMgr& tables = CCSVMgr::GetInstance();
    tables.SetColumn(L"eng");
    ASSERT_TRUE(tables.loadcsv(NFilepath(L"Scripts/lines.csv"), 0));
    host->Step();
    ASSERT_TRUE(tables.get_next_line(NFilepath(L"Scripts/lines.csv")));
    ASSERT_TRUE(tables.get_next_line(NFilepath(L"Scripts/lines.csv")));
    ASSERT_EQ(host->Run(L"screenSpaceStart sub"), CommandResult::success);
    ASSERT_EQ(host->Run(L"move hero 200 40 1000"), CommandResult::success) << host->Log();
    host->Steps(25, 20.0);
    const GameSnapshot stateA = GameSnapshot::Take(renderers->Frame());
    ASSERT_EQ(host->Run(L"save 1"), CommandResult::success) << host->Log();

    ASSERT_EQ(host->RunAll({L"datavar dv = 9", L"var sv = \"changed\"", L"cg other hero.png 0 0 5"}),
              CommandResult::success);
    host->Steps(60, 20.0);
    host->Main()->readlineno = 1;
    ASSERT_FALSE(GameSnapshot::Same(stateA, GameSnapshot::Take(renderers->Frame())));

    ASSERT_EQ(host->Run(L"load 1"), CommandResult::success) << host->Log();
    // What a game's load event does: drawing and input back on.
    ASSERT_EQ(host->Run(L"allowRender true | inputLock false"), CommandResult::success);
    EXPECT_TRUE(GameSnapshot::Same(stateA, GameSnapshot::Take(renderers->Frame())));
    EXPECT_TRUE(CoreHelper::Entities().pBacklog);
}

TEST_F(GameStateMgrRoundTrip, ThePictureDrawnAtItsSizeIsTheWholeFrameScaledDown)
{
    ASSERT_EQ(host->Run(L"cg far hero.png 200 120 10"), CommandResult::success);
    host->Step();
    for (const glm::ivec2 size : {glm::ivec2(80, 45), glm::ivec2(64, 36), glm::ivec2(160, 90)}) {
        SCOPED_TRACE(::testing::Message() << size.x << " x " << size.y);
        // As the picture was made before: the whole frame drawn without what a save picture leaves
        // out, read back and shrunk on the CPU.
        CoreVariables& core = host->Core();
        core.engineState = EngineState::save_screenshot;
        ASSERT_TRUE(renderers->Render());
        core.engineState = EngineState::normal;
        const std::shared_ptr<Texture> frame = CRenderMgr::GetInstance().GetScreenshot();
        ASSERT_TRUE(frame && frame->resize({size.x, size.y}));
        const std::optional<Image::Image2D>& shrunk = frame->GetImageData();
        ASSERT_TRUE(shrunk);

        const std::optional<Image::Image2D> picture = CGameStateMgr::TakeSaveScreenshot(size.x, size.y);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->size(), size);
        EXPECT_GT(CountRedPixels(*picture), 0);
        // The scaling filters differ at edges only: the room, the two sprites and the text are where
        // they were, in their colours.
        const PictureDistance distance = Distance(*picture, *shrunk, 64);
        EXPECT_LT(distance.mean, 3.0);
        EXPECT_LT(distance.beyond, 0.03);
        EXPECT_EQ(core.engineState, EngineState::normal);
    }
}

// Where the main target holds the frame drawn last, no line has changed the scene since and nothing
// in it is left out of save pictures, the picture is that frame scaled down; the scene drawn again
// at the picture's size gives the same picture. Where something differs, the scene is drawn again.
TEST_F(GameStateMgrRoundTrip, APictureIsTheDrawnFrameScaledDownOnlyWhereNothingDiffers)
{
    const CRenderMgr& render = CRenderMgr::GetInstance();
    const auto frame = [this] {
        host->Step(17.0);
        host->engine.Core().Draw(true);
    };
    for (const glm::ivec2 size : {glm::ivec2(80, 45), glm::ivec2(64, 36), glm::ivec2(160, 90)}) {
        SCOPED_TRACE(::testing::Message() << size.x << " x " << size.y);
        frame();
        const std::optional<Image::Image2D> copied = CGameStateMgr::TakeSaveScreenshot(size.x, size.y);
        ASSERT_TRUE(copied);
        EXPECT_TRUE(render.LastPictureCopied());
        // A line that changes nothing one sees still has the scene drawn again.
        ASSERT_EQ(host->Run(L"alpha hero 255"), CommandResult::success) << host->Log();
        const std::optional<Image::Image2D> drawn = CGameStateMgr::TakeSaveScreenshot(size.x, size.y);
        ASSERT_TRUE(drawn);
        EXPECT_FALSE(render.LastPictureCopied());
        ASSERT_EQ(copied->size(), size);
        ASSERT_EQ(drawn->size(), size);
        EXPECT_GT(CountRedPixels(*copied), 0);
        const PictureDistance distance = Distance(*copied, *drawn, 64);
        EXPECT_LT(distance.mean, 3.0);
        EXPECT_LT(distance.beyond, 0.03);
    }

    const struct {
        const char* name;
        std::vector<const wchar_t*> before_frame, after_frame;
        // The window's frame shows the hero the picture leaves out.
        bool frame_red;
    } rows[] = {
        {"a line hid the hero after the frame", {}, {L"alpha hero 0"}, false},
        {"the hero is left out of save pictures", {L"alpha hero 255", L"noSaveSSRange ^hero$"}, {}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const wchar_t* line : row.before_frame)
            ASSERT_EQ(host->Run(line), CommandResult::success) << host->Log();
        frame();
        for (const wchar_t* line : row.after_frame)
            ASSERT_EQ(host->Run(line), CommandResult::success) << host->Log();
        host->Step(17.0);
        const std::optional<Image::Image2D> picture = CGameStateMgr::TakeSaveScreenshot(80, 45);
        ASSERT_TRUE(picture);
        EXPECT_FALSE(render.LastPictureCopied());
        EXPECT_EQ(CountRedPixels(*picture), 0);
        EXPECT_EQ(CountRedPixels(renderers->Frame()) > 0, row.frame_red);
    }
}

// The auxiliary tree is drawn beside the scene's, outside the screen spaces: an object of it that
// save pictures leave out keeps the picture from being the drawn frame copied, as one of the scene's
// does, and is not in it.
TEST_F(GameStateMgrRoundTrip, AnObjectOfTheAuxiliaryTreeLeftOutOfSavePicturesIsNotInACopiedPicture)
{
    const CRenderMgr& render = CRenderMgr::GetInstance();
    ASSERT_EQ(host->RunAll({L"alpha hero 0", L"cg aux hero.png 200 120 10"}), CommandResult::success) << host->Log();
    host->Step();
    const std::shared_ptr<NObj> aux = CObjHelper::getObjWithName(L"aux");
    ASSERT_TRUE(aux);
    Entities& entities = CoreHelper::Entities();
    auto& children = entities.pRoot->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>().GetChildrenMod();
    children.remove(aux);
    const auto tree = std::make_shared<NRoot>();
    ASSERT_TRUE(tree->GetState(NStateGetMethod::PUSH).GetComponent<CNode>().AddChild(aux));
    entities.pAux = tree;
    struct Cleared {
        Entities& entities;
        ~Cleared() { entities.pAux.reset(); }
    } cleared{entities};

    const struct {
        const char* what;
        const wchar_t* range;
        bool copied;
        bool picture_red;
    } rows[] = {
        {"nothing left out", L"noSaveSSRange ^nothing$", true, true},
        {"the auxiliary tree's object left out", L"noSaveSSRange ^aux$", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(host->Run(row.range), CommandResult::success) << host->Log();
        host->Step(17.0);
        host->engine.Core().Draw(true);
        const std::optional<Image::Image2D> picture = CGameStateMgr::TakeSaveScreenshot(80, 45);
        ASSERT_TRUE(picture);
        EXPECT_EQ(render.LastPictureCopied(), row.copied);
        EXPECT_EQ(CountRedPixels(*picture) > 0, row.picture_red);
        // The window shows it all the while.
        EXPECT_GT(CountRedPixels(renderers->Frame()), 0);
    }
}

// The picture is read back while the game goes on: the slot is being written until a later step
// takes the pixels, or until the next line that reads the slot takes them itself. A save made
// while the last picture is still being read keeps both pictures apart.
TEST_F(GameStateMgrRoundTrip, ASavesPictureIsTakenByALaterStepOrByTheNextLineThatReadsTheSlot)
{
    const SaveWriter& writes = CGameStateMgr::GetInstance().GetSaveWriter();
    const auto picture = [this](const char* file) {
        const std::optional<std::string> png = host->engine.user.Read(std::string("SaveData/") + file);
        return png ? Image::decode(png->data(), png->size()) : std::nullopt;
    };
    ASSERT_EQ(host->Run(L"save 1 64 36"), CommandResult::success) << host->Log();
    EXPECT_TRUE(writes.IsBeingWritten(L"/savedata/saveslot1"));
    ASSERT_EQ(host->Run(L"alpha hero 0"), CommandResult::success) << host->Log();
    host->Step();
    ASSERT_EQ(host->Run(L"save 2 64 36"), CommandResult::success) << host->Log();
    EXPECT_TRUE(host->StepUntil([&] {
        renderers->Render();
        return !writes.IsBeingWritten(L"/savedata/saveslot1") && !writes.IsBeingWritten(L"/savedata/saveslot2");
    })) << host->Log();
    const std::optional<Image::Image2D> first = picture("saveslot1.png");
    const std::optional<Image::Image2D> second = picture("saveslot2.png");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), glm::ivec2(64, 36));
    EXPECT_GT(CountRedPixels(*first), 0);
    EXPECT_EQ(CountRedPixels(*second), 0);
    // Each slot's reader is given the picture of the save the slot holds.
    for (const int slot : {1, 2}) {
        ASSERT_EQ(host->Run(fmt::format(L"var shown = zeSaveImagePath({})", slot)), CommandResult::success);
        EXPECT_EQ(host->VarText(L"shown"), fmt::format("/SaveData/saveslot{}.png", slot)) << host->Log();
    }

    // Saved with the hero hidden and at once loaded: the load is of this save, and so is its picture.
    ASSERT_EQ(host->Run(L"datavar dv = 8"), CommandResult::success);
    ASSERT_EQ(host->Run(L"save 1 64 36"), CommandResult::success) << host->Log();
    ASSERT_EQ(host->Run(L"datavar dv = 9"), CommandResult::success);
    EXPECT_EQ(host->Run(L"load 1"), CommandResult::success) << host->Log();
    EXPECT_EQ(host->VarText(L"dv"), "8");
    EXPECT_FALSE(writes.IsBeingWritten(L"/savedata/saveslot1"));
    const std::optional<Image::Image2D> third = picture("saveslot1.png");
    ASSERT_TRUE(third);
    EXPECT_EQ(CountRedPixels(*third), 0);
    EXPECT_EQ(host->LogCount("(error)"), 0) << host->Log();
}

TEST_F(GameStateMgrRoundTrip, AFailedWriteLeavesThePreviousSlotWholeAndItsNextLoadSaysSoOnce)
{
    const std::string saved = host->VarText(L"dv");
    ASSERT_EQ(host->Run(L"save 1 64 36"), CommandResult::success) << host->Log();
    host->AwaitSaveWrites();
    const std::optional<std::string> before = host->engine.user.Read("SaveData/saveslot1.xml");
    ASSERT_TRUE(before);
    // A folder where the picture goes: the new picture cannot be written, so neither is its document.
    host->engine.user.Remove("SaveData/saveslot1.png");
    host->engine.user.MakeDir("SaveData/saveslot1.png");
    ASSERT_EQ(host->Run(L"datavar dv = 7"), CommandResult::success);
    host->ClearLog();
    EXPECT_EQ(host->Run(L"save 1 64 36"), CommandResult::success) << host->Log();
    EXPECT_EQ(host->Run(L"load 1"), CommandResult::success) << host->Log();
    EXPECT_EQ(host->engine.user.Read("SaveData/saveslot1.xml"), before);
    EXPECT_EQ(host->VarText(L"dv"), saved);
    // One error for the one failure; the load is told what it loads.
    EXPECT_EQ(host->LogCount("(error)"), 1) << host->Log();
    EXPECT_EQ(host->LogCount("save failed: slot '/savedata/saveslot1' could not be written (its picture: Is a "
                             "directory); the slot holds the save before it"),
              1)
        << host->Log();
    EXPECT_EQ(host->LogCount("the last save of slot '/savedata/saveslot1' could not be written; the slot holds the "
                             "save before it"),
              1)
        << host->Log();
    EXPECT_EQ(host->LogCount("SAVE COMPLETE"), 0) << host->Log();
}

TEST_F(GameStateMgrRoundTrip, TheThumbnailLeavesOutWhatNoSaveSSRangeNamesAndTheDocumentKeepsIt)
{
    ASSERT_TRUE(CountRedPixels(renderers->Frame()) > 0);
    ASSERT_EQ(host->Run(L"noSaveSSRange ^hero$"), CommandResult::success);
    ASSERT_EQ(host->Run(L"save 2 64 36"), CommandResult::success) << host->Log();
    host->AwaitSaveWrites();
    const std::optional<std::string> png = host->engine.user.Read("SaveData/saveslot2.png");
    ASSERT_TRUE(png);
    const std::optional<Image::Image2D> thumbnail = Image::decode(png->data(), png->size());
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), glm::ivec2(64, 36));
    EXPECT_EQ(CountRedPixels(*thumbnail), 0);
    EXPECT_NE(host->engine.user.Read("SaveData/saveslot2.xml").value_or("").find("name=\"hero\""), std::string::npos);
    // The window shows the whole scene again.
    EXPECT_EQ(host->Core().engineState, EngineState::normal);
    EXPECT_GT(CountRedPixels(renderers->Frame()), 0);

    // The screenshot command writes the back buffer at its size.
    ASSERT_EQ(host->Run(L"screenshot"), CommandResult::success);
    std::vector<std::string> shots;
    for (const auto& entry : std::filesystem::directory_iterator(host->engine.user.Path() + "/Screenshots"))
        shots.push_back(entry.path().filename().string());
    ASSERT_EQ(shots.size(), 1u);
    // "ss", the local time as yymmdd_HHMMSS, ".png".
    EXPECT_TRUE(std::regex_match(shots[0], std::regex(R"(ss\d{6}_\d{6}\.png)"))) << shots[0];
    const std::optional<std::string> shot = host->engine.user.Read("Screenshots/" + shots[0]);
    ASSERT_TRUE(shot);
    const std::optional<Image::Image2D> picture = Image::decode(shot->data(), shot->size());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), glm::ivec2(320, 180));
}

}  // namespace
}  // namespace zav
