// Damaged sound files played by bgm lines in the script host: each gives one error naming the file
// and the decoder's reason (so it was decoded once), leaks nothing, and the script goes on to play
// the next good file.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Code/80.Obj/Media/NMusic.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Support/AudioFiles.h"
#include "Support/DamagedFiles.h"
#include "Support/PngFiles.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Testing::ResealedOgg;
using Testing::Tone;
namespace AudioFormat = Testing::AudioFormat;

// The Ogg file with bytes of its packets replaced, page `firstPage` on, from `skip` bytes into that
// page's body: each byte, by a fixed pseudo-random sequence, one time in `oneIn`; resealed.
std::string GarbledOgg(std::string ogg, int firstPage, size_t skip, unsigned oneIn)
{
    std::uint32_t state = 1;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7fffu;
    };
    size_t at = 0;
    for (int page = 0; at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0; ++page) {
        const size_t segments = static_cast<unsigned char>(ogg[at + 26]);
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += static_cast<unsigned char>(ogg[at + 27 + i]);
        const size_t header = 27 + segments;
        if (page >= firstPage)
            for (size_t i = page == firstPage ? skip : 0; i < body; ++i)
                if (next() % oneIn == 0)
                    ogg[at + header + i] = static_cast<char>(next());
        at += header + body;
    }
    return ResealedOgg(std::move(ogg));
}

std::string WithByte(std::string bytes, size_t at, char value)
{
    bytes.at(at) = value;
    return bytes;
}

std::string WithBitFlipped(std::string bytes, size_t bit)
{
    bytes.at(bit / 8) = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
    return bytes;
}

