// Writes the sample game's generated media into a game folder:
//   Data/BGM/theme.ogg      a 4 s loop of soft sine notes, 22050 Hz mono Ogg Vorbis.
//   Data/Voices/hello.ogg   about 1 s of "speech": four vowel-like syllables whose pitch rises and
//                           falls, 22050 Hz mono Ogg Vorbis.
//   Data/Images/room.png    a 320x180 room: wall, window and floor in flat colours.
//   Data/Images/hero.png    a 128x128 character on a round body, its corners transparent.
//   Data/Images/wipe.png    a 64x8 rule image: grey rising from black on the left to white on the right.
//   Data/Images/choice.png, choice_over.png, choice_down.png
//                           400x64 choice panels: dark, lit under the pointer, pressed.
//   Data/Images/lantern.json, lantern.atlas, lantern.png
//                           a paper lantern hanging on a cord, swaying a few degrees each way
//                           ("sway"); the lantern is stored turned in its 64x48 page.
//   Data/Maps/floor.json    a 12x3 Tiled map of 32-pixel tiles, one tile layer "ground" in a
//                           checker of the two floor tiles, its only empty cell at (5, 0).
//   Data/Maps/floor_tiles.png  the map's tile set: two 32x32 tiles, light and dark stone.
//   Data/Images/walker.png  a 128x256 walking sheet of a cat: 8 rows of 4 frames of 32x32 (idle and
//                           walking, each way), its legs stepping in the walk frames.
//   Data/Images/slider_track.png  a 200x8 groove for the music-volume slider.
//   Data/Images/knob.png    a 24x24 light disc, the slider's knob; its corners transparent.
//   Data/Models/gift.glb    a warm-coloured unit box with normals, turned so that three of its faces
//                           show, written by tinygltf's writer.
//   Data/Movies/clip.webm   2 s of 320x180 VP8 with a soft Vorbis chime (SampleMovie.cpp).
//   Data/Images/panel.png   a 64x64 frame for the text box: a light 16-pixel border around a dark,
//                           half-transparent middle.
//   Data/Images/mote.png    a 6x6 soft white dot, a mote of dust.
//   Data/Movies/sky.mpg     a 2 s loop of 248x208 MPEG-1 clouds drifting, no sound (SampleMovie.cpp).
//   Data/Movies/outro.ogv   2 s of 320x180 Theora, a sinking sun, with a soft Vorbis chime.
// Usage: zavren_sample_assets <game folder>   (games/sample for the committed files)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sndfile.h>
#include <tiny_gltf.h>

#include "CubeMesh.h"
#include "SampleMovie.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// Half a second per note; every note fades in and out, so the loop's seam (and every note change)
// falls on silence and does not click.
std::vector<float> ThemeSamples()
{
    const double notes_hz[] = {523.25, 659.26, 783.99, 880.00, 783.99, 659.26, 587.33, 523.25};
    const int note_frames = kRate / 2;
    const int attack = kRate * 20 / 1000;
    const int release = kRate * 120 / 1000;
    std::vector<float> samples;
    samples.reserve(std::size(notes_hz) * note_frames);
    for (const double hz : notes_hz) {
        for (int i = 0; i < note_frames; ++i) {
            double envelope = 1.0;
            if (i < attack)
                envelope = static_cast<double>(i) / attack;
            else if (i >= note_frames - release)
                envelope = static_cast<double>(note_frames - 1 - i) / release;
            // Raised-cosine edges and a gentle decay keep it soft.
            envelope = 0.5 - 0.5 * std::cos(kPi * envelope);
            envelope *= std::exp(-1.5 * i / static_cast<double>(note_frames));
            const double t = static_cast<double>(i) / kRate;
            const double tone = std::sin(2.0 * kPi * hz * t) + 0.25 * std::sin(4.0 * kPi * hz * t);
            samples.push_back(static_cast<float>(0.3 * envelope * tone));
        }
    }
    return samples;
}

