// Tiled JSON maps and tile-set pictures written by tests: a map is built from its tile sets and
// layers, each field defaulting to a small valid value, and turned into the file's text.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Support/PngFiles.h"

namespace zav::Testing {

struct TiledTileset {
    TiledTileset() = default;
    TiledTileset(int first, std::string image_path, int tw = 32, int th = 32, int iw = 64, int ih = 64, int cols = 2,
                 int count = 4, std::string tiles_text = "")
        : firstgid(first), image(std::move(image_path)), tile_width(tw), tile_height(th), image_width(iw),
          image_height(ih), columns(cols), tile_count(count), tiles(std::move(tiles_text))
    {
    }
    int firstgid = 1;
    std::string image = "./tiles.png";
    int tile_width = 32, tile_height = 32;
    int image_width = 64, image_height = 64;
    int columns = 2, tile_count = 4;
    int margin = 0, spacing = 0;
    // The "tiles" array's text, or empty for none.
    std::string tiles;
    std::string Json() const;
};

struct TiledLayer {
    TiledLayer() = default;
    TiledLayer(std::string layer_name, std::vector<int64_t> gids, bool shown = true, std::string layer_type = "tilelayer")
        : name(std::move(layer_name)), data(std::move(gids)), visible(shown), type(std::move(layer_type))
    {
    }
    std::string name = "ground";
    std::vector<int64_t> data;
    bool visible = true;
    std::string type = "tilelayer";
    std::string Json() const;
};

struct TiledMap {
    int width = 4, height = 3;
    int tile_width = 32, tile_height = 32;
    std::vector<TiledTileset> tilesets{TiledTileset{}};
    std::vector<TiledLayer> layers;
    // The keys after the sizes.
    std::string rest = R"("infinite":false,"orientation":"orthogonal")";
    std::string Json() const;
};

// An animated tile's "tiles" entry: tile id, then (tileid, duration) per frame.
std::string TiledAnimation(int id, const std::vector<std::pair<int, int>>& frames);

// A w x h picture cut into tiles of tw x th, coloured in order from the top-left, row by row;
// cells past the colours are transparent.
std::string TilesPng(int w, int h, int tw, int th, const std::vector<Rgba>& colours);

// A tile set picture of columns x rows tiles of tw x th, margin pixels in from the edges and spacing
// pixels apart, each a flat colour in order from the top-left; every pixel outside a tile is gap.
std::string SpacedTilesPng(int columns, int rows, int tw, int th, int margin, int spacing,
                           const std::vector<Rgba>& colours, Rgba gap);

}  // namespace zav::Testing
