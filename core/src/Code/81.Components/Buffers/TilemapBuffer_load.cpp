// Reading a Tiled JSON map: orthogonal, finite, tile sets embedded with one image each. Every
// refusal returns false; nothing is thrown. Sizes are checked before the memory they cost is taken.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "Code/81.Components/Buffers/TilemapBuffer.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Platform/Utf8.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

namespace {

using json = nlohmann::json;



// A JSON number as a 32-bit integer, a fraction truncated toward zero. A gid may be written
// unsigned: it keeps its low 32 bits, so the editor's flip bits make it negative.
bool JsonToInt32(const json& value, int32_t& out, bool low_32_bits = false)
{
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        if (number <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ||
            (low_32_bits && number <= std::numeric_limits<uint32_t>::max())) {
            out = static_cast<int32_t>(static_cast<uint32_t>(number));
            return true;
        }
        return false;
    }
    if (value.is_number_integer()) {
        const int64_t number = value.get<int64_t>();
        if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
            return false;
        out = static_cast<int32_t>(number);
        return true;
    }
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        if (!(number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max()))
            return false;
        out = static_cast<int32_t>(number);
        return true;
    }
    return false;
}

// What a map would cost, counted from its text before any of it is kept: the declared size, the
// layers and each layer's cells. Stops at the first bound passed, so a hostile file costs one pass
// over its bytes and no memory.
class MapCensus final : public nlohmann::json_sax<json> {
public:
    // Why the map is refused, or empty; the parse stopped early when it is not.
    std::wstring refusal;
    bool syntax_error = false;
    // The parser's own words for it.
    std::string syntax_reason;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t value) override { return Size(static_cast<double>(value)) && Value(); }
    bool number_unsigned(number_unsigned_t value) override { return Size(static_cast<double>(value)) && Value(); }
    bool number_float(number_float_t value, const string_t&) override { return Size(value) && Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override
    {
        if (!Value())
            return false;
        if (_layers_open && _depth == 2) {
            _layer_key.clear();
            if (++_layers > CTilemapBuffer::kMaxLayers) {
                refusal = fmt::format(L"more than the {} layers a map may have", CTilemapBuffer::kMaxLayers);
                return false;
            }
        }
        ++_depth;
        return true;
    }
    bool key(string_t& name) override
    {
        if (_depth == 1)
            _root_key = name;
        else if (_depth == 3 && _layers_open)
            _layer_key = name;
        return true;
    }
    bool end_object() override
    {
        --_depth;
        return true;
    }
    bool start_array(std::size_t) override
    {
        if (!Value())
            return false;
        if (_depth == 1 && _root_key == "layers")
            _layers_open = true;
        else if (_depth == 3 && _layers_open && _layer_key == "data") {
            _data_open = true;
            _cells = 0;
        }
        ++_depth;
        return true;
    }
    bool end_array() override
    {
        --_depth;
        if (_depth == 1)
            _layers_open = false;
        else if (_depth == 3)
            _data_open = false;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override
    {
        syntax_error = true;
        syntax_reason = error.what();
        return false;
    }
    // After the pass: sizes may follow the layers, so the longest layer is measured against them last.
    void Finish()
    {
        if (refusal.empty() && !syntax_error && _width > 0 && _height > 0 &&
            _longest_cells > static_cast<int64_t>(_width * _height))
            refusal = fmt::format(L"layer {} holds more than the {} cells of the map", _longest_layer,
                                  static_cast<int64_t>(_width * _height));
    }

private:
    // A cell of the open layer's data: at most the declared cells, or the bound before both sizes are read.
    bool Value()
    {
        if (!_data_open || _depth != 4)
            return true;
        const int64_t limit =
            _width > 0 && _height > 0 ? static_cast<int64_t>(_width * _height) : CTilemapBuffer::kMaxCells;
        if (++_cells > limit) {
            refusal = fmt::format(L"layer {} holds more than the {} cells of the map", _layers, limit);
            return false;
        }
        if (_cells > _longest_cells)
            _longest_cells = _cells, _longest_layer = _layers;
        return true;
    }
    // The root's width and height, refused together as soon as they declare too many cells.
    bool Size(double value)
    {
        if (_depth != 1 || (_root_key != "width" && _root_key != "height"))
            return true;
        (_root_key == "width" ? _width : _height) = std::clamp(std::trunc(value), 0.0, 1e15);
        if (_width > 0 && _height > 0 && _width * _height > static_cast<double>(CTilemapBuffer::kMaxCells)) {
            refusal = fmt::format(L"{} x {} cells, more than the {} a map may have", static_cast<int64_t>(_width),
                                  static_cast<int64_t>(_height), CTilemapBuffer::kMaxCells);
            return false;
        }
        return true;
    }

    int _depth = 0;
    std::string _root_key, _layer_key;
    bool _layers_open = false, _data_open = false;
    int64_t _layers = 0, _cells = 0, _longest_cells = 0, _longest_layer = 0;
    double _width = 0.0, _height = 0.0;
};

// Why the map is in a form the reader does not read (infinite, encoded layers), or nothing.
std::wstring UnreadForm(const json& root)
{
    const auto infinite = root.find("infinite");
    if (infinite != root.end() && infinite->is_boolean() && infinite->get<bool>())
        return L"infinite maps (layers of chunks) are not read; save the map with a fixed size";
    const auto layers = root.find("layers");
    if (layers == root.end() || !layers->is_array())
        return {};
    for (const json& layer : *layers) {
        if (!layer.is_object())
            continue;
        const auto encoding = layer.find("encoding");
        const auto data = layer.find("data");
        const bool named = encoding != layer.end() && encoding->is_string();
        const bool encoded = encoding != layer.end() && !(named && encoding->get<std::string>() == "csv");
        if (!encoded && !(data != layer.end() && data->is_string()))
            continue;
        const auto name = layer.find("name");
        const std::string layerName = name != layer.end() && name->is_string() ? name->get<std::string>() : "";
        return fmt::format(L"layer '{}': {}-encoded layers are not read; save the map with CSV/array layer data",
                           NHelper::s2ws(layerName), NHelper::s2ws(named ? encoding->get<std::string>() : "base64"));
    }
    return {};
}

}  // namespace