// Syllables of a voiced buzz (a fundamental and its harmonics, the ones near two vowel formants
// louder) on a pitch contour that rises to the third syllable and falls at the end, with short
// pauses between them and soft edges so nothing clicks.
std::vector<float> HelloSamples()
{
    struct Syllable {
        double seconds;
        double from_hz;
        double to_hz;
        double formant1;
        double formant2;
    };
    const Syllable syllables[] = {
        {0.18, 170.0, 190.0, 650.0, 1100.0},
        {0.20, 190.0, 230.0, 400.0, 2000.0},
        {0.22, 240.0, 260.0, 700.0, 1200.0},
        {0.26, 220.0, 150.0, 500.0, 900.0},
    };
    const int pause = kRate * 6 / 100;
    std::vector<float> samples(static_cast<size_t>(kRate / 20), 0.0f);
    double phase = 0.0;
    for (const Syllable& syllable : syllables) {
        const int frames = static_cast<int>(syllable.seconds * kRate);
        const int edge = kRate * 30 / 1000;
        for (int i = 0; i < frames; ++i) {
            const double along = static_cast<double>(i) / frames;
            const double hz = syllable.from_hz + (syllable.to_hz - syllable.from_hz) * along;
            phase += 2.0 * kPi * hz / kRate;
            double voice = 0.0;
            for (int harmonic = 1; harmonic <= 12; ++harmonic) {
                const double at = hz * harmonic;
                const double near1 = std::exp(-std::pow((at - syllable.formant1) / 250.0, 2.0));
                const double near2 = std::exp(-std::pow((at - syllable.formant2) / 350.0, 2.0));
                voice += (0.15 / harmonic + near1 + 0.5 * near2) * std::sin(harmonic * phase);
            }
            double envelope = 1.0;
            if (i < edge)
                envelope = static_cast<double>(i) / edge;
            else if (i >= frames - edge)
                envelope = static_cast<double>(frames - 1 - i) / edge;
            envelope = 0.5 - 0.5 * std::cos(kPi * envelope);
            samples.push_back(static_cast<float>(0.12 * envelope * voice));
        }
        samples.insert(samples.end(), static_cast<size_t>(pause), 0.0f);
    }
    return samples;
}

bool WriteOgg(const std::filesystem::path& path, const std::vector<float>& samples)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.string().c_str(), sf_strerror(nullptr));
        return false;
    }
    double quality = 0.5;
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    const auto frames = static_cast<sf_count_t>(samples.size());
    const bool ok = sf_writef_float(file, samples.data(), frames) == frames;
    sf_close(file);
    return ok;
}

using Rgba = std::array<std::uint8_t, 4>;

struct Picture {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> rgba;

    Picture(int width, int height) : w(width), h(height), rgba(static_cast<size_t>(width * height * 4), 0) {}
    void Set(int x, int y, const Rgba& colour)
    {
        const size_t at = static_cast<size_t>((y * w + x) * 4);
        for (size_t i = 0; i < 4; ++i)
            rgba[at + i] = colour[i];
    }
    void Fill(int x0, int y0, int x1, int y1, const Rgba& colour)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Set(x, y, colour);
    }
    // Sets each pixel to the colour paint(x, y) gives; one it gives none keeps its colour.
    template <typename Paint>
    void PaintEach(Paint paint)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (const std::optional<Rgba> colour = paint(x, y))
                    Set(x, y, *colour);
    }
};

// The squared distance of pixel (x, y)'s middle from (cx, cy).
double Distance2(int x, int y, double cx, double cy)
{
    const double dx = x + 0.5 - cx;
    const double dy = y + 0.5 - cy;
    return dx * dx + dy * dy;
}

// Flat areas, so that a picture stretched over the render size keeps their colours away from edges.
Picture Room()
{
    Picture room(320, 180);
    room.Fill(0, 0, 320, 120, {96, 112, 150, 255});    // wall
    room.Fill(0, 120, 320, 180, {120, 84, 52, 255});   // floor
    room.Fill(0, 116, 320, 120, {70, 50, 36, 255});    // skirting
    room.Fill(220, 20, 290, 80, {40, 56, 92, 255});    // window frame
    room.Fill(224, 24, 286, 76, {180, 210, 240, 255});  // sky
    return room;
}

// A round body with a head and two eyes; outside the body's circle everything is transparent.
Picture Hero()
{
    Picture hero(128, 128);
    const auto inside = [](int x, int y, double cx, double cy, double r) { return Distance2(x, y, cx, cy) <= r * r; };
    hero.PaintEach([&inside](int x, int y) -> std::optional<Rgba> {
        if (inside(x, y, 55, 28, 3) || inside(x, y, 73, 28, 3))
            return Rgba{30, 30, 30, 255};  // eyes
        if (inside(x, y, 64, 30, 24))
            return Rgba{246, 208, 170, 255};  // head
        if (inside(x, y, 64, 72, 54))
            return Rgba{214, 84, 60, 255};  // body
        return std::nullopt;
    });
    return hero;
}

