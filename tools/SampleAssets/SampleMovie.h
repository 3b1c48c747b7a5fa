// The sample game's movies, written through the tests' movie writer.
#pragma once

#include <filesystem>

// Data/Movies/clip.webm: 2 s of 320x180 at 25 fps, VP8 with a soft Vorbis chime; the colour sweeps
// from blue through green to red while a light bar moves across.
bool WriteSampleClip(const std::filesystem::path& path);

// Data/Movies/sky.mpg: a 2 s loop of 248x208 at 25 fps, MPEG-1 without sound; soft clouds drift
// across a blue sky, and the last picture leads back into the first.
bool WriteSampleSky(const std::filesystem::path& path);

// Data/Movies/outro.ogv: 2 s of 320x180 at 25 fps, Theora with a soft Vorbis chime; an evening
// sky darkens while a pale sun sinks below the horizon.
bool WriteSampleOutro(const std::filesystem::path& path);
