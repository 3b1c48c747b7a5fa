/*
 * Reads atlas text into pages and regions and answers lookups by region name. Parsing takes two
 * passes: the first walks the lines, tracking the open page and region, and the second turns each
 * region's pixel bounds into page fractions and indexes its name. Textures are requested only
 * after both passes succeed, and the destructor hands them back, so the loader must outlive the
 * atlas. Regions point at their pages, which are allocated one by one and so stay put while the
 * list grows.
 */
#include "Platform/Spine/Atlas.h"

#include <charconv>
#include <optional>

#include "Platform/Spine/Limits.h"
#include "Platform/Spine/TextureLoader.h"

namespace zav::Spine {

namespace {

// Gives a view into the same text without copying. Dropping the carriage return lets files with
// Windows line ends read the same.
std::string_view Trim(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

// Comma-separated integers; false unless there are exactly `count`.
bool ReadInts(std::string_view text, int* out, std::size_t count)
{
    std::size_t read = 0;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = Trim(text.substr(0, comma));
        // Tested before the number is stored, so an extra item never writes past the end of out.
        if (read == count)
            return false;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), out[read]);
        // The whole item must be a number that fits an int: "12px" fails, and so does the empty
        // item after a trailing comma. Earlier items have been written to out by then.
        if (ec != std::errc() || end != item.data() + item.size() || item.empty())
            return false;
        ++read;
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return read == count;
}

}  // namespace

// The fractions are not clamped. For a turned region the upright top-right corner (1, 0) gives (u,
// v), the stored top-left.
std::array<float, 2> AtlasRegion::uvAt(float s, float t) const
{
    // Turned a quarter anticlockwise in the page: the upright bottom edge lies along the stored
    // right, the upright top-left corner at the stored bottom-left.
    if (rotate)
        return {u + t * (u2 - u), v + (1.0f - s) * (v2 - v)};
    return {u + s * (u2 - u), v + t * (v2 - v)};
}

Atlas::Atlas(const char* data, std::size_t length, const std::string& dir, TextureLoader* loader, bool createTexture)
    : _loader(loader)
{
    if (length > kMaxTextBytes) {
        _error = "atlas text larger than 16 MiB";
        return;
    }
    if (!parse(std::string_view(data, length))) {
        _pages.clear();
        _regions.clear();
        return;
    }
    if (!createTexture || !_loader)
        return;
    // Page names are relative to the atlas's folder: dir "a/b" and page "hero.png" load
    // "a/b/hero.png".
    for (const std::unique_ptr<AtlasPage>& page : _pages)
        _loader->load(*page, dir.empty() ? page->name : dir + "/" + page->name);
}

Atlas::~Atlas()
{
    if (!_loader)
        return;
    // A page whose texture is null has nothing to hand back.
    for (const std::unique_ptr<AtlasPage>& page : _pages)
        if (page->texture)
            _loader->unload(page->texture);
}

const AtlasRegion* Atlas::findRegion(std::string_view name) const
{
    // The map is keyed by std::string, so the view is copied for the lookup. The result points
    // into _regions and must not be used after the atlas is gone.
    const auto found = _by_name.find(std::string(name));
    return found == _by_name.end() ? nullptr : &_regions[found->second];
}