// The character's wipe: a rule image fades in its dark parts first, so the left side comes first.
Picture Wipe()
{
    Picture wipe(64, 8);
    wipe.PaintEach([](int x, int) -> std::optional<Rgba> {
        const auto grey = static_cast<std::uint8_t>(x * 255 / 63);
        return Rgba{grey, grey, grey, 255};
    });
    return wipe;
}

// A flat panel inside a two-pixel frame; the flat middle is what a test reads back.
Picture ChoicePanel(const Rgba& fill, const Rgba& frame)
{
    Picture panel(400, 64);
    panel.Fill(0, 0, 400, 64, frame);
    panel.Fill(2, 2, 398, 62, fill);
    return panel;
}

// Upright, 40x56: a glowing paper body between two dark caps, ribbed across.
Picture Lantern()
{
    Picture lantern(40, 56);
    lantern.Fill(10, 0, 30, 6, {60, 40, 30, 255});   // top cap
    lantern.Fill(12, 50, 28, 56, {60, 40, 30, 255});  // bottom cap
    for (int y = 6; y < 50; ++y) {
        for (int x = 0; x < 40; ++x) {
            const double dx = (x + 0.5 - 20.0) / 20.0;
            const double dy = (y + 0.5 - 28.0) / 22.0;
            const double d = dx * dx + dy * dy;
            if (d > 1.0)
                continue;
            if ((y - 6) % 11 == 0)
                lantern.Set(x, y, {190, 100, 40, 255});  // rib
            else if (d < 0.35)
                lantern.Set(x, y, {255, 214, 130, 255});  // glow
            else
                lantern.Set(x, y, {236, 140, 56, 255});  // paper
        }
    }
    return lantern;
}

// The cord (60x4) upright at the top-left; the lantern below it turned clockwise (56 across, 40 down).
Picture LanternPage()
{
    Picture page(64, 48);
    page.Fill(0, 1, 60, 3, {50, 40, 35, 255});
    const Picture lantern = Lantern();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 56; ++x) {
            const size_t at = static_cast<size_t>(((55 - x) * lantern.w + y) * 4);
            page.Set(x, 8 + y, {lantern.rgba[at], lantern.rgba[at + 1], lantern.rgba[at + 2], lantern.rgba[at + 3]});
        }
    return page;
}

constexpr const char* kLanternAtlas =
    "lantern.png\n"
    "size: 64,48\n"
    "filter: Linear,Linear\n"
    "cord\n"
    "  bounds: 0,0,60,4\n"
    "lantern\n"
    "  bounds: 0,8,40,56\n"
    "  rotate: 90\n";

// The root is the hook; the cord hangs 60 down from it and the lantern from the cord's end. The
// whole swings about the hook, the lantern a little behind.
constexpr const char* kLanternSkeleton = R"({
  "skeleton": {"width": 40, "height": 116},
  "bones": [
    {"name": "root"},
    {"name": "cord", "parent": "root", "rotation": -90, "length": 60},
    {"name": "lantern", "parent": "cord", "x": 60}
  ],
  "slots": [
    {"name": "cord", "bone": "cord", "attachment": "cord"},
    {"name": "lantern", "bone": "lantern", "attachment": "lantern"}
  ],
  "skins": [{"name": "default", "attachments": {
    "cord": {"cord": {"x": 30, "width": 60, "height": 4}},
    "lantern": {"lantern": {"x": 28, "rotation": 90, "width": 40, "height": 56}}
  }}],
  "animations": {
    "sway": {"bones": {
      "root": {"rotate": [
        {"time": 0, "value": -6, "curve": [0.6, -6, 0.9, 6]},
        {"time": 1.5, "value": 6, "curve": [2.1, 6, 2.4, -6]},
        {"time": 3, "value": -6}
      ]},
      "lantern": {"rotate": [
        {"time": 0, "value": 2, "curve": [0.6, 2, 0.9, -2]},
        {"time": 1.5, "value": -2, "curve": [2.1, -2, 2.4, 2]},
        {"time": 3, "value": 2}
      ]}
    }}
  }
}
)";

// The floor's two tiles side by side.
Picture FloorTiles()
{
    Picture tiles(64, 32);
    tiles.Fill(0, 0, 32, 32, {176, 164, 140, 255});
    tiles.Fill(32, 0, 64, 32, {92, 84, 72, 255});
    return tiles;
}