bool CTilemapBuffer::loadFromStream(const std::shared_ptr<NStream>& stream)
{
    _load_error.clear();
    if (!stream)
        return false;
    _filepath = stream->GetFilepath();
    const std::wstring& path = _filepath.GetFilepathFromTop();
    const std::string& bytes = stream->GetData();
    if (bytes.size() > kMaxFileBytes) {
        _load_error = fmt::format(L"tile map '{}' refused: {} bytes, more than the {} a map may have", path,
                                  bytes.size(), kMaxFileBytes);
        return false;
    }
    MapCensus census;
    json::sax_parse(bytes, &census);
    census.Finish();
    if (!census.refusal.empty()) {
        _load_error = fmt::format(L"tile map '{}' refused: {}", path, census.refusal);
        return false;
    }
    const json root = census.syntax_error ? json(json::value_t::discarded) : json::parse(bytes, nullptr, false, false);
    if (root.is_discarded()) {
        ZAV_LOG_ERROR(L"invalid json. filepath: '{}'. error: '{}'", path, Utf8::DecodeEscaped(census.syntax_reason));
        return false;
    }
    const auto refuse = [this, &path](std::wstring what) {
        _load_error = fmt::format(L"tile map '{}' refused: {}", path, what);
        return false;
    };
    if (!root.is_object())
        return refuse(fmt::format(L"its top level is a JSON {}, not an object", NHelper::s2ws(root.type_name())));
    // What the reader does not read is said before anything of the map is fetched.
    if (const std::wstring unread = UnreadForm(root); !unread.empty())
        return refuse(unread);
    // A number the loader reads: missing, of another type or outside 32 bits refuses the load.
    bool out_of_range = false;
    const auto number = [&out_of_range](const json& object, const char* key, int32_t& out) {
        const auto found = object.find(key);
        if (found == object.end() || !found->is_number())
            return false;
        if (!JsonToInt32(*found, out)) {
            out_of_range = true;
            return false;
        }
        return true;
    };
    const auto number_refusal = [&](const char* key) {
        if (out_of_range)
            return refuse(fmt::format(L"\"{}\" is outside the 32-bit range", NHelper::s2ws(key)));
        return false;
    };

    // The map's size first: a hostile size is refused before anything is fetched or kept.
    int32_t width = 0, height = 0, tile_width = 0, tile_height = 0;
    if (!number(root, "width", width))
        return number_refusal("width");
    if (!number(root, "height", height))
        return number_refusal("height");
    if (!number(root, "tilewidth", tile_width))
        return number_refusal("tilewidth");
    if (!number(root, "tileheight", tile_height))
        return number_refusal("tileheight");
    if (width < 1 || height < 1)
        return refuse(fmt::format(L"{} x {} cells; a map needs at least one", width, height));
    if (static_cast<int64_t>(width) * height > kMaxCells)
        return refuse(fmt::format(L"{} x {} cells, more than the {} a map may have", width, height, kMaxCells));
    if (tile_width < 1 || tile_height < 1)
        return refuse(fmt::format(L"tile size {} x {}; tiles need at least one pixel", tile_width, tile_height));
    constexpr int64_t kMaxPixels = int64_t{1} << 31;
    if (static_cast<int64_t>(width) * tile_width >= kMaxPixels ||
        static_cast<int64_t>(height) * tile_height >= kMaxPixels)
        return refuse(fmt::format(L"{} x {} cells of {} x {} pixels are too many pixels", width, height, tile_width,
                                  tile_height));

    const auto tilesets = root.find("tilesets");
    if (tilesets == root.end() || !tilesets->is_array())
        return false;
    const std::wstring& top = path;
    const std::wstring folder = top.substr(0, top.rfind(L'/'));
    for (const json& tileset : *tilesets) {
        if (!tileset.is_object())
            return false;
        const auto image = tileset.find("image");
        if (image == tileset.end() || !image->is_string())
            return false;
        std::wstring relative = NHelper::s2ws(image->get<std::string>());
        std::replace(relative.begin(), relative.end(), L'\\', L'/');
        if (relative.size() <= 2 || relative.compare(0, 2, L"./") != 0) {
            ZAV_LOG_ERROR(L"relative_filepath: '{}' does not start with './'", relative);
            return false;
        }
        // Read in this order: the first one missing or out of range refuses the load.
        constexpr std::pair<const char*, int32_t TilesetInfo::*> kTilesetNumbers[] = {
            {"firstgid", &TilesetInfo::firstgid},       {"tilewidth", &TilesetInfo::tile_width},
            {"tileheight", &TilesetInfo::tile_height},  {"imagewidth", &TilesetInfo::image_width},
            {"imageheight", &TilesetInfo::image_height}, {"margin", &TilesetInfo::margin},
            {"spacing", &TilesetInfo::spacing},         {"columns", &TilesetInfo::columns},
            {"tilecount", &TilesetInfo::tile_count},
        };
        TilesetInfo info;
        for (const auto& [key, member] : kTilesetNumbers)
            if (!number(tileset, key, info.*member))
                return number_refusal(key);
        if (info.tile_width < 1 || info.tile_height < 1 || info.image_width < 1 || info.image_height < 1 ||
            info.columns < 1)
            return refuse(fmt::format(L"tile set '{}' has tile size {} x {}, image size {} x {} and {} columns; "
                                      L"each needs at least 1",
                                      relative, info.tile_width, info.tile_height, info.image_width,
                                      info.image_height, info.columns));
        if (info.firstgid < 1 || info.margin < 0 || info.spacing < 0 || info.tile_count < 0)
            return refuse(fmt::format(L"tile set '{}' has firstgid {}, margin {}, spacing {} and {} tiles; gids "
                                      L"start at 1 and the others cannot be negative",
                                      relative, info.firstgid, info.margin, info.spacing, info.tile_count));
        // Every tile's rectangle lies inside the image, so no draw samples past its edge.
        const int64_t rows = (int64_t{info.tile_count} + info.columns - 1) / info.columns;
        const auto extent = [&info](int64_t count, int32_t tile) {
            return count < 1 ? int64_t{0} : info.margin + count * tile + (count - 1) * int64_t{info.spacing};
        };
        const int64_t needed_width = extent(std::min<int64_t>(info.columns, info.tile_count), info.tile_width);
        const int64_t needed_height = extent(rows, info.tile_height);
        if (needed_width > info.image_width || needed_height > info.image_height)
            return refuse(fmt::format(L"tile set '{}' needs an image of {} x {} pixels for {} tiles in {} columns "
                                      L"with margin {} and spacing {}; its image is {} x {}",
                                      relative, needed_width, needed_height, info.tile_count, info.columns,
                                      info.margin, info.spacing, info.image_width, info.image_height));

        const NFilepath image_path(folder + L"/" + relative.substr(2));
        // A missing picture is the map's mistake: named once, as the map names it, not as a failed
        // texture and then a failed map.
        if (CStreamLoadMgr::Exists() &&
            !CStreamLoadMgr::GetInstance().get_stream_createIfNone(image_path, StreamLifetime::temporary,
                                                                   CStreamLoadMgr::GetPath::data_dir))
            return refuse(fmt::format(L"its tile set picture '{}' ({}) does not exist", relative,
                                      image_path.GetFilepathFromTop()));
        const std::shared_ptr<Texture> texture =
            CTextureMgr::Exists() ? CTextureMgr::GetInstance().GetResource(image_path, StreamLifetime::temporary)
                                  : nullptr;
        if (!texture)
            return false;
        texture->setSmooth(false);

        if (const auto tiles = tileset.find("tiles"); tiles != tileset.end()) {
            if (!tiles->is_array())
                return false;
            for (const json& tile : *tiles) {
                if (!tile.is_object())
                    continue;
                const auto animation = tile.find("animation");
                if (animation == tile.end())
                    continue;
                if (!animation->is_array())
                    return false;
                int32_t id = 0;
                if (!number(tile, "id", id))
                    return number_refusal("id");
                if (id < 0 || id >= info.tile_count)
                    return refuse(fmt::format(L"tile set '{}' animates tile {} of its {}", relative, id,
                                              info.tile_count));
                TileAnimation& entry = info.animations[id];
                for (const json& frame : *animation) {
                    if (!frame.is_object())
                        return false;
                    int32_t tile_id = 0, duration = 0;
                    if (!number(frame, "tileid", tile_id))
                        return number_refusal("tileid");
                    if (!number(frame, "duration", duration))
                        return number_refusal("duration");
                    if (tile_id < 0 || tile_id >= info.tile_count || duration < 0)
                        return refuse(fmt::format(L"tile set '{}' animates tile {} with a frame of tile {} for {} "
                                                  L"ms; it has {} tiles and durations cannot be negative",
                                                  relative, id, tile_id, duration, info.tile_count));
                    entry.frames.push_back({tile_id, static_cast<double>(duration)});
                    entry.total_duration_ms += duration;
                }
            }
        }
        const int32_t index = static_cast<int32_t>(_tileset_infos.size());
        _tileset_filepaths.push_back(image_path);
        _tileset_textures.push_back(texture);
        _tileset_infos.push_back(std::move(info));
        _firstgid_to_tileset_filepath[_tileset_infos.back().firstgid] = index;
        const TilesetInfo& first = _tileset_infos.front();
        const TilesetInfo& added = _tileset_infos.back();
        if (added.tile_width != first.tile_width || added.tile_height != first.tile_height ||
            added.margin != first.margin || added.spacing != first.spacing) {
            ZAV_LOG_ERROR(L"embedded tilsets cannot have varying properties");
            return false;
        }
    }
    std::set<std::wstring> images;
    for (const NFilepath& image : _tileset_filepaths)
        if (!images.insert(image.GetFilepathFromTop()).second)
            return false;

    const auto infinite = root.find("infinite");
    if (infinite == root.end() || !infinite->is_boolean() || infinite->get<bool>())
        return false;
    const auto orientation = root.find("orientation");
    if (orientation == root.end() || !orientation->is_string())
        return false;
    if (orientation->get<std::string>() != "orthogonal")
        return refuse(fmt::format(L"{} maps are not read; only orthogonal ones are",
                                  NHelper::s2ws(orientation->get<std::string>())));
    _map_width = width;
    _map_height = height;
    _tile_width = tile_width;
    _tile_height = tile_height;

    const auto layers = root.find("layers");
    if (layers == root.end() || !layers->is_array())
        return false;
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (const json& layer : *layers) {
        if (!layer.is_object())
            return false;
        const auto name = layer.find("name");
        if (name == layer.end() || !name->is_string())
            return false;
        const auto type = layer.find("type");
        if (type == layer.end() || !type->is_string())
            return false;
        if (type->get<std::string>() != "tilelayer")
            continue;
        const std::wstring layer_name = NHelper::s2ws(name->get<std::string>());
        const auto visible = layer.find("visible");
        if (visible == layer.end() || !visible->is_boolean())
            return false;
        const auto data = layer.find("data");
        if (data == layer.end() || !data->is_array())
            return false;
        if (data->size() != cells)
            return refuse(fmt::format(L"layer '{}' holds {} cells where the map has {}", layer_name, data->size(),
                                      cells));
        LayerInfo& info = _layer_info[layer_name];
        info.visible = visible->get<bool>();
        info.gids.reserve(info.gids.size() + cells);
        for (const json& gid : *data) {
            int32_t value = 0;
            if (!gid.is_number())
                return false;
            if (!JsonToInt32(gid, value, true))
                return refuse(fmt::format(L"layer '{}' holds a gid outside the 32-bit range", layer_name));
            info.gids.push_back(value);
        }
        _layer_names.push_back(layer_name);
    }
    ReportUnknownGids();
    _tileset_infos.shrink_to_fit();
    _tileset_textures.shrink_to_fit();
    return true;
}

