// Tiled maps: what a map file loads into, what it is refused for, tile animation clocks and the
// cells a layer draws under a camera.
#include "Code/81.Components/Buffers/TilemapBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <thread>

#include <glm/gtc/matrix_transform.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/ResourceMgrs/TilemapBufferMgr/TilemapBufferMgr.h"
#include "Support/CheckCapture.h"
#include "Support/PeakMemory.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"
#include "Support/TiledMaps.h"

namespace zav {
namespace {

using Testing::TiledLayer;
using Testing::TiledMap;
using Testing::TiledTileset;

class TilemapLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreHelper::CoreVars().core_thread_id = std::this_thread::get_id();
        game.Write("Data/Maps/tiles.png", Testing::SolidPngBytes(64, 64, {255, 0, 0, 255}));
        game.Write("Data/Maps/sub/more.png", Testing::SolidPngBytes(64, 64, {0, 255, 0, 255}));
        loader.emplace(game.WPath(), write.WPath());
        ASSERT_TRUE(loader->Initialised());
        CTextureMgr::Create();
        CTilemapBufferMgr::Create();
    }
    void TearDown() override
    {
        CTilemapBufferMgr::Destroy();
        CTextureMgr::Destroy();
        loader.reset();
    }

    std::shared_ptr<CTilemapBuffer> Load(const std::string& text, const std::string& name = "m.json")
    {
        // The file is read afresh: the caches forget the bytes of the last one of that name.
        CTilemapBufferMgr::GetInstance().ReleaseUnused(true);
        CStreamLoadMgr::GetInstance().ReleaseUnused(true);
        CTilemapBufferMgr::GetInstance().ReleaseUnused(true);
        game.Write("Data/Maps/" + name, text);
        return CTilemapBufferMgr::GetInstance().GetResource(NFilepath(L"Maps/" + NHelperWide(name)),
                                                            StreamLifetime::temporary);
    }
    static std::wstring NHelperWide(const std::string& text) { return {text.begin(), text.end()}; }

    // A 4 x 3 map of 32-pixel tiles with one layer "ground" of the given gids.
    static TiledMap Small(std::vector<int64_t> gids = std::vector<int64_t>(12, 1))
    {
        TiledMap map;
        map.layers.push_back({"ground", std::move(gids)});
        return map;
    }

    Testing::TempGameDir game;
    Testing::TempGameDir write;
    std::optional<Testing::ScopedStreamLoadMgr> loader;
};

// The map's text with its sizes moved behind its layers, as a file may order its keys.
std::string SizesLast(std::string text)
{
    const size_t sizes_end = text.find("\"tilesets\"");
    text.insert(text.size() - 1, "," + text.substr(1, sizes_end - 2));
    return text.erase(1, sizes_end - 1);
}

const char* kCacheFailure = "[GetResource] loadFromStream FAILED. filepath: '/maps/m.json'";