// One 32x32 frame of the cat: side views (facing right, or mirrored to face left), seen from the
// front (down) or from behind (up). Walk frames 0 to 3 swing the legs through a stride and lift the
// body a pixel as they pass each other; idle frames stand still.
void PaintCat(Picture& sheet, int x0, int y0, int direction, bool walking, int frame)
{
    const Rgba fur{230, 200, 70, 255};
    const Rgba stripe{176, 128, 40, 255};
    const Rgba dark{50, 36, 24, 255};
    const Rgba pink{230, 140, 140, 255};
    // Legs swing -2, 0, +2, 0 pixels; the body lifts while they pass.
    const int swing = walking ? (frame == 0 ? -2 : frame == 2 ? 2 : 0) : 0;
    const int lift = walking && (frame == 1 || frame == 3) ? 1 : 0;
    const bool side = direction == 2 || direction == 3;
    const bool mirrored = direction == 2;
    const auto set = [&](int x, int y, const Rgba& colour) {
        if (x < 0 || x >= 32 || y < 0 || y >= 32)
            return;
        sheet.Set(x0 + (mirrored ? 31 - x : x), y0 + y, colour);
    };
    const auto ellipse = [&](double cx, double cy, double rx, double ry, const Rgba& colour) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1.0)
                    set(x, y, colour);
            }
    };
    const auto block = [&](int xa, int ya, int xb, int yb, const Rgba& colour) {
        for (int y = ya; y < yb; ++y)
            for (int x = xa; x < xb; ++x)
                set(x, y, colour);
    };
    if (side) {
        // Two pairs of legs in opposite swing, so that one pair is always forward.
        block(9 + swing, 23 - lift, 11 + swing, 29, fur);
        block(12 - swing, 23 - lift, 14 - swing, 29, stripe);
        block(18 + swing, 23 - lift, 20 + swing, 29, fur);
        block(21 - swing, 23 - lift, 23 - swing, 29, stripe);
        ellipse(15.5, 19.0 - lift, 9.5, 5.0, fur);
        block(11, 15 - lift, 12, 20 - lift, stripe);
        block(15, 14 - lift, 16, 20 - lift, stripe);
        // The tail rises behind.
        block(4, 10 - lift, 6, 18 - lift, fur);
        block(5, 8 - lift, 7, 11 - lift, fur);
        ellipse(24.5, 13.0 - lift, 5.0, 4.5, fur);
        block(21, 6 - lift, 23, 10 - lift, fur);
        block(26, 6 - lift, 28, 10 - lift, fur);
        set(26, 12 - lift, dark);
        set(29, 14 - lift, pink);
        return;
    }
    // Front and back: the legs step in turn, the one raised a little shorter.
    const int left_leg = walking && frame == 0 ? 2 : 0;
    const int right_leg = walking && frame == 2 ? 2 : 0;
    block(11, 22 - lift, 14, 29 - left_leg, fur);
    block(18, 22 - lift, 21, 29 - right_leg, fur);
    ellipse(16.0, 20.0 - lift, 8.0, 6.0, fur);
    if (direction == 1) {
        block(15, 3 - lift, 17, 12 - lift, fur);
        block(14, 2 - lift, 16, 4 - lift, fur);
    }
    ellipse(16.0, 11.0 - lift, 6.0, 5.0, fur);
    block(10, 4 - lift, 13, 8 - lift, fur);
    block(19, 4 - lift, 22, 8 - lift, fur);
    if (direction == 0) {
        set(13, 10 - lift, dark);
        set(18, 10 - lift, dark);
        set(15, 13 - lift, pink);
        set(16, 13 - lift, pink);
    } else {
        block(15, 7 - lift, 17, 15 - lift, stripe);
    }
}

// The tile character's sheet, a cat: rows down, up, left and right idle, then the same walks, four
// frames each.
Picture Walker()
{
    Picture walker(128, 256);
    for (int row = 0; row < 8; ++row)
        for (int frame = 0; frame < 4; ++frame)
            PaintCat(walker, frame * 32, row * 32, row % 4, row >= 4, frame);
    return walker;
}

