// Audio fixtures written at test time with libsndfile: tones of known length, level and format, and
// files of exact samples. No audio file is kept in the repository.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zav::Testing {

struct Tone {
    // A libsndfile major and sub format (SF_FORMAT_WAV | SF_FORMAT_PCM_16 and so on).
    int format = 0;
    int channels = 2;
    int rate = 44100;
    double seconds = 1.0;
    double hz = 440.0;
    // Peak, full scale 1.
    double level = 0.5;
};

// The libsndfile formats the tests use, without including its header.
namespace AudioFormat {
int Wav16();
int WavU8();
int WavFloat();
int Flac16();
int OggVorbis();
int Mp3();
}  // namespace AudioFormat

// The file's bytes; empty when libsndfile refuses the format.
std::string ToneBytes(const Tone& tone);
// Interleaved samples as they are (full scale 32767 or 1.0).
std::string SampleBytes(int format, int channels, int rate, const std::vector<int16_t>& samples);
std::string SampleBytes(int format, int channels, int rate, const std::vector<float>& samples);

// Samples read back from a file on disk, interleaved, full scale 1.
struct ReadAudio {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;
};
ReadAudio ReadAudioFile(const std::string& path);

// The Ogg file with each whole page's checksum made right again, so only its packets are damaged.
std::string ResealedOgg(std::string ogg);

}  // namespace zav::Testing
