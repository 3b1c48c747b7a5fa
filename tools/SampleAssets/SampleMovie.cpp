#include "SampleMovie.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "MovieWriter.h"

namespace {

// A soft chime: two bell tones a major third apart, each dying away in small steps (the writer takes
// one steady tone per stretch, so staggered ends make the decay).
void AddChime(zav::Testing::MovieRecipe& recipe)
{
    for (int i = 0; i < 10; ++i) {
        recipe.tones.push_back({0.1, 0.25 + 0.08 * i, 659.26, 0.025});
        recipe.tones.push_back({0.7, 0.85 + 0.1 * i, 830.61, 0.02});
    }
}

// 2 s of 320x180 at 25 fps in this container and video codec, with the chime in stereo Vorbis.
zav::Testing::MovieRecipe ChimedRecipe(const char* format, const char* video_codec)
{
    zav::Testing::MovieRecipe recipe;
    recipe.format = format;
    recipe.video_codec = video_codec;
    recipe.audio_codec = "libvorbis";
    recipe.width = 320;
    recipe.height = 180;
    recipe.fps = 25;
    recipe.seconds = 2.0;
    recipe.video_bit_rate = 200000;
    recipe.sample_rate = 22050;
    recipe.channels = 2;
    AddChime(recipe);
    return recipe;
}

}  // namespace

bool WriteSampleClip(const std::filesystem::path& path)
{
    zav::Testing::MovieRecipe recipe = ChimedRecipe("webm", "libvpx");
    recipe.pixel = [](double t, int x, int /*y*/) -> std::array<uint8_t, 3> {
        const double f = std::clamp(t / 2.0, 0.0, 1.0);
        // A 24-pixel bar crosses the picture once in the two seconds.
        const int bar = static_cast<int>(f * (320 + 24)) - 24;
        if (x >= bar && x < bar + 24)
            return {235, 235, 220};
        const auto channel = [](double v) { return static_cast<uint8_t>(std::lround(40.0 + 160.0 * v)); };
        const double red = std::max(0.0, 2.0 * f - 1.0);
        const double green = 1.0 - std::abs(2.0 * f - 1.0);
        const double blue = std::max(0.0, 1.0 - 2.0 * f);
        return {channel(red), channel(green), channel(blue)};
    };
    return zav::Testing::WriteMovie(recipe, path.string());
}

bool WriteSampleSky(const std::filesystem::path& path)
{
    // The room's sky, which it covers exactly.
    constexpr int kWidth = 248;
    constexpr int kHeight = 208;
    constexpr double kSeconds = 2.0;
    zav::Testing::MovieRecipe recipe;
    recipe.format = "mpeg";
    recipe.video_codec = "mpeg1video";
    recipe.audio_codec.clear();
    recipe.width = kWidth;
    recipe.height = kHeight;
    recipe.fps = 25;
    recipe.seconds = kSeconds;
    recipe.video_bit_rate = 150000;
    recipe.pixel = [](double t, int x, int y) -> std::array<uint8_t, 3> {
        // The clouds move one picture width in the loop, so the loop has no seam.
        const double shift = t / kSeconds * kWidth;
        struct Cloud {
            double x, y, rx, ry;
        };
        static constexpr Cloud kClouds[] = {{30, 50, 46, 16}, {150, 40, 38, 12}, {95, 120, 56, 18},
                                            {200, 150, 40, 14}, {20, 175, 34, 11}};
        double cover = 0.0;
        for (const Cloud& cloud : kClouds) {
            // The nearest copy of the cloud on the wrapped strip.
            double dx = std::fmod(x - cloud.x - shift, static_cast<double>(kWidth));
            if (dx < -kWidth / 2.0)
                dx += kWidth;
            if (dx > kWidth / 2.0)
                dx -= kWidth;
            const double d = (dx * dx) / (cloud.rx * cloud.rx) + ((y - cloud.y) * (y - cloud.y)) / (cloud.ry * cloud.ry);
            cover = std::max(cover, std::clamp(1.5 - d, 0.0, 1.0));
        }
        const double v = static_cast<double>(y) / kHeight;
        const double sky[3] = {70.0 + 80.0 * v, 120.0 + 70.0 * v, 200.0 + 35.0 * v};
        std::array<uint8_t, 3> out{};
        for (int c = 0; c < 3; ++c)
            out[static_cast<size_t>(c)] = static_cast<uint8_t>(std::lround(sky[c] + (245.0 - sky[c]) * cover));
        return out;
    };
    return zav::Testing::WriteMovie(recipe, path.string());
}

bool WriteSampleOutro(const std::filesystem::path& path)
{
    zav::Testing::MovieRecipe recipe = ChimedRecipe("ogg", "libtheora");
    recipe.pixel = [](double t, int x, int y) -> std::array<uint8_t, 3> {
        const double f = std::clamp(t / 2.0, 0.0, 1.0);
        constexpr int kHorizon = 130;
        if (y >= kHorizon)
            return {static_cast<uint8_t>(std::lround(40 - 25 * f)), static_cast<uint8_t>(std::lround(30 - 20 * f)),
                    static_cast<uint8_t>(std::lround(40 - 15 * f))};
        // The sun sinks from above the horizon to below it.
        const double sun_y = 60.0 + 100.0 * f;
        const double dx = x - 160.0;
        const double dy = y - sun_y;
        if (dx * dx + dy * dy < 22.0 * 22.0)
            return {250, 230, 170};
        const double v = static_cast<double>(y) / kHorizon;
        const auto mix = [f](double warm, double night) { return static_cast<uint8_t>(std::lround(warm + (night - warm) * f)); };
        return {mix(120 + 120 * v, 20 + 30 * v), mix(70 + 80 * v, 20 + 20 * v), mix(110 - 40 * v, 70 + 10 * v)};
    };
    return zav::Testing::WriteMovie(recipe, path.string());
}
