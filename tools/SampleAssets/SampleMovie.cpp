#include "SampleMovie.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "MovieWriter.h"

bool WriteSampleClip(const std::filesystem::path& path)
{
    zav::Testing::MovieSpec spec;
    spec.format = "webm";
    spec.video_codec = "libvpx";
    spec.audio_codec = "libvorbis";
    spec.width = 320;
    spec.height = 180;
    spec.fps = 25;
    spec.seconds = 2.0;
    spec.video_bit_rate = 200000;
    spec.sample_rate = 22050;
    spec.channels = 2;
    spec.pixel = [](double t, int x, int /*y*/) -> std::array<uint8_t, 3> {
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
    // A soft chime: two bell tones a major third apart, each dying away in small steps (the
    // writer takes one steady tone per stretch, so staggered ends make the decay).
    for (int i = 0; i < 10; ++i) {
        spec.tones.push_back({0.1, 0.25 + 0.08 * i, 659.26, 0.025});
        spec.tones.push_back({0.7, 0.85 + 0.1 * i, 830.61, 0.02});
    }
    return zav::Testing::WriteMovie(spec, path.string());
}