TEST_F(TilemapLoadTest, AMapLoadsItsSizesTileSetsAndTileLayersInFileOrder)
{
    TiledMap map = Small();
    map.tilesets.push_back({5, "./sub/more.png"});
    map.layers.push_back({"things", {}, true, "objectgroup"});
    map.layers.push_back({"top", std::vector<int64_t>(12, 6), false});
    Testing::CheckCapture capture;
    const std::shared_ptr<CTilemapBuffer> buffer = Load(map.Json());
    ASSERT_TRUE(buffer) << capture.Text();
    EXPECT_EQ(Testing::LocatedErrors(capture.Text()), 0u) << capture.Text();
    EXPECT_EQ(buffer->GetMapWidth(), 4);
    EXPECT_EQ(buffer->GetMapHeight(), 3);
    EXPECT_EQ(buffer->GetTileWidth(), 32);
    EXPECT_EQ(buffer->GetTileHeight(), 32);
    EXPECT_EQ(buffer->GetLayerNames(), (std::vector<std::wstring>{L"ground", L"top"}));
    ASSERT_EQ(buffer->GetTilesetFilepaths().size(), 2u);
    EXPECT_EQ(buffer->GetTilesetFilepaths()[0].GetFilepathFromTop(), L"/maps/tiles.png");
    EXPECT_EQ(buffer->GetTilesetFilepaths()[1].GetFilepathFromTop(), L"/maps/sub/more.png");
    EXPECT_EQ(buffer->GetFirstgidToTileset(), (std::map<int32_t, int32_t>{{1, 0}, {5, 1}}));
    ASSERT_TRUE(buffer->GetLayerInfo(L"top"));
    EXPECT_FALSE(buffer->GetLayerInfo(L"top")->visible);
    EXPECT_EQ(buffer->GetLayerInfo(L"top")->gids, std::vector<int32_t>(12, 6));
    EXPECT_EQ(buffer->GetFilepath().GetFilepathFromTop(), L"/maps/m.json");

    // The cache holds one buffer per file; a copy shares the drawing part.
    EXPECT_EQ(CTilemapBufferMgr::GetInstance().GetResource(NFilepath(L"Maps/m.json"), StreamLifetime::temporary),
              buffer);
    const std::unique_ptr<CComponent> copy = buffer->Clone();
    EXPECT_EQ(static_cast<CTilemapBuffer&>(*copy).GetLayerNames(), buffer->GetLayerNames());
    EXPECT_EQ(static_cast<CTilemapBuffer&>(*copy).GetImpl(), buffer->GetImpl());
}

