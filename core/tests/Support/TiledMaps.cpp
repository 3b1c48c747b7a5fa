/*
 * Turns the map structs into JSON text from the inside out: a map joins the text of its tile sets
 * and layers, and each of those formats its own fields. The picture functions work the other way
 * round, finding for each pixel the tile it falls in and that tile's colour.
 */
#include "Support/TiledMaps.h"

#include <fmt/format.h>

namespace zav::Testing {

std::string TiledTileset::Json() const
{
    std::string text = fmt::format(
        R"({{"firstgid":{},"image":"{}","tilewidth":{},"tileheight":{},"imagewidth":{},"imageheight":{},)"
        R"("margin":{},"spacing":{},"columns":{},"tilecount":{},"name":"set")",
        firstgid, image, tile_width, tile_height, image_width, image_height, margin, spacing, columns, tile_count);
    // The object is left open above so that this optional key can be added before the closing
    // brace; the text goes in as it stands and must already be a JSON array.
    if (!tiles.empty())
        text += R"(,"tiles":)" + tiles;
    return text + "}";
}

std::string TiledLayer::Json() const
{
    std::string numbers;
    for (const int64_t gid : data)
        numbers += (numbers.empty() ? "" : ",") + std::to_string(gid);
    return fmt::format(R"({{"name":"{}","type":"{}","visible":{},"opacity":1,"id":7,"data":[{}]}})", name, type,
                       visible ? "true" : "false", numbers);
}

std::string TiledMap::Json() const
{
    std::string sets, layer_text;
    for (const TiledTileset& set : tilesets)
        sets += (sets.empty() ? "" : ",") + set.Json();
    for (const TiledLayer& layer : layers)
        layer_text += (layer_text.empty() ? "" : ",") + layer.Json();
    // rest is pasted between two commas, so it must hold at least one key and no comma at either
    // end.
    return fmt::format(R"({{"width":{},"height":{},"tilewidth":{},"tileheight":{},{},"tilesets":[{}],"layers":[{}]}})",
                       width, height, tile_width, tile_height, rest, sets, layer_text);
}

std::string TiledAnimation(int id, const std::vector<std::pair<int, int>>& frames)
{
    std::string text;
    for (const auto& [tile, duration] : frames)
        text += fmt::format(R"({}{{"tileid":{},"duration":{}}})", text.empty() ? "" : ",", tile, duration);
    return fmt::format(R"({{"id":{},"animation":[{}]}})", id, text);
}

std::string TilesPng(int w, int h, int tw, int th, const std::vector<Rgba>& colours)
{
    const int columns = w / tw;
    return PngBytes(w, h, [&](int x, int y) -> Rgba {
        // In a picture 64 wide with 32 x 32 tiles, pixel (40, 35) gives 1 * 2 + 1, tile 3.
        const size_t tile = static_cast<size_t>((y / th) * columns + x / tw);
        // When w is no multiple of tw, the strip left over on the right would otherwise take the
        // colours of the next row's tiles.
        return x / tw < columns && tile < colours.size() ? colours[tile] : Rgba{0, 0, 0, 0};
    });
}

std::string SpacedTilesPng(int columns, int rows, int tw, int th, int margin, int spacing,
                           const std::vector<Rgba>& colours, Rgba gap)
{
    const int w = 2 * margin + columns * tw + (columns - 1) * spacing;
    const int h = 2 * margin + rows * th + (rows - 1) * spacing;
    return PngBytes(w, h, [&](int x, int y) -> Rgba {
        const int dx = x - margin, dy = y - margin;
        // Integer division rounds towards zero, so without this check a pixel in the left or top
        // margin would count as part of the first column or row.
        if (dx < 0 || dy < 0)
            return gap;
        const int column = dx / (tw + spacing), row = dy / (th + spacing);
        // A tile and the spacing after it form one step. With tw 16, spacing 2 and margin 1, x =
        // 17 leaves remainder 16 and is gap, while x = 19 starts column 1. The column and row
        // checks catch a far margin wider than the spacing.
        if (column >= columns || row >= rows || dx % (tw + spacing) >= tw || dy % (th + spacing) >= th)
            return gap;
        const size_t tile = static_cast<size_t>(row * columns + column);
        return tile < colours.size() ? colours[tile] : gap;
    });
}

}  // namespace zav::Testing