std::string SampleTheme()
{
    std::ifstream in(ZAVREN_SAMPLE_GAME_DIR "/Data/BGM/theme.ogg", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Scrambled(std::string bytes, size_t from)
{
    for (size_t i = from; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    return bytes;
}

std::string Half(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }

TEST(AudioMgrDamagedFile, EachDamagedSoundGivesOneErrorAndTheNextMusicPlays)
{
    const std::string ogg = Testing::ToneBytes(Tone{.format = AudioFormat::OggVorbis(), .channels = 1, .seconds = 1});
    const std::string wav = Testing::ToneBytes(Tone{.format = AudioFormat::Wav16(), .channels = 1, .seconds = 0.5});
    const std::string flac = Testing::ToneBytes(Tone{.format = AudioFormat::Flac16(), .channels = 1, .seconds = 0.5});
    ASSERT_FALSE(ogg.empty() || wav.empty() || flac.empty());
    // The data chunk of the tone declares ten times the samples it holds.
    std::string lyingWav = wav;
    const size_t data = lyingWav.find("data");
    ASSERT_NE(data, std::string::npos);
    const auto declared = static_cast<std::uint32_t>((wav.size() - data - 8) * 10);
    for (int i = 0; i < 4; ++i)
        lyingWav[data + 4 + static_cast<size_t>(i)] = static_cast<char>((declared >> (8 * i)) & 0xff);

    const std::vector<Testing::DamagedFile> files = {
        // Damaged codebooks in the setup header: the decoder gives up halfway through its setup.
        {"setup.ogg", GarbledOgg(ogg, 1, 200, 500), "audio unreadable: '/bgm/setup.ogg': invalid setup header"},
        {"packets.ogg", GarbledOgg(ogg, 2, 0, 4), "audio unreadable: '/bgm/packets.ogg': damaged audio data: "},
        {"cut.ogg", ogg.substr(0, ogg.size() - 100), "audio unreadable: '/bgm/cut.ogg': the file ends inside a page"},
        {"noise.ogg", std::string(300, '\x37'), "audio unreadable: '/bgm/noise.ogg': "},
        {"cut.wav", Half(wav), "audio unreadable: '/bgm/cut.wav': the file ends early: "},
        {"lying.wav", lyingWav, "audio unreadable: '/bgm/lying.wav': the file ends early: "},
        {"noise.wav", Scrambled(wav, 8), "audio unreadable: '/bgm/noise.wav': "},
        {"cut.flac", Half(flac), "audio unreadable: '/bgm/cut.flac': "},
        {"garbled.flac", Scrambled(flac, flac.size() / 3), "audio unreadable: '/bgm/garbled.flac': "},
        {"noise.flac", flac.substr(0, 60), "audio unreadable: '/bgm/noise.flac': "},
        // The importer goes by the name's ending: content of another kind is refused by its first bytes.
        {"picture.ogg", Testing::SolidPngBytes(4, 4, {255, 0, 0, 255}),
         "audio unreadable: '/bgm/picture.ogg': its name says Ogg, but it holds a PNG picture"},
        {"wave.mp3", wav, "audio unreadable: '/bgm/wave.mp3': its name says MP3, but it holds WAVE sound"},
        {"vorbis.flac", ogg, "audio unreadable: '/bgm/vorbis.flac': its name says FLAC, but it holds an Ogg stream"},
    };

    Testing::ScriptHost host;
    host.WriteFile("Data/BGM/good.ogg", ogg);
    ASSERT_TRUE(Testing::PlayThroughFiles(host, "Data/BGM/", files, "bgm {}", "bgm good.ogg"));
    Testing::ExpectOneErrorEach(host, "/bgm/", files);

    const auto music = std::dynamic_pointer_cast<NMusic>(CObjHelper::getObjWithName(L"vn_sysBGM"));
    ASSERT_TRUE(music);
    EXPECT_EQ(music->GetPlayFilename(), NFilepath(L"/bgm/good.ogg"));
}

// The sample's own music, damaged as a stranger's file may be: bit flips, cuts and changed header
// bytes. Each gives one error or, where the decoder can read it, plays; the script goes on.
TEST(AudioMgrDamagedFile, EachDamagedCopyOfTheSampleMusicGivesOneErrorOrPlays)
{
    const std::string theme = SampleTheme();
    // Its pages: the identification header from byte 0, the comment header from byte 100 (its
    // comment count at 163) and the setup header from byte 190, in the page at 58; audio pages at
    // 3729 and 7977, the last one.
    ASSERT_EQ(theme.size(), 10467u);
    ASSERT_EQ(theme.compare(3729, 4, "OggS"), 0);
    ASSERT_EQ(theme.compare(7977, 4, "OggS"), 0);
    const std::string bad = "audio unreadable: '/bgm/";
    const std::vector<Testing::DamagedFile> files = {
        // As it crashed an earlier decoder: 65 comments where the header holds one.
        {"count.ogg", WithByte(theme, 163, 0x41), bad + "count.ogg': the page at byte 58 is damaged: its checksum does not match"},
        {"count-sealed.ogg", ResealedOgg(WithByte(theme, 163, 0x41)), bad + "count-sealed.ogg': invalid comment header"},
        {"vendor-sealed.ogg", ResealedOgg(WithByte(theme, 107, '\xff')), bad + "vendor-sealed.ogg': invalid comment header"},
        {"setup190.ogg", ResealedOgg(WithByte(theme, 190, 0x41)), bad + "setup190.ogg': invalid setup header"},
        {"setup1000.ogg", ResealedOgg(WithByte(theme, 1000, 0x41)), bad + "setup1000.ogg': invalid setup header"},
        {"setup2000.ogg", ResealedOgg(WithByte(theme, 2000, 0x41)), bad + "setup2000.ogg': damaged audio data: 0 of 88200 frames decoded"},
        {"setup3700.ogg", ResealedOgg(WithByte(theme, 3700, '\xff')), bad + "setup3700.ogg': invalid setup header"},
        {"cut5.ogg", theme.substr(0, 5), bad + "cut5.ogg': the file ends inside a page"},
        {"cut58.ogg", theme.substr(0, 58), bad + "cut58.ogg': the file ends before its last page"},
        {"cut163.ogg", theme.substr(0, 163), bad + "cut163.ogg': the file ends inside a page"},
        {"cut3729.ogg", theme.substr(0, 3729), bad + "cut3729.ogg': the file ends before its last page"},
        {"cut10466.ogg", theme.substr(0, 10466), bad + "cut10466.ogg': the file ends inside a page"},
        {"flip-id.ogg", ResealedOgg(WithBitFlipped(theme, 8 * 30)), bad + "flip-id.ogg': no Vorbis stream"},
        {"flip-setup.ogg", WithBitFlipped(theme, 8 * 1500 + 5), bad + "flip-setup.ogg': the page at byte 58 is damaged"},
        {"flip-setup-sealed.ogg", ResealedOgg(WithBitFlipped(theme, 8 * 1500 + 5)), bad + "flip-setup-sealed.ogg': damaged audio data: "},
        {"flip-audio.ogg", WithBitFlipped(theme, 8 * 9000 + 7), bad + "flip-audio.ogg': the page at byte 7977 is damaged"},
    };
    // Audio packets with a bit changed and their pages resealed still decode.
    const std::vector<Testing::DamagedFile> playable = {
        {"flip-audio-sealed.ogg", ResealedOgg(WithBitFlipped(theme, 8 * 9000 + 7)), ""},
        {"flip-audio2-sealed.ogg", ResealedOgg(WithBitFlipped(theme, 8 * 4000 + 1)), ""},
    };
    std::vector<Testing::DamagedFile> all = files;
    all.insert(all.end(), playable.begin(), playable.end());

    Testing::ScriptHost host;
    host.WriteFile("Data/BGM/good.ogg", theme);
    ASSERT_TRUE(Testing::PlayThroughFiles(host, "Data/BGM/", all, "bgm {}", "bgm good.ogg"));
    Testing::ExpectOneErrorEach(host, "/bgm/", files);

    const auto music = std::dynamic_pointer_cast<NMusic>(CObjHelper::getObjWithName(L"vn_sysBGM"));
    ASSERT_TRUE(music);
    EXPECT_EQ(music->GetPlayFilename(), NFilepath(L"/bgm/good.ogg"));
}

}  // namespace
}  // namespace zav