TEST_F(TilemapLoadTest, MapsOutsideTheFormatAreRefusedWithTheirReason)
{
    struct Row {
        const char* label;
        std::string text;
        // The one error besides the cache's, or none.
        std::string error;
        // The error is the reader's own refusal, in place of the cache's line.
        bool refusal = false;
    };
    const auto with = [](auto change) {
        TiledMap map = Small();
        change(map);
        return map.Json();
    };
    const Row rows[] = {
        {"bare file name", with([](TiledMap& m) { m.tilesets[0].image = "tiles.png"; }),
         "relative_filepath: 'tiles.png' does not start with './'"},
        {"only ./", with([](TiledMap& m) { m.tilesets[0].image = "./"; }),
         "relative_filepath: './' does not start with './'"},
        {"varying tile sets", with([](TiledMap& m) {
             m.tilesets.push_back({5, "./sub/more.png", 16});
         }),
         "embedded tilsets cannot have varying properties"},
        {"invalid json", "{\"width\": 4,", "invalid json. filepath: '/maps/m.json'. error: '[json.exception.parse_error.101] "},
        {"a number past a double's range",
         with([](TiledMap& m) { m.rest = R"("infinite":false,"orientation":"orthogonal","opacity":1e400)"; }),
         "invalid json. filepath: '/maps/m.json'. error: '[json.exception.out_of_range.406] number overflow parsing "
         "'1e400''"},
        {"TMX", "<?xml version=\"1.0\"?><map version=\"1.10\" orientation=\"orthogonal\"/>",
         "invalid json. filepath: '/maps/m.json'"},
        {"duplicate image", with([](TiledMap& m) { m.tilesets.push_back({5, "./tiles.png"}); }), ""},
        {"infinite", with([](TiledMap& m) { m.rest = R"("infinite":true,"orientation":"orthogonal")"; }),
         "tile map '/maps/m.json' refused: infinite maps (layers of chunks) are not read; save the map with a "
         "fixed size",
         true},
        {"infinite missing", with([](TiledMap& m) { m.rest = R"("orientation":"orthogonal")"; }), ""},
        {"isometric", with([](TiledMap& m) { m.rest = R"("infinite":false,"orientation":"isometric")"; }),
         "tile map '/maps/m.json' refused: isometric maps are not read; only orthogonal ones are", true},
        {"base64 layer data",
         [] {
             std::string text = Small().Json();
             const size_t data = text.find("\"data\":[");
             return text.replace(data, text.find(']', data) - data + 1, R"("data":"AQAAAAEAAAA=","encoding":"base64")");
         }(),
         "tile map '/maps/m.json' refused: layer 'ground': base64-encoded layers are not read; save the map with "
         "CSV/array layer data",
         true},
        {"compressed layer data",
         [] {
             std::string text = Small().Json();
             const size_t data = text.find("\"data\":[");
             return text.replace(data, text.find(']', data) - data + 1,
                                 R"("data":"eJxjZGBgAAAABQAB","encoding":"base64","compression":"zlib")");
         }(),
         "tile map '/maps/m.json' refused: layer 'ground': base64-encoded layers are not read", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Testing::CheckCapture capture;
        EXPECT_FALSE(Load(row.text));
        if (row.refusal) {
            EXPECT_EQ(capture.Count(row.error), 1) << capture.Text();
            EXPECT_EQ(capture.Count("loadFromStream FAILED"), 0) << capture.Text();
            EXPECT_EQ(Testing::LocatedErrors(capture.Text()), 1u) << capture.Text();
            CTilemapBufferMgr::GetInstance().ReleaseUnused(true);
            continue;
        }
        EXPECT_EQ(capture.Count(kCacheFailure), 1) << capture.Text();
        EXPECT_EQ(Testing::LocatedErrors(capture.Text()), row.error.empty() ? 1u : 2u) << capture.Text();
        if (!row.error.empty()) {
            EXPECT_EQ(capture.Count(row.error), 1) << capture.Text();
            EXPECT_EQ(capture.Count("loadFromStream"), 2) << "the location names the loader\n" << capture.Text();
        }
        EXPECT_EQ(capture.Checks(), 0);
        CTilemapBufferMgr::GetInstance().ReleaseUnused(true);
        EXPECT_TRUE(CTilemapBufferMgr::GetInstance().GetPool().pool.empty());
    }

    // An external tile set names its file instead of an image.
    for (const std::string& text :
         {std::string(R"({"width":4,"height":3,"tilewidth":32,"tileheight":32,"infinite":false,)"
                      R"("orientation":"orthogonal","tilesets":[{"firstgid":1,"source":"t.tsx"}],"layers":[]})")}) {
        Testing::CheckCapture capture;
        EXPECT_FALSE(Load(text));
        EXPECT_EQ(capture.Count(kCacheFailure), 1) << capture.Text();
        EXPECT_EQ(Testing::LocatedErrors(capture.Text()), 1u) << capture.Text();
    }
}

TEST_F(TilemapLoadTest, HostileMapsAreRefusedBeforeTheyCostMemory)
{
    struct Row {
        const char* label;
        std::string text;
        // Words the one error holds.
        std::vector<std::string> words;
    };
    const auto with = [](auto change) {
        TiledMap map = Small();
        change(map);
        return map.Json();
    };
    const Row rows[] = {
        {"huge grid", with([](TiledMap& m) {
             m.width = m.height = 100000;
             m.layers[0].data = {1, 1, 1, 1};
         }),
         {"/maps/m.json", "100000 x 100000"}},
        {"short layer", with([](TiledMap& m) { m.layers[0].data.resize(11); }),
         {"/maps/m.json", "'ground'", "11", "12"}},
        {"tile width 0", with([](TiledMap& m) { m.tile_width = 0; }), {"/maps/m.json", "tile size 0 x 32"}},
        {"columns 0", with([](TiledMap& m) { m.tilesets[0].columns = 0; }), {"/maps/m.json", "0 columns"}},
        {"gid of 2^40", with([](TiledMap& m) { m.layers[0].data[3] = int64_t{1} << 40; }),
         {"/maps/m.json", "32-bit"}},
        {"long layer", with([](TiledMap& m) { m.layers[0].data.resize(13, 1); }),
         {"/maps/m.json", "layer 1 holds more than the 12 cells"}},
        {"long layer, sizes last", SizesLast(with([](TiledMap& m) { m.layers[0].data.resize(13, 1); })),
         {"/maps/m.json", "layer 1 holds more than the 12 cells"}},
        {"firstgid -2^31", with([](TiledMap& m) { m.tilesets[0].firstgid = std::numeric_limits<int32_t>::min(); }),
         {"/maps/m.json", "firstgid -2147483648"}},
        {"negative spacing", with([](TiledMap& m) { m.tilesets[0].spacing = -1; }), {"/maps/m.json", "spacing -1"}},
        // 64 x 64 holds four 32-pixel tiles only without a margin and spacing.
        {"image too small", with([](TiledMap& m) { m.tilesets[0].margin = m.tilesets[0].spacing = 1; }),
         {"/maps/m.json", "'./tiles.png'", "66 x 66", "64 x 64"}},
        {"animated tile outside its set", with([](TiledMap& m) {
             m.tilesets[0].tiles = "[" + Testing::TiledAnimation(4, {{0, 100}}) + "]";
         }),
         {"/maps/m.json", "tile 4"}},
        {"animation frame outside its set", with([](TiledMap& m) {
             m.tilesets[0].tiles = "[" + Testing::TiledAnimation(0, {{1, 100}, {-2147483647 - 1, 100}}) + "]";
         }),
         {"/maps/m.json", "tile -2147483648"}},
        {"negative frame duration", with([](TiledMap& m) {
             m.tilesets[0].tiles = "[" + Testing::TiledAnimation(0, {{1, -5}}) + "]";
         }),
         {"/maps/m.json", "-5 ms"}},
        {"10,000 layers", with([](TiledMap& m) { m.layers.resize(10000, m.layers[0]); }),
         {"/maps/m.json", "more than the 1000 layers"}},
        {"huge pixels", with([](TiledMap& m) {
             m.width = 2048, m.height = 2;
             m.tile_width = 1 << 20;
         }),
         {"/maps/m.json", "too many pixels"}},
        {"a list at the top level", "[1, 2, 3]", {"/maps/m.json", "its top level is a JSON array, not an object"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Testing::CheckCapture capture;
        EXPECT_FALSE(Load(row.text));
        const std::string errors = capture.Text();
        ASSERT_EQ(Testing::LocatedErrors(errors), 1u) << capture.Text();
        for (const std::string& word : row.words)
            EXPECT_NE(errors.find(word), std::string::npos) << word << "\n" << capture.Text();
    }

    // Refusals of the format without a reason of their own: the cache's line only.
    for (const std::string& text : {[] {
                                        std::string text = Small().Json();
                                        const size_t at = text.find("\"firstgid\":1,");
                                        return text.erase(at, std::string("\"firstgid\":1,").size());
                                    }(),
                                    [] {
                                        std::string text = Small().Json();
                                        const size_t at = text.find("\"tilesets\":[");
                                        return text.replace(at, text.find("],\"layers\"") - at + 1,
                                                            R"("tilesets":{"a":1})");
                                    }()}) {
        Testing::CheckCapture capture;
        EXPECT_FALSE(Load(text));
        EXPECT_EQ(Testing::LocatedErrors(capture.Text()), 1u) << capture.Text();
    }

    // 32 MB of cells is refused by its declared size, or, when the sizes follow the layers, once a
    // layer passes the most cells a map may have.
    {
        std::string cells = "1";
        cells.reserve(4000u * 4000u * 2);
        for (int i = 1; i < 4000 * 4000; ++i)
            cells += ",1";
        TiledMap map = Small({});
        const auto with_cells = [&](const std::string& text) {
            std::string big = text;
            return big.insert(big.find("\"data\":[") + 8, cells);
        };
        map.width = map.height = 4000;
        const std::string declared = with_cells(map.Json());
        const std::string sized_last = with_cells(SizesLast(Small({}).Json()));
        for (const auto& [text, error] : {std::pair{declared, "4000 x 4000 cells"},
                                          std::pair{sized_last, "layer 1 holds more than the 4194304 cells"}}) {
            Testing::CheckCapture capture;
            EXPECT_FALSE(Load(text, "wide.json"));
            const std::string errors = capture.Text();
            ASSERT_EQ(Testing::LocatedErrors(errors), 1u) << errors.substr(0, 2000);
            EXPECT_NE(errors.find("/maps/wide.json"), std::string::npos) << errors;
            EXPECT_NE(errors.find(error), std::string::npos) << errors;
        }
    }
    // A file above 64 MiB is refused by its size before a byte of it is read (sparse files: a
    // few bytes on disk).
    for (const auto& [size, error] : {std::pair{(std::uint64_t{64} << 20) + 1, "67108865 bytes"},
                                      std::pair{std::uint64_t{40} << 30, "42949672960 bytes"}}) {
        CStreamLoadMgr::GetInstance().ReleaseUnused(true);
        CTilemapBufferMgr::GetInstance().ReleaseUnused(true);
        game.WriteSparse("Data/Maps/big.json", Small().Json(), size);
        const std::int64_t peakBefore = Testing::PeakResidentKb();
        Testing::CheckCapture capture;
        EXPECT_FALSE(CTilemapBufferMgr::GetInstance().GetResource(NFilepath(L"Maps/big.json"), StreamLifetime::temporary));
        EXPECT_LT(Testing::PeakResidentKb() - peakBefore, 64 * 1024) << "the file was read";
        const std::string errors = capture.Text();
        ASSERT_EQ(Testing::LocatedErrors(errors), 1u) << capture.Text();
        EXPECT_NE(errors.find(std::string("failed to load: '/maps/big.json': it holds ") + error +
                              ", past the 64 MiB a tile map may be"),
                  std::string::npos)
            << errors;
    }
    // A tile set above the game's top folder is refused by the file layer.
    {
        TiledMap map = Small();
        map.tilesets[0].image = "./../../x.png";
        Testing::CheckCapture capture;
        EXPECT_FALSE(Load(map.Json()));
        EXPECT_EQ(capture.Count("path leaves its base folder, refused: '/maps/../../x.png'"), 1) << capture.Text();
    }
    // One folder up stays inside the game.
    {
        game.Write("Data/Images/up.png", Testing::SolidPngBytes(64, 64, {0, 0, 255, 255}));
        TiledMap map = Small();
        map.tilesets[0].image = "./../Images/up.png";
        EXPECT_TRUE(Load(map.Json(), "up.json"));
    }
}

TEST_F(TilemapLoadTest, GidsOfNoTileSetLoadWithOneErrorAndDrawNothing)
{
    std::vector<int64_t> gids(12, 1);
    gids[5] = 99;
    gids[9] = 2147483649;  // the editor's flip bit over gid 1
    Testing::CheckCapture capture;
    const std::shared_ptr<CTilemapBuffer> buffer = Load(Small(gids).Json());
    ASSERT_TRUE(buffer) << capture.Text();
    const std::string errors = capture.Text();
    ASSERT_EQ(Testing::LocatedErrors(errors), 1u) << capture.Text();
    for (const char* word : {"'ground'", "2 cells", "column 1, row 1", "gid 99"})
        EXPECT_NE(errors.find(word), std::string::npos) << word << "\n" << errors;
    EXPECT_EQ(buffer->GetLayerInfo(L"ground")->gids[9], -2147483647);

    // Under a view of the whole map, those cells are not in the list and the rest are.
    CTilemapBuffer::TilesetDrawInfos infos;
    const glm::mat4 view = glm::ortho(0.0f, 128.0f, 96.0f, 0.0f);
    const auto tiles = buffer->get_tiles_to_render(buffer->GetLayerInfo(L"ground")->gids, view, infos);
    EXPECT_EQ(tiles.size(), 10u);
    for (const auto& tile : tiles)
        EXPECT_TRUE(tile.cell != 5 && tile.cell != 9);
    EXPECT_EQ(capture.Checks(), 0);
}

TEST_F(TilemapLoadTest, TileAnimationClocksWrapAndPickTheirFrame)
{
    TiledMap map = Small();
    map.tilesets[0].tiles = "[" + Testing::TiledAnimation(0, {{1, 100}, {2, 200}}) + "," +
                            Testing::TiledAnimation(3, {{0, 0}, {1, 0}}) + R"(,{"id":2})" + "]";
    const std::shared_ptr<CTilemapBuffer> buffer = Load(map.Json());
    ASSERT_TRUE(buffer);
    auto& animations = buffer->GetTilesetInfos()[0].animations;
    ASSERT_EQ(animations.size(), 2u);
    const CTilemapBuffer::TileAnimation& walking = animations.at(0);
    EXPECT_EQ(walking.total_duration_ms, 300.0);
    for (int step = 0; step < 10; ++step)
        buffer->UpdateAnimations(25.0);
    EXPECT_EQ(walking.clock_ms, 250.0);
    buffer->UpdateAnimations(100.0);
    EXPECT_EQ(walking.clock_ms, 50.0);
    // The core advances every cached map.
    EXPECT_EQ(CTilemapBufferMgr::GetInstance().GetPool().pool.size(), 1u);

    struct Row {
        double clock;
        int32_t tile;
    };
    for (const Row row : {Row{0, 1}, Row{100, 1}, Row{100.5, 2}, Row{299, 2}}) {
        CTilemapBuffer::TileAnimation probe = walking;
        probe.clock_ms = row.clock;
        EXPECT_EQ(CTilemapBuffer::AnimatedTile(probe, 0), row.tile) << row.clock;
    }
    // Durations that are all 0: the clock stays at 0 and the tile shows its own image.
    const CTilemapBuffer::TileAnimation& still = animations.at(3);
    buffer->UpdateAnimations(1e9);
    buffer->UpdateAnimations(std::nan(""));
    EXPECT_EQ(still.clock_ms, 0.0);
    EXPECT_EQ(CTilemapBuffer::AnimatedTile(still, 3), 3);
    EXPECT_TRUE(std::isfinite(walking.clock_ms));
}

// A 64 x 64 layer of 32-pixel tiles in a 1280 x 720 view: the list of the fast path equals the
// test of every cell.
// The matrices a layer draw keeps between draws: each tile's is that of the frame it shows now, and
// a set whose geometry changes gets new ones.
TEST_F(TilemapLoadTest, TileDrawsFollowAnimatedFramesAndChangesOfTheSet)
{
    // Cells show tiles 0 to 3 of the first set, then gid 5, tile 0 of the second.
    std::vector<int64_t> gids{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2};
    TiledMap map = Small(gids);
    map.tilesets[0].tiles = "[" + Testing::TiledAnimation(0, {{1, 100}, {2, 200}}) + "]";
    map.tilesets.push_back({5, "./sub/more.png"});
    const std::shared_ptr<CTilemapBuffer> buffer = Load(map.Json());
    ASSERT_TRUE(buffer);
    const std::vector<int32_t>& cells = buffer->GetLayerInfo(L"ground")->gids;
    const glm::mat4 view = glm::ortho(0.0f, 128.0f, 96.0f, 0.0f);
    auto& sets = buffer->GetTilesetInfos();

    struct Stage {
        const char* what;
        std::function<void()> change;
        // What cell 0 (tile 0, animated) and cell 3 (tile 3) show.
        int32_t cell0_tile;
        float cell3_left;
    };
    const Stage stages[] = {
        {"first frame", [] {}, 1, 32.0f / 64.0f},
        {"second frame", [&] { buffer->UpdateAnimations(150.0); }, 2, 32.0f / 64.0f},
        {"margin and spacing", [&] { sets[0].margin = 1, sets[0].spacing = 2; }, 2, 35.0f / 64.0f},
        {"wider image", [&] { sets[0].image_width = 128; }, 2, 35.0f / 128.0f},
        {"smaller tiles", [&] { sets[0].tile_width = sets[0].tile_height = 16; }, 2, 19.0f / 128.0f},
    };
    for (const Stage& stage : stages) {
        stage.change();
        const std::vector<CTilemapBuffer::TileDraw> draws = buffer->get_tile_draws(cells, view);
        CTilemapBuffer::TilesetDrawInfos infos;
        const std::vector<CTilemapBuffer::TileInfo> tiles = buffer->get_tiles_to_render(cells, view, infos);
        ASSERT_EQ(draws.size(), tiles.size()) << stage.what;
        for (size_t i = 0; i < draws.size(); ++i) {
            const CTilemapBuffer::TileInfo& tile = tiles[i];
            ASSERT_EQ(draws[i].cell, tile.cell) << stage.what;
            ASSERT_EQ(draws[i].tileset_index, tile.tileset_index) << stage.what;
            EXPECT_EQ(draws[i].texture_matrix,
                      CTilemapBuffer::TileTextureMatrix(sets[tile.tileset_index], tile.tile_id))
                << stage.what << ", cell " << tile.cell;
            ASSERT_NE(draws[i].tile_matrix, nullptr);
            EXPECT_EQ(*draws[i].tile_matrix, infos.at(tile.tileset_index).tile_matrix) << stage.what;
        }
        EXPECT_EQ(tiles[0].tile_id, stage.cell0_tile) << stage.what;
        EXPECT_FLOAT_EQ(draws[3].texture_matrix[2][0], stage.cell3_left) << stage.what;
    }
}

TEST_F(TilemapLoadTest, TheVisibleCellsAreThoseOfTheFullScanUnderEveryCamera)
{
    TiledMap map;
    map.width = map.height = 64;
    std::vector<int64_t> gids(64 * 64);
    for (size_t i = 0; i < gids.size(); ++i)
        gids[i] = static_cast<int64_t>(i % 5);  // empty cells among them
    map.layers.push_back({"ground", gids});
    const std::shared_ptr<CTilemapBuffer> buffer = Load(map.Json());
    ASSERT_TRUE(buffer);
    const std::vector<int32_t>& cells = buffer->GetLayerInfo(L"ground")->gids;

    const glm::mat4 projection = glm::ortho(0.0f, 1280.0f, 720.0f, 0.0f, -1.0f, 1.0f);
    const glm::mat4 centre = glm::translate(glm::mat4(1.0f), glm::vec3(640.0f, 360.0f, 0.0f));
    const auto about_centre = [&](const glm::mat4& change) {
        return projection * centre * change * glm::inverse(centre);
    };
    struct Row {
        const char* label;
        glm::mat4 matrix;
    };
    const Row rows[] = {
        {"panned", projection * glm::translate(glm::mat4(1.0f), glm::vec3(-700.0f, -900.0f, 0.0f))},
        {"zoomed to 10 %", about_centre(glm::scale(glm::mat4(1.0f), glm::vec3(0.1f, 0.1f, 1.0f)))},
        {"zoomed to 400 %", about_centre(glm::scale(glm::mat4(1.0f), glm::vec3(4.0f, 4.0f, 1.0f)))},
        {"turned 30 degrees", about_centre(glm::rotate(glm::mat4(1.0f), glm::radians(30.0f), glm::vec3(0, 0, 1)))},
        {"3D view", glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 1.0f, 10000.0f) *
                        glm::lookAt(glm::vec3(900.0f, 1500.0f, 900.0f), glm::vec3(1000.0f, 1000.0f, 0.0f),
                                    glm::vec3(0.0f, -1.0f, 0.0f))},
        {"scrolled away", projection * glm::translate(glm::mat4(1.0f), glm::vec3(-5000.0f, 0.0f, 0.0f))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        CTilemapBuffer::TilesetDrawInfos fast_infos, full_infos;
        const auto fast = buffer->get_tiles_to_render(cells, row.matrix, fast_infos);
        const auto full = buffer->get_tiles_to_render_full_scan(cells, row.matrix, full_infos);
        EXPECT_EQ(fast, full);
        if (std::string(row.label) == "scrolled away")
            EXPECT_TRUE(full.empty());
        else
            EXPECT_FALSE(full.empty());
    }
}

}  // namespace
}  // namespace zav