bool CTilemapBuffer::ResolveGid(int32_t gid, int32_t& tileset_index, int32_t& local_id) const
{
    if (gid <= 0)
        return false;
    auto found = _firstgid_to_tileset_filepath.upper_bound(gid);
    if (found == _firstgid_to_tileset_filepath.begin())
        return false;
    --found;
    tileset_index = found->second;
    local_id = gid - found->first;
    if (tileset_index < 0 || tileset_index >= static_cast<int32_t>(_tileset_infos.size()))
        return false;
    return local_id < _tileset_infos[tileset_index].tile_count;
}

void CTilemapBuffer::ReportUnknownGids()
{
    std::set<std::wstring> reported;
    for (const std::wstring& name : _layer_names) {
        if (!reported.insert(name).second)
            continue;
        const LayerInfo& layer = _layer_info[name];
        int64_t count = 0;
        size_t first = 0;
        for (size_t cell = 0; cell < layer.gids.size(); ++cell) {
            int32_t index = 0, local = 0;
            if (layer.gids[cell] == 0 || ResolveGid(layer.gids[cell], index, local))
                continue;
            if (count++ == 0)
                first = cell;
        }
        if (count > 0)
            ZAV_LOG_ERROR(L"tile map '{}', layer '{}': {} cells hold gids of no tile set (flip bits are not "
                          L"read), first at column {}, row {} with gid {}; they draw nothing",
                          _filepath.GetFilepathFromTop(), name, count, first % static_cast<size_t>(_map_width),
                          first / static_cast<size_t>(_map_width), layer.gids[first]);
    }
}

}  // namespace zav
