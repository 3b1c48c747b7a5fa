// The sample game's movie clip, written through the tests' movie writer.
#pragma once

#include <filesystem>

// Data/Movies/clip.webm: 2 s of 320x180 at 25 fps, VP8 with a soft Vorbis chime; the colour sweeps
// from blue through green to red while a light bar moves across.
bool WriteSampleClip(const std::filesystem::path& path);
