// A texture atlas read from its text form: pages (one image each) and the named regions on them.
// The page images are loaded through a TextureLoader once the whole text has been read.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zav::Spine {

class TextureLoader;

struct AtlasPage {
    std::string name;  // the image's file name as the atlas gives it
    int width = 0;
    int height = 0;
    void* texture = nullptr;  // what the loader put in, or null
};

struct AtlasRegion {
    std::string name;
    AtlasPage* page = nullptr;
    // The stored rectangle on the page, counted from its top-left: (u, v) to (u2, v2).
    float u = 0, v = 0, u2 = 0, v2 = 0;
    // Drawn size; a rotated region is stored turned 90° clockwise (height across, width down).
    int width = 0, height = 0;
    // A trimmed region's place in its original image, counted from the original's bottom-left.
    int offsetX = 0, offsetY = 0, originalWidth = 0, originalHeight = 0;
    bool rotate = false;
    int index = -1;

    // Page coordinates of a point of the upright image, given as fractions (s across, t down).
    std::array<float, 2> uvAt(float s, float t) const;
};

class Atlas {
public:
    // The text is read at once; a text that does not read leaves the atlas empty with getError()
    // set and asks the loader for nothing. dir is the atlas's folder (no trailing slash).
    Atlas(const char* data, std::size_t length, const std::string& dir, TextureLoader* loader,
          bool createTexture = true);
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    // Empty when the text was read.
    const std::string& getError() const { return _error; }
    const std::vector<std::unique_ptr<AtlasPage>>& getPages() const { return _pages; }
    const std::vector<AtlasRegion>& getRegions() const { return _regions; }
    // The region of that name, or null.
    const AtlasRegion* findRegion(std::string_view name) const;

private:
    bool parse(std::string_view text);

    std::vector<std::unique_ptr<AtlasPage>> _pages;
    std::vector<AtlasRegion> _regions;
    // Region index by name; the first of a name wins.
    std::unordered_map<std::string, std::size_t> _by_name;
    TextureLoader* _loader;
    std::string _error;
};

}  // namespace zav::Spine
