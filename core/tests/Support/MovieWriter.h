// Movie fixtures written through FFmpeg's encoders and muxers: the caller chooses the container,
// the codecs, the picture by time and a tone per stretch of time. Tests and the sample game's asset
// tool share this one writer; it uses FFmpeg only, not the engine.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zav::Testing {

struct MovieTone {
    double start = 0.0;  // seconds
    double end = 1.0;
    double hz = 440.0;
    // Peak, full scale 1.
    double level = 0.5;
};

// How one generated movie is made: container, codecs, size, length, picture and sound.
struct MovieRecipe {
    // Muxer name: "webm", "ogg", "mpeg".
    std::string format = "webm";
    // Encoder names; an empty one leaves that stream out.
    std::string video_codec = "libvpx";
    std::string audio_codec = "libvorbis";
    int width = 64;
    int height = 48;
    int fps = 25;
    // Bits per second the video encoder aims at.
    int video_bit_rate = 400000;
    double seconds = 1.0;
    int sample_rate = 44100;
    int channels = 2;
    // Length of the sound; below 0 it is as long as the pictures.
    double audio_seconds = -1.0;
    // Red, green and blue of pixel (x, y) at time t (seconds) of the frame.
    std::function<std::array<uint8_t, 3>(double t, int x, int y)> pixel;
    std::vector<MovieTone> tones;
};

// A picture of one colour that changes at the given times: colours[i] from times[i] on.
std::function<std::array<uint8_t, 3>(double t, int x, int y)> SolidColours(
    std::vector<double> times, std::vector<std::array<uint8_t, 3>> colours);

// The picture with a small white mark that moves on each picture, so no two pictures are alike (an
// encoder may drop a picture that repeats the one before).
std::function<std::array<uint8_t, 3>(double t, int x, int y)> WithMovingMark(
    std::function<std::array<uint8_t, 3>(double t, int x, int y)> base, int fps);

// 1 s of 64x48 at 25 fps, VP8 with 44.1 kHz stereo Vorbis: red for 0.5 s, then blue; a 440 Hz tone.
MovieRecipe RedThenBlue();
// The same clip in another container with its usual codecs: "mpeg" MPEG-1 with MP2, "ogg" Theora
// with Vorbis, "webm" as RedThenBlue.
MovieRecipe RedThenBlueAs(std::string_view format);

// Writes the file; false, with the reason on standard error, when FFmpeg refuses something.
bool WriteMovie(const MovieRecipe& recipe, const std::string& path);
// The file's bytes; empty on failure.
std::string MovieBytes(const MovieRecipe& recipe);

}  // namespace zav::Testing
