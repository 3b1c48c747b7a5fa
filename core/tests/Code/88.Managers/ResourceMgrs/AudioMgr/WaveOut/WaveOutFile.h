// The one file OpenAL Soft's wave writer records into for this program, and the loud runs found in a
// recording. The back end and its configuration are read once per process, at the first audio call,
// so every test of the program records into the same file, which each new device writes afresh.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Support/AudioFiles.h"
#include "Support/TempGameDir.h"

namespace zav::Testing {

// The recording's path; the first call points OpenAL Soft at it, before any device is opened.
inline const std::string& WaveOutFile()
{
    static const TempGameDir folder;
    static const std::string wave = [] {
        const std::string path = folder.Full("out.wav");
        folder.Write("alsoft.conf", "drivers = wave\nsample-type = float32\noutput-limiter = false\nhrtf = false\n"
                                    "[wave]\nfile = " + path + "\n");
        setenv("ALSOFT_DRIVERS", "wave", 1);
        setenv("ALSOFT_CONF", folder.Full("alsoft.conf").c_str(), 1);
        return path;
    }();
    return wave;
}

struct WaveSegment {
    std::size_t first = 0;
    std::size_t last = 0;
    float peak = 0.0f;

    double Seconds(int rate) const { return static_cast<double>(last - first) / rate; }
};

// Runs of frames above the threshold; quieter gaps shorter than minGap frames (zero crossings)
// stay inside a run.
inline std::vector<WaveSegment> LoudSegments(const ReadAudio& audio, float threshold, std::size_t minGap)
{
    std::vector<WaveSegment> segments;
    const auto channels = static_cast<std::size_t>(audio.channels);
    const std::size_t frames = channels ? audio.samples.size() / channels : 0;
    for (std::size_t f = 0; f < frames; ++f) {
        float peak = 0.0f;
        for (std::size_t c = 0; c < channels; ++c)
            peak = std::max(peak, std::abs(audio.samples[f * channels + c]));
        if (peak < threshold)
            continue;
        if (segments.empty() || f - segments.back().last > minGap)
            segments.push_back({f, f, 0.0f});
        segments.back().last = f;
        segments.back().peak = std::max(segments.back().peak, peak);
    }
    return segments;
}

}  // namespace zav::Testing
