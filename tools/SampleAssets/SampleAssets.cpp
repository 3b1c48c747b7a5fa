// Writes the sample game's generated media into a game folder:
//   Data/BGM/theme.ogg  a 4 s loop of soft sine notes, 22050 Hz mono Ogg Vorbis.
// Usage: zavren_sample_assets <game folder>   (games/sample for the committed files)
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sndfile.h>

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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <game folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path bgm = std::filesystem::path(argv[1]) / "Data" / "BGM";
    std::error_code error;
    std::filesystem::create_directories(bgm, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", bgm.string().c_str(), error.message().c_str());
        return 1;
    }
    return WriteOgg(bgm / "theme.ogg", ThemeSamples()) ? 0 : 1;
}