// A 12x3 map of 32-pixel tiles in the Tiled editor's JSON form.
std::string FloorMap()
{
    std::string data;
    for (int cell = 0; cell < 36; ++cell) {
        const int column = cell % 12, row = cell / 12;
        const int gid = cell == 5 ? 0 : 1 + (column + row) % 2;
        // Appended piece by piece: GCC 12 warns falsely about a literal joined to a temporary.
        if (cell)
            data += ',';
        data += std::to_string(gid);
    }
    return "{\"width\":12,\"height\":3,\"tilewidth\":32,\"tileheight\":32,\"infinite\":false,"
           "\"orientation\":\"orthogonal\",\"renderorder\":\"right-down\",\"type\":\"map\",\n"
           " \"tilesets\":[{\"firstgid\":1,\"name\":\"floor\",\"image\":\"./floor_tiles.png\",\"imagewidth\":64,"
           "\"imageheight\":32,\"tilewidth\":32,\"tileheight\":32,\"margin\":0,\"spacing\":0,\"columns\":2,"
           "\"tilecount\":2}],\n"
           " \"layers\":[{\"id\":1,\"name\":\"ground\",\"type\":\"tilelayer\",\"visible\":true,\"opacity\":1,"
           "\"x\":0,\"y\":0,\"width\":12,\"height\":3,\"data\":[" +
           data + "]}]}\n";
}

bool WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    const bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file)
        std::fclose(file);
    if (!ok)
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    return ok;
}

// A dark groove with a lighter line along its middle.
Picture SliderTrack()
{
    Picture track(200, 8);
    track.Fill(0, 0, 200, 8, {40, 44, 60, 255});
    track.Fill(0, 3, 200, 5, {140, 150, 180, 255});
    return track;
}

// A light disc; outside its circle everything is transparent.
Picture Knob()
{
    Picture knob(24, 24);
    knob.PaintEach([](int x, int y) -> std::optional<Rgba> {
        if (Distance2(x, y, 12.0, 12.0) <= 11.5 * 11.5)
            return Rgba{236, 236, 226, 255};
        return std::nullopt;
    });
    return knob;
}

// Its 16-pixel border stays as it is when the picture is sliced nine ways; the middle is stretched.
Picture Panel()
{
    Picture panel(64, 64);
    panel.Fill(0, 0, 64, 64, {216, 206, 180, 255});
    panel.Fill(16, 16, 48, 48, {20, 24, 40, 128});
    return panel;
}

// White, fading out from the middle so that it reads as a soft speck.
Picture Mote()
{
    Picture mote(6, 6);
    mote.PaintEach([](int x, int y) -> std::optional<Rgba> {
        const double strength = std::max(0.0, 1.0 - Distance2(x, y, 3.0, 3.0) / 9.0);
        return Rgba{255, 255, 255, static_cast<std::uint8_t>(std::lround(255.0 * strength))};
    });
    return mote;
}

bool WritePng(const std::filesystem::path& path, const Picture& picture)
{
    if (!stbi_write_png(path.string().c_str(), picture.w, picture.h, 4, picture.rgba.data(), picture.w * 4)) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

bool MakeFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        std::fprintf(stderr, "cannot create %s: %s\n", folder.string().c_str(), error.message().c_str());
    return !error;
}

