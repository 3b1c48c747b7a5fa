// SCRATCH: temporary movie writer until the shared one lands; deleted before the end.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zav::Testing {

// Times are in seconds, with start included and end not; overlapping tones add up.
struct MovieTone {
    double start = 0.0;
    double end = 1.0;
    double hz = 440.0;
    double level = 0.5;
};

struct MovieSpec {
    std::string format = "webm";
    // An empty codec name, here or for audio, leaves that stream out.
    std::string video_codec = "libvpx";
    std::string audio_codec = "libvorbis";
    int width = 64;
    int height = 48;
    int fps = 25;
    double seconds = 1.0;
    int sample_rate = 44100;
    int channels = 2;
    // Negative makes the sound as long as the picture.
    double audio_seconds = -1.0;
    // RGB of a pixel at the frame's time; black when unset.
    std::function<std::array<uint8_t, 3>(double t, int x, int y)> pixel;
    std::vector<MovieTone> tones;
};

std::function<std::array<uint8_t, 3>(double t, int x, int y)> SolidColours(
    std::vector<double> times, std::vector<std::array<uint8_t, 3>> colours);
bool WriteMovie(const MovieSpec& spec, const std::string& path);
std::string MovieBytes(const MovieSpec& spec);

}  // namespace zav::Testing
