// Tile layers read back from a real frame: tile colours in place, the region and the direct path,
// hidden, faded and tinted layers, a map smaller than the view, animated and unknown tiles, and a
// layer out of view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <thread>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/Sprite/TileChar/NTileChar.h"
#include "Code/80.Obj/Tilemap/NTilelayer.h"
#include "Code/80.Obj/Tilemap/NTilemap.h"
#include "Code/81.Components/Buffers/TilemapBuffer.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/ResourceMgrs/TilemapBufferMgr/TilemapBufferMgr.h"
#include "Support/CheckCapture.h"
#include "Support/GlContext.h"
#include "Support/GlmExpect.h"
#include "Support/RenderScene.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"
#include "Support/TiledMaps.h"

namespace zav {
namespace {

using Testing::ExpectNear;

const glm::ivec4 kTileRed(255, 0, 0, 255);
const glm::ivec4 kTileGreen(0, 255, 0, 255);
const glm::ivec4 kTileBlue(0, 0, 255, 255);
const glm::ivec4 kTileWhite(255, 255, 255, 255);
const glm::ivec4 kTileBlack(0, 0, 0, 255);

// A 64 x 36 frame; the tile set is 32 x 32 of four 16-pixel tiles: red, green, blue, white.
class TilemapDrawTest : public Test::GlTest {
protected:
    void SetUp() override
    {
        zav::Test::GlTest::SetUp();
        scene.emplace();
        CoreHelper::CoreVars().core_thread_id = std::this_thread::get_id();
        game.Write("Data/Maps/tiles.png",
                   Testing::TilesPng(32, 32, 16, 16,
                                     {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}));
        loader.emplace(game.WPath(), write.WPath());
        ASSERT_TRUE(loader->Initialised());
        CTextureMgr::Create();
        CTilemapBufferMgr::Create();
    }
    void TearDown() override
    {
        scene.reset();
        CTilemapBufferMgr::Destroy();
        CTextureMgr::Destroy();
        loader.reset();
        zav::Test::GlTest::TearDown();
    }

    // A 2 x 2 map of the gids at the top-left, under the root.
    std::shared_ptr<NTilemap> AddMap(std::vector<int64_t> gids, bool visible = true, const std::string& tiles = "")
    {
        Testing::TiledMap map;
        map.width = map.height = 2;
        map.tile_width = map.tile_height = 16;
        map.tilesets[0] = {1, "./tiles.png", 16, 16, 32, 32, 2, 4, tiles};
        map.layers.push_back({"ground", std::move(gids), visible});
        return Show(map);
    }
    // The map under the root at the top-left, its layers running.
    std::shared_ptr<NTilemap> Show(const Testing::TiledMap& map)
    {
        // A file of its own: the cache keeps a map's buffer while any object holds it.
        const std::string file = "m" + std::to_string(++_maps) + ".json";
        game.Write("Data/Maps/" + file, map.Json());
        std::shared_ptr<NTilemap> object = NTilemap::Create(L"town", std::wstring(file.begin(), file.end()), 10);
        EXPECT_TRUE(object);
        if (!object)
            return nullptr;
        object->GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetXYR(0.0f, 0.0f, 0.0f);
        scene->host.Ents().pRoot->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>().AddChild(object);
        // Running, as the object manager makes what it adds: layers take their map's colour.
        object->setRunState(NRunState::running);
        for (const auto& layer : object->GetState().GetComponent<CNode>().GetChildren())
            layer->setRunState(NRunState::running);
        return object;
    }
    CRenderMgr& Render() { return scene->host.Render(); }
    // With ZAVREN_WRITE_FRAMES set to a folder, the last frame goes there as a PNG file to look at.
    void WriteFrame(const char* name) const
    {
        const char* folder = std::getenv("ZAVREN_WRITE_FRAMES");
        if (!folder)
            return;
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
            << Testing::PngBytes(64, 36, [&](int x, int y) {
                   const glm::ivec4 p = scene->Pixel(x, y);
                   return Testing::Rgba{static_cast<std::uint8_t>(p.r), static_cast<std::uint8_t>(p.g),
                                        static_cast<std::uint8_t>(p.b), 255};
               });
    }