// The gift box: the unit cube with one material, turned.
bool WriteGift(const std::filesystem::path& path)
{
    const zav::Testing::CubeMesh cube = zav::Testing::CubeMesh::Unit();
    const std::vector<float>& positions = cube.positions;
    const std::vector<float>& normals = cube.normals;
    const std::vector<std::uint16_t>& indices = cube.indices;
    tinygltf::Model model;
    tinygltf::Buffer buffer;
    const auto append = [&buffer](const void* data, std::size_t size) {
        const std::size_t offset = buffer.data.size();
        const auto* bytes = static_cast<const unsigned char*>(data);
        buffer.data.insert(buffer.data.end(), bytes, bytes + size);
        return offset;
    };
    const std::size_t position_offset = append(positions.data(), positions.size() * sizeof(float));
    const std::size_t normal_offset = append(normals.data(), normals.size() * sizeof(float));
    const std::size_t index_offset = append(indices.data(), indices.size() * sizeof(std::uint16_t));
    model.buffers.push_back(buffer);
    const auto view = [&model](std::size_t offset, std::size_t length, int target) {
        tinygltf::BufferView bufferView;
        bufferView.buffer = 0;
        bufferView.byteOffset = offset;
        bufferView.byteLength = length;
        bufferView.target = target;
        model.bufferViews.push_back(bufferView);
        return static_cast<int>(model.bufferViews.size()) - 1;
    };
    const auto accessor = [&model](int bufferView, int componentType, int type, std::size_t count) {
        tinygltf::Accessor result;
        result.bufferView = bufferView;
        result.componentType = componentType;
        result.type = type;
        result.count = count;
        model.accessors.push_back(result);
        return static_cast<int>(model.accessors.size()) - 1;
    };
    const int position = accessor(view(position_offset, positions.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER),
                                  TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, positions.size() / 3);
    model.accessors[static_cast<std::size_t>(position)].minValues = {-0.5, -0.5, -0.5};
    model.accessors[static_cast<std::size_t>(position)].maxValues = {0.5, 0.5, 0.5};
    const int normal = accessor(view(normal_offset, normals.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER),
                                TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, normals.size() / 3);
    const int index =
        accessor(view(index_offset, indices.size() * sizeof(std::uint16_t), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                 TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, indices.size());
    tinygltf::Material material;
    material.name = "wrapping";
    material.pbrMetallicRoughness.baseColorFactor = {0.95, 0.5, 0.22, 1.0};
    model.materials.push_back(material);
    tinygltf::Primitive primitive;
    primitive.attributes = {{"POSITION", position}, {"NORMAL", normal}};
    primitive.indices = index;
    primitive.material = 0;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    tinygltf::Mesh mesh;
    mesh.name = "gift";
    mesh.primitives.push_back(primitive);
    model.meshes.push_back(mesh);
    // Turned 35 degrees about y, then tipped 25 degrees so that its top turns towards the viewer (the
    // engine mirrors a model's y axis): front, side and top show.
    const double yaw = 35.0 * 3.14159265358979 / 180.0 / 2.0;
    const double pitch = -25.0 * 3.14159265358979 / 180.0 / 2.0;
    // q = pitch(x) * yaw(y), as x, y, z, w.
    const double cx = std::cos(pitch), sx = std::sin(pitch), cy = std::cos(yaw), sy = std::sin(yaw);
    tinygltf::Node node;
    node.name = "gift";
    node.mesh = 0;
    node.rotation = {sx * cy, cx * sy, sx * sy, cx * cy};
    model.nodes.push_back(node);
    tinygltf::Scene scene;
    scene.nodes = {0};
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    model.asset.version = "2.0";
    model.asset.generator = "zavren_sample_assets";
    tinygltf::TinyGLTF writer;
    if (!writer.WriteGltfSceneToFile(&model, path.string(), true, true, false, true)) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <game folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path data = std::filesystem::path(argv[1]) / "Data";
    if (!MakeFolder(data / "BGM") || !MakeFolder(data / "Images") || !MakeFolder(data / "Voices") ||
        !MakeFolder(data / "Maps") || !MakeFolder(data / "Models") ||
        !MakeFolder(data / "Movies"))
        return 1;
    const bool ok = WriteOgg(data / "BGM" / "theme.ogg", ThemeSamples())
                    && WriteOgg(data / "Voices" / "hello.ogg", HelloSamples()) && WritePng(data / "Images" / "room.png", Room())
                    && WritePng(data / "Images" / "hero.png", Hero())
                    && WritePng(data / "Images" / "wipe.png", Wipe())
                    && WritePng(data / "Images" / "choice.png", ChoicePanel({36, 40, 58, 255}, {110, 120, 160, 255}))
                    && WritePng(data / "Images" / "choice_over.png", ChoicePanel({64, 96, 156, 255}, {210, 220, 250, 255}))
                    && WritePng(data / "Images" / "choice_down.png", ChoicePanel({24, 44, 96, 255}, {150, 170, 230, 255}))
                    && WritePng(data / "Images" / "lantern.png", LanternPage())
                    && WriteText(data / "Images" / "lantern.atlas", kLanternAtlas)
                    && WriteText(data / "Images" / "lantern.json", kLanternSkeleton)
                    && WriteText(data / "Maps" / "floor.json", FloorMap())
                    && WritePng(data / "Maps" / "floor_tiles.png", FloorTiles())
                    && WritePng(data / "Images" / "walker.png", Walker())
                    && WritePng(data / "Images" / "slider_track.png", SliderTrack())
                    && WritePng(data / "Images" / "knob.png", Knob())
                    && WriteGift(data / "Models" / "gift.glb")
                    && WriteSampleClip(data / "Movies" / "clip.webm")
                    && WritePng(data / "Images" / "panel.png", Panel())
                    && WritePng(data / "Images" / "mote.png", Mote())
                    && WriteSampleSky(data / "Movies" / "sky.mpg")
                    && WriteSampleOutro(data / "Movies" / "outro.ogv");
    return ok ? 0 : 1;
}
