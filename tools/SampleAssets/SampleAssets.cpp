// Writes the sample game's generated media into a game folder:
//   Data/BGM/theme.ogg      a 4 s loop of soft sine notes, 22050 Hz mono Ogg Vorbis.
//   Data/Images/room.png    a 320x180 room: wall, window and floor in flat colours.
//   Data/Images/hero.png    a 128x128 character on a round body, its corners transparent.
//   Data/Images/choice.png, choice_over.png, choice_down.png
//                           400x64 choice panels: dark, lit under the pointer, pressed.
//   Data/Images/slider_track.png  a 200x8 groove for the music-volume slider.
//   Data/Images/knob.png    a 24x24 light disc, the slider's knob; its corners transparent.
// Usage: zavren_sample_assets <game folder>   (games/sample for the committed files)
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sndfile.h>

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
};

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
    const auto inside = [](int x, int y, double cx, double cy, double r) {
        const double dx = x + 0.5 - cx;
        const double dy = y + 0.5 - cy;
        return dx * dx + dy * dy <= r * r;
    };
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            if (inside(x, y, 64, 72, 54))
                hero.Set(x, y, {214, 84, 60, 255});  // body
            if (inside(x, y, 64, 30, 24))
                hero.Set(x, y, {246, 208, 170, 255});  // head
            if (inside(x, y, 55, 28, 3) || inside(x, y, 73, 28, 3))
                hero.Set(x, y, {30, 30, 30, 255});  // eyes
        }
    }
    return hero;
}

// A flat panel inside a two-pixel frame; the flat middle is what a test reads back.
Picture ChoicePanel(const Rgba& fill, const Rgba& frame)
{
    Picture panel(400, 64);
    panel.Fill(0, 0, 400, 64, frame);
    panel.Fill(2, 2, 398, 62, fill);
    return panel;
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
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            const double dx = x + 0.5 - 12.0;
            const double dy = y + 0.5 - 12.0;
            if (dx * dx + dy * dy <= 11.5 * 11.5)
                knob.Set(x, y, {236, 236, 226, 255});
        }
    }
    return knob;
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <game folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path data = std::filesystem::path(argv[1]) / "Data";
    if (!MakeFolder(data / "BGM") || !MakeFolder(data / "Images"))
        return 1;
    const bool ok = WriteOgg(data / "BGM" / "theme.ogg", ThemeSamples()) && WritePng(data / "Images" / "room.png", Room())
                    && WritePng(data / "Images" / "hero.png", Hero())
                    && WritePng(data / "Images" / "choice.png", ChoicePanel({36, 40, 58, 255}, {110, 120, 160, 255}))
                    && WritePng(data / "Images" / "choice_over.png", ChoicePanel({64, 96, 156, 255}, {210, 220, 250, 255}))
                    && WritePng(data / "Images" / "choice_down.png", ChoicePanel({24, 44, 96, 255}, {150, 170, 230, 255}))
                    && WritePng(data / "Images" / "slider_track.png", SliderTrack())
                    && WritePng(data / "Images" / "knob.png", Knob());
    return ok ? 0 : 1;
}
