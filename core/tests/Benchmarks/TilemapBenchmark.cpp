// How fast a large Tiled map loads and how long a big layer takes to find its visible cells. It
// reports; it gates nothing.
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel --target bench_tilemap
//   ./build-rel/core/tests/bench_tilemap
// Loading a 512 x 512 map of two layers should stay under 300 ms, and the visible list of a
// 2048 x 2048 layer of 32-pixel tiles in a 1280 x 720 view under 0.5 ms, on one core.
#include <benchmark/benchmark.h>

#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <glm/gtc/matrix_transform.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/81.Components/Buffers/TilemapBuffer.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Platform/Console.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"
#include "Support/TiledMaps.h"

namespace zav {
namespace {

// A game folder with the tile-set picture and the texture cache, the log kept off the terminal.
struct BenchMaps {
    BenchMaps()
    {
        CoreHelper::CoreVars().core_thread_id = std::this_thread::get_id();
        game.Write("Data/Maps/tiles.png", Testing::SolidPngBytes(64, 64, {255, 0, 0, 255}));
        loader.emplace(game.WPath(), write.WPath());
        CTextureMgr::Create();
    }
    ~BenchMaps()
    {
        CTextureMgr::Destroy();
        loader.reset();
    }

    // A map of side x side cells with the given number of layers, every cell gid 1 to 4.
    static std::string Map(int side, int layers)
    {
        Testing::TiledMap map;
        map.width = map.height = side;
        std::vector<int64_t> gids(static_cast<size_t>(side) * side);
        for (size_t i = 0; i < gids.size(); ++i)
            gids[i] = static_cast<int64_t>(i % 4 + 1);
        for (int layer = 0; layer < layers; ++layer)
            map.layers.push_back({"layer" + std::to_string(layer), gids});
        return map.Json();
    }
    // A 1280 x 720 view scrolled into the middle of a 2048-cell map.
    static glm::mat4 MiddleView()
    {
        return glm::ortho(0.0f, 1280.0f, 720.0f, 0.0f, -1.0f, 1.0f) *
               glm::translate(glm::mat4(1.0f), glm::vec3(-30000.0f, -30000.0f, 0.0f));
    }
    // The buffer loaded from the text, as the cache would fill it.
    static bool Load(CTilemapBuffer& buffer, std::string text)
    {
        auto stream = std::make_shared<NStream>();
        stream->Set(std::move(text), NFilepath(L"Maps/bench.json"));
        return buffer.loadFromStream(stream);
    }

    std::ostringstream notes, errors;
    Console::Redirect debug{Console::Channel::debug, notes};
    Console::Redirect error{Console::Channel::error, errors};
    Testing::TempGameDir game, write;
    std::optional<Testing::ScopedStreamLoadMgr> loader;
};

void BM_Load512Map(benchmark::State& state)
{
    BenchMaps bench;
    const std::string text = BenchMaps::Map(512, 2);
    for (auto _ : state) {
        CTilemapBuffer buffer;
        if (!BenchMaps::Load(buffer, text)) {
            state.SkipWithError("the map did not load");
            break;
        }
        benchmark::DoNotOptimize(buffer.GetLayerNames().size());
    }
}
BENCHMARK(BM_Load512Map)->Unit(benchmark::kMillisecond);

// Runs `pass` over the layer of a 2048-cell map of one layer, seen by the middle view, once per
// iteration; the tiles counter is what its last run returned. The run is skipped when the map does
// not load.
template <typename Pass>
void OverLayer2048(benchmark::State& state, Pass pass)
{
    BenchMaps bench;
    CTilemapBuffer buffer;
    if (!BenchMaps::Load(buffer, BenchMaps::Map(2048, 1))) {
        state.SkipWithError("the map did not load");
        return;
    }
    const std::vector<int32_t>& gids = buffer.GetLayerInfo(L"layer0")->gids;
    const glm::mat4 view = BenchMaps::MiddleView();
    size_t count = 0;
    for (auto _ : state)
        count = pass(buffer, gids, view);
    state.counters["tiles"] = static_cast<double>(count);
}

void BM_VisibleTiles2048(benchmark::State& state)
{
    OverLayer2048(state, [](CTilemapBuffer& buffer, const std::vector<int32_t>& gids, const glm::mat4& view) {
        CTilemapBuffer::TilesetDrawInfos infos;
        const size_t count = buffer.get_tiles_to_render(gids, view, infos).size();
        benchmark::DoNotOptimize(count);
        return count;
    });
}
BENCHMARK(BM_VisibleTiles2048)->Unit(benchmark::kMicrosecond);

// What a draw of that layer works out before it draws: the visible list and each tile's texture and
// tile matrices.
void BM_LayerDrawList2048(benchmark::State& state)
{
    OverLayer2048(state, [](CTilemapBuffer& buffer, const std::vector<int32_t>& gids, const glm::mat4& view) {
        const std::vector<CTilemapBuffer::TileDraw> tiles = buffer.get_tile_draws(gids, view);
        float sum = 0.0f;
        for (const CTilemapBuffer::TileDraw& tile : tiles)
            sum += tile.texture_matrix[2][0] + (*tile.tile_matrix)[0][0];
        benchmark::DoNotOptimize(sum);
        return tiles.size();
    });
}
BENCHMARK(BM_LayerDrawList2048)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zav

BENCHMARK_MAIN();