bool Atlas::parse(std::string_view text)
{
    AtlasPage* page = nullptr;
    AtlasRegion* region = nullptr;
    bool page_has_size = false;
    // Read as given; placed once the region's rotation is known.
    std::vector<std::optional<std::array<int, 4>>> bounds;
    const auto finish_page = [&]() {
        if (page && !page_has_size) {
            _error = "page " + page->name + " has no size";
            return false;
        }
        return true;
    };
    const auto fail_region = [&](const std::string& why) {
        _error = "region " + region->name + ": " + why;
        return false;
    };
    // With a page still open at the end of the text, one more pass sees an empty line and closes
    // it, so the last page's size is checked too.
    while (!text.empty() || page) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) {
            // A blank line ends the page block; so does the end of the text.
            if (!finish_page())
                return false;
            page = nullptr;
            region = nullptr;
            if (text.empty())
                break;
            continue;
        }
        const std::size_t colon = line.find(':');
        // Tested before the colon matters, so the first line of a block is the page's name even if
        // it contains one.
        if (!page) {
            _pages.push_back(std::make_unique<AtlasPage>());
            page = _pages.back().get();
            page->name = std::string(line);
            page_has_size = false;
            continue;
        }
        if (colon == std::string_view::npos) {
            _regions.push_back(AtlasRegion{});
            bounds.emplace_back();
            // Taken anew after each push_back, which may move the regions; bounds grows in step,
            // so both lists share an index.
            region = &_regions.back();
            region->name = std::string(line);
            region->page = page;
            continue;
        }
        const std::string_view key = Trim(line.substr(0, colon));
        const std::string_view value = Trim(line.substr(colon + 1));
        // Keys before the first region belong to the page. Only the size is used, and other keys
        // are skipped.
        if (!region) {
            if (key == "size") {
                int size[2];
                // Zero is refused because the size later divides the region's coordinates.
                if (!ReadInts(value, size, 2) || size[0] <= 0 || size[1] <= 0) {
                    _error = "page " + page->name + ": size is not two positive numbers";
                    return false;
                }
                page->width = size[0];
                page->height = size[1];
                page_has_size = true;
            }
            continue;
        }
        if (!page_has_size) {
            _error = "page " + page->name + " has no size";
            return false;
        }
        if (key == "bounds") {
            std::array<int, 4> b{};
            // Only the width and height are checked here; the position is checked against the page
            // in the second pass.
            if (!ReadInts(value, b.data(), 4) || b[2] < 0 || b[3] < 0)
                return fail_region("bounds are not four numbers");
            bounds.back() = b;
        } else if (key == "offsets") {
            int o[4];
            // Original sizes must be positive, which leaves 0 to mean that no offsets were given.
            if (!ReadInts(value, o, 4) || o[2] <= 0 || o[3] <= 0)
                return fail_region("offsets are not four numbers");
            region->offsetX = o[0];
            region->offsetY = o[1];
            region->originalWidth = o[2];
            region->originalHeight = o[3];
        } else if (key == "rotate") {
            if (value == "true" || value == "90")
                region->rotate = true;
            else if (value == "false" || value == "0")
                region->rotate = false;
            else
                return fail_region("rotate is not true, false, 90 or 0");
        } else if (key == "index") {
            int index = -1;
            if (!ReadInts(value, &index, 1))
                return fail_region("index is not a number");
            region->index = index;
        }
    }
    // A separate pass, because rotate may follow bounds in the text and decides which side lies
    // across.
    for (std::size_t i = 0; i < _regions.size(); ++i) {
        AtlasRegion& r = _regions[i];
        if (!bounds[i]) {
            _error = "region " + r.name + " has no bounds";
            return false;
        }
        const std::array<int, 4>& b = *bounds[i];
        r.width = b[2];
        r.height = b[3];
        // The stored rectangle; a turned region is stored height across and width down.
        const int across = r.rotate ? b[3] : b[2];
        // Bounds 10, 20, 30, 50 on a turned region cover 50 across and 30 down, so x 10 to 60 and
        // y 20 to 50.
        const int down = r.rotate ? b[2] : b[3];
        const AtlasPage& p = *r.page;
        // Compared as differences: x + width may not fit an int.
        if (b[0] < 0 || b[1] < 0 || b[0] > p.width - across || b[1] > p.height - down) {
            _error = "region " + r.name + ": reaches past its page";
            return false;
        }
        const float w = static_cast<float>(p.width);
        const float h = static_cast<float>(p.height);
        r.u = static_cast<float>(b[0]) / w;
        r.v = static_cast<float>(b[1]) / h;
        // The sum cannot overflow after the check above. On a page 256 wide, x 64 and 32 across
        // give u 0.25 and u2 0.375.
        r.u2 = static_cast<float>(b[0] + across) / w;
        r.v2 = static_cast<float>(b[1] + down) / h;
        // An untrimmed region is its own original, with the upright size whether or not it is
        // turned.
        if (r.originalWidth == 0) {
            r.originalWidth = b[2];
            r.originalHeight = b[3];
        }
        // emplace leaves an existing name alone, so a later duplicate is reached only through
        // getRegions.
        _by_name.emplace(r.name, i);
    }
    return true;
}

}  // namespace zav::Spine