    Testing::TempGameDir game;
    Testing::TempGameDir write;
    int _maps = 0;
    std::optional<Testing::RenderScene> scene;
    std::optional<Testing::ScopedStreamLoadMgr> loader;
};

TEST_F(TilemapDrawTest, FourTilesShowTheirColoursThroughTheRegionAndTheDirectPath)
{
    ASSERT_TRUE(AddMap({1, 2, 3, 4}));
    const auto expect_quadrants = [&] {
        ExpectNear(scene->Pixel(4, 4), kTileRed);
        ExpectNear(scene->Pixel(27, 4), kTileGreen);
        ExpectNear(scene->Pixel(4, 27), kTileBlue);
        ExpectNear(scene->Pixel(27, 27), kTileWhite);
        ExpectNear(scene->Pixel(40, 10), kTileBlack);
        ExpectNear(scene->Pixel(10, 33), kTileBlack);
    };
    Testing::CheckCapture capture;
    ASSERT_TRUE(scene->Frame());
    expect_quadrants();
    // The region picture: one quad.
    EXPECT_EQ(Render().GetDrawCount(), 1);

    // A back buffer smaller than the region: each tile straight into the target.
    CoreHelper::CoreVars().viewport_size = {16, 16};
    ASSERT_TRUE(scene->Frame());
    expect_quadrants();
    EXPECT_EQ(Render().GetDrawCount(), 4);
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
}

// Six 8-pixel tiles in three columns, cut from sets with a margin and spacing whose gaps are magenta:
// every pixel of every cell shows its own tile's flat colour, on both drawing paths, and so does an
// animated tile whose frames lie in the set's last row and column.
TEST_F(TilemapDrawTest, TilesAreCutPastTheSetsMarginAndSpacing)
{
    const std::vector<Testing::Rgba> colours{{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                             {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 128, 0, 255}};
    constexpr int kTile = 8, kColumns = 3, kRows = 2, kMapWidth = 6, kMapHeight = 4;
    // Tile 0 is animated: tile 5 for 100 ms, then tile 4.
    const std::vector<int64_t> gids{1, 2, 3, 4, 5, 6, 6, 5, 4, 3, 2, 1, 3, 1, 5, 2, 6, 4, 2, 4, 6, 1, 3, 5};
    const auto shown = [](int64_t gid, bool later) { return gid == 1 ? (later ? 4 : 5) : static_cast<int>(gid - 1); };
    struct Layout {
        int margin, spacing;
    };
    struct Path {
        const char* label;
        CoreMath::Vector2i viewport;
        int32_t draws;  // one region picture, or each tile straight
    };
    const CoreMath::Vector2i full_view = CoreHelper::CoreVars().viewport_size;
    for (const Layout layout : {Layout{0, 0}, Layout{1, 1}, Layout{2, 3}}) {
        const std::string image = fmt::format("spaced{}{}.png", layout.margin, layout.spacing);
        game.Write("Data/Maps/" + image, Testing::SpacedTilesPng(kColumns, kRows, kTile, kTile, layout.margin,
                                                                 layout.spacing, colours, {255, 0, 255, 255}));
        Testing::TiledMap map;
        map.width = kMapWidth, map.height = kMapHeight;
        map.tile_width = map.tile_height = kTile;
        map.tilesets[0] = {1,
                           "./" + image,
                           kTile,
                           kTile,
                           2 * layout.margin + kColumns * kTile + (kColumns - 1) * layout.spacing,
                           2 * layout.margin + kRows * kTile + (kRows - 1) * layout.spacing,
                           kColumns,
                           kColumns * kRows,
                           "[" + Testing::TiledAnimation(0, {{5, 100}, {4, 100}}) + "]"};
        map.tilesets[0].margin = layout.margin;
        map.tilesets[0].spacing = layout.spacing;
        map.layers.push_back({"ground", gids});
        Testing::CheckCapture capture;
        std::shared_ptr<NTilemap> object = Show(map);
        ASSERT_TRUE(object) << capture.Text();
        // The region exceeds the narrow view in its width only.
        for (const Path path : {Path{"region", full_view, 1}, Path{"direct", {16, 64}, kMapWidth * kMapHeight}})
            for (const bool later : {false, true}) {
                SCOPED_TRACE(fmt::format("margin {}, spacing {}, {} path, {} ms", layout.margin, layout.spacing,
                                         path.label, later ? 150 : 0));
                CoreHelper::CoreVars().viewport_size = path.viewport;
                ASSERT_TRUE(scene->Frame());
                EXPECT_EQ(Render().GetDrawCount(), path.draws);
                int wrong = 0;
                for (int y = 0; y < kMapHeight * kTile; ++y)
                    for (int x = 0; x < kMapWidth * kTile; ++x) {
                        const Testing::Rgba c = colours[static_cast<size_t>(
                            shown(gids[static_cast<size_t>(y / kTile * kMapWidth + x / kTile)], later))];
                        const glm::ivec4 p = scene->Pixel(x, y);
                        bool near = true;
                        for (int i = 0; i != 4; ++i)
                            near = near && std::abs(p[i] - c[static_cast<size_t>(i)]) <= 2;
                        if (!near && wrong++ < 3)
                            ADD_FAILURE() << "pixel " << x << ", " << y << " is (" << p.r << ", " << p.g << ", "
                                          << p.b << ", " << p.a << "), not (" << int{c[0]} << ", " << int{c[1]}
                                          << ", " << int{c[2]} << ")";
                    }
                EXPECT_EQ(wrong, 0);
                if (!later)
                    object->Buffer()->UpdateAnimations(150.0);
                else
                    object->Buffer()->UpdateAnimations(50.0);  // back to the first frame
            }
        EXPECT_EQ(capture.Checks(), 0) << capture.Text();
        CNode& root = scene->host.Ents().pRoot->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>();
        root.GetChildrenMod().clear();
        CoreHelper::CoreVars().viewport_size = full_view;
    }
}

TEST_F(TilemapDrawTest, HiddenLayersDrawNothingAndFadedMapsFadeTheirLayers)
{
    ASSERT_TRUE(scene->Frame());
    const int32_t passes_without_layers = Render().GetTargetPasses();

    std::shared_ptr<NTilemap> hidden = AddMap({1, 2, 3, 4}, false);
    ASSERT_TRUE(scene->Frame());
    EXPECT_EQ(Render().GetDrawCount(), 0);
    EXPECT_EQ(Render().GetTargetPasses(), passes_without_layers);
    ExpectNear(scene->Pixel(4, 4), kTileBlack);
    hidden->GetState(NStateGetMethod::PUSH).GetComponent<CNode>().GetChildrenMod().clear();
    scene->host.Ents().pRoot->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>().GetChildrenMod().clear();

    std::shared_ptr<NTilemap> faded = AddMap({1, 2, 3, 4});
    faded->GetState(NStateGetMethod::PUSH).GetComponent<CColour>().SetAlpha(128.0f);
    ASSERT_TRUE(scene->Frame());
    ExpectNear(scene->Pixel(4, 4), glm::ivec4(128, 0, 0, 255));
    ExpectNear(scene->Pixel(27, 27), glm::ivec4(128, 128, 128, 255));
}

// A tinted layer over a wall, as the sample's floor lights up at its door: the tiles take the tint,
// and the wall beside the map and in the layer's empty cell keeps its own colour, on both paths.
TEST_F(TilemapDrawTest, ALayersTintReachesItsTilesAloneAndItsEmptyCellShowsWhatIsBeneath)
{
    const glm::ivec4 wall_colour(100, 150, 200, 255);
    scene->Add(L"wall")->Place(0.0f, 0.0f, 0.0f).Size(64, 36).Tint(CoreMath::Colour(100, 150, 200, 255));
    // Red, empty, blue, white; drawn above the wall.
    std::shared_ptr<NTilemap> map = AddMap({1, 0, 3, 4});
    ASSERT_TRUE(map);
    map->GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetXYR(0.0f, 0.0f, 10.0f);
    const std::vector<std::shared_ptr<NObj>>& layers = map->GetState().GetComponent<CNode>().GetChildren();
    ASSERT_EQ(layers.size(), 1u);
    layers.front()->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CColour>().SetRaw(
        CoreMath::Colour(255, 200, 120, 255));

    const CoreMath::Vector2i full_view = CoreHelper::CoreVars().viewport_size;
    struct Path {
        const char* label;
        CoreMath::Vector2i viewport;
    };
    Testing::CheckCapture capture;
    for (const Path path : {Path{"region", full_view}, Path{"direct", {16, 16}}}) {
        SCOPED_TRACE(path.label);
        CoreHelper::CoreVars().viewport_size = path.viewport;
        ASSERT_TRUE(scene->Frame());
        ExpectNear(scene->Pixel(4, 4), kTileRed);
        ExpectNear(scene->Pixel(4, 27), glm::ivec4(0, 0, 120, 255));
        ExpectNear(scene->Pixel(27, 27), glm::ivec4(255, 200, 120, 255));
        ExpectNear(scene->Pixel(27, 4), wall_colour);
        ExpectNear(scene->Pixel(40, 10), wall_colour);
        ExpectNear(scene->Pixel(10, 33), wall_colour);
    }
    CoreHelper::CoreVars().viewport_size = full_view;
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
}

// One white tile in the middle of the view over a blue-grey clear colour: around the map, on every
// side and on both paths, the clear colour shows, not a black frame the size of the view.
TEST_F(TilemapDrawTest, AMapSmallerThanTheViewLeavesWhatIsAroundItAsItWas)
{
    const glm::ivec4 clear_colour(40, 90, 160, 255);
    scene->host.Vars().clear.setCurVal(CoreMath::Colour(40, 90, 160, 255));
    Testing::TiledMap one_tile;
    one_tile.width = one_tile.height = 1;
    one_tile.tile_width = one_tile.tile_height = 16;
    one_tile.tilesets[0] = {1, "./tiles.png", 16, 16, 32, 32, 2, 4, ""};
    one_tile.layers.push_back({"ground", {4}});
    std::shared_ptr<NTilemap> map = Show(one_tile);
    ASSERT_TRUE(map);
    // Covers x 24..39, y 10..25.
    map->GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetXY(24.0f, 10.0f);

    const CoreMath::Vector2i full_view = CoreHelper::CoreVars().viewport_size;
    struct Path {
        const char* label;
        CoreMath::Vector2i viewport;
    };
    Testing::CheckCapture capture;
    for (const Path path : {Path{"region", full_view}, Path{"direct", {8, 8}}}) {
        SCOPED_TRACE(path.label);
        CoreHelper::CoreVars().viewport_size = path.viewport;
        ASSERT_TRUE(scene->Frame());
        WriteFrame((std::string("tilemap_small_") + path.label + ".png").c_str());
        ExpectNear(scene->Pixel(31, 17), kTileWhite);
        ExpectNear(scene->Pixel(25, 11), kTileWhite);
        for (const auto& [x, y] : {std::pair{12, 17}, std::pair{52, 17}, std::pair{31, 4}, std::pair{31, 31},
                                   std::pair{0, 0}, std::pair{63, 35}, std::pair{23, 17}, std::pair{40, 17}}) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            ExpectNear(scene->Pixel(x, y), clear_colour);
        }
    }
    CoreHelper::CoreVars().viewport_size = full_view;
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
}

TEST_F(TilemapDrawTest, AnAnimatedTileChangesAndAnUnknownGidStaysEmpty)
{
    // Tile 0 runs red then green, 100 ms each; the second cell holds gid 2 with the flip bit.
    std::shared_ptr<NTilemap> map =
        AddMap({1, 2147483650, 3, 4}, true, "[" + Testing::TiledAnimation(0, {{0, 100}, {1, 100}}) + "]");
    ASSERT_TRUE(map);
    ASSERT_TRUE(scene->Frame());
    ExpectNear(scene->Pixel(4, 4), kTileRed);
    ExpectNear(scene->Pixel(27, 4), kTileBlack);
    ExpectNear(scene->Pixel(4, 27), kTileBlue);
    for (int step = 0; step < 6; ++step)
        map->Buffer()->UpdateAnimations(25.0);
    Testing::CheckCapture capture;
    ASSERT_TRUE(scene->Frame());
    ExpectNear(scene->Pixel(4, 4), kTileGreen);
    ExpectNear(scene->Pixel(27, 4), kTileBlack);
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
}

TEST_F(TilemapDrawTest, ALayerOutOfViewDrawsNoTileButFinishesItsTarget)
{
    ASSERT_TRUE(scene->Frame());
    const int32_t passes_without_layers = Render().GetTargetPasses();
    std::shared_ptr<NTilemap> map = AddMap({1, 2, 3, 4});
    map->GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetXY(5000.0f, 0.0f);
    ASSERT_TRUE(scene->Frame());
    EXPECT_EQ(Render().GetDrawCount(), 0);
    // The layer's target starts empty, so only its finish is a pass.
    EXPECT_EQ(Render().GetTargetPasses(), passes_without_layers + 1);
    ExpectNear(scene->Pixel(4, 4), kTileBlack);
}

// Two layers, an animated tile and a tile character standing over them. With ZAVREN_WRITE_FRAMES
// set to a folder, the frames are written there as PNG files to look at.
TEST_F(TilemapDrawTest, ATwoLayerMapWithAnAnimatedTileAndACharacter)
{
    Testing::TiledMap map;
    map.width = 4, map.height = 3;
    map.tile_width = map.tile_height = 16;
    map.tilesets[0] = {1, "./tiles.png", 16, 16, 32, 32, 2, 4, "[" + Testing::TiledAnimation(0, {{0, 100}, {1, 100}}) + "]"};
    map.layers.push_back({"ground", {4, 3, 4, 3, 3, 4, 3, 4, 4, 3, 4, 3}});
    map.layers.push_back({"top", {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}});
    game.Write("Data/Maps/scene.json", map.Json());
    // Eight rows of two 16-pixel frames: the first row (down, idle) orange with a dark eye line.
    game.Write("Data/Images/walker.png", Testing::PngBytes(32, 128, [](int, int y) {
                   if (y < 16)
                       return y == 5 ? Testing::Rgba{40, 20, 0, 255} : Testing::Rgba{255, 160, 0, 255};
                   return Testing::Rgba{static_cast<std::uint8_t>(y), 0, 128, 255};
               }));
    std::shared_ptr<NTilemap> town = NTilemap::Create(L"town", L"scene.json", 10);
    ASSERT_TRUE(town);
    town->GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetXYR(0.0f, 0.0f, 0.0f);
    std::shared_ptr<NTileChar> hero = NTileChar::Create(L"hero", L"walker.png", {16, 16}, {0, 0}, 4);
    ASSERT_TRUE(hero);
    hero->GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetXYR(32.0f, 16.0f, 20.0f);
    CNode& root = scene->host.Ents().pRoot->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>();
    root.AddChild(town);
    root.AddChild(hero);
    for (NObj* obj : {static_cast<NObj*>(town.get()), static_cast<NObj*>(hero.get())})
        obj->setRunState(NRunState::running);
    for (const auto& layer : town->GetState().GetComponent<CNode>().GetChildren())
        layer->setRunState(NRunState::running);

    ASSERT_TRUE(scene->Frame());
    WriteFrame("tilemap_frame_0ms.png");
    ExpectNear(scene->Pixel(4, 4), kTileWhite);
    ExpectNear(scene->Pixel(20, 4), kTileBlue);
    ExpectNear(scene->Pixel(20, 20), kTileRed);                      // the animated tile on the top layer
    ExpectNear(scene->Pixel(40, 24), glm::ivec4(255, 160, 0, 255));  // the character over both layers
    ExpectNear(scene->Pixel(40, 21), glm::ivec4(40, 20, 0, 255));

    town->Buffer()->UpdateAnimations(150.0);
    ASSERT_TRUE(scene->Frame());
    WriteFrame("tilemap_frame_150ms.png");
    ExpectNear(scene->Pixel(20, 20), kTileGreen);
    ExpectNear(scene->Pixel(40, 24), glm::ivec4(255, 160, 0, 255));
}

// The sample game's floor map, as the generator writes it.
TEST_F(TilemapDrawTest, TheSampleFloorShowsItsTwoTiles)
{
    CTilemapBufferMgr::Destroy();
    CTextureMgr::Destroy();
    loader.reset();
    loader.emplace(NHelper::s2ws(ZAVREN_SAMPLE_GAME_DIR) + L"/", write.WPath());
    ASSERT_TRUE(loader->Initialised());
    CTextureMgr::Create();
    CTilemapBufferMgr::Create();
    std::shared_ptr<NTilemap> floor = NTilemap::Create(L"floor", L"floor.json", 0);
    ASSERT_TRUE(floor);
    EXPECT_EQ(floor->Buffer()->GetLayerInfo(L"ground")->gids[5], 0);
    floor->GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetXYR(0.0f, 0.0f, 0.0f);
    scene->host.Ents().pRoot->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>().AddChild(floor);
    floor->setRunState(NRunState::running);
    for (const auto& layer : floor->GetState().GetComponent<CNode>().GetChildren())
        layer->setRunState(NRunState::running);
    ASSERT_TRUE(scene->Frame());
    ExpectNear(scene->Pixel(16, 16), glm::ivec4(176, 164, 140, 255));
    ExpectNear(scene->Pixel(48, 16), glm::ivec4(92, 84, 72, 255));
}

}  // namespace
}  // namespace zav
