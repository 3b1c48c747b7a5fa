// Damaged sound files played by bgm lines in the script host: each gives one error naming the file
// and the decoder's reason (so it was decoded once), leaks nothing, and the script goes on to play
// the next good file.
#include <gtest/gtest.h>

#include <cstdint>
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

using Testing::Tone;
namespace AudioFormat = Testing::AudioFormat;

// Ogg's page checksum: CRC-32 with the polynomial 0x04c11db7, no reflection, over the page with its
// checksum field zeroed.
std::uint32_t OggCrc(const std::string& page)
{
    std::uint32_t crc = 0;
    for (const char c : page) {
        crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// The Ogg file with bytes of its packets replaced, page `firstPage` on, from `skip` bytes into that
// page's body: each byte, by a fixed pseudo-random sequence, one time in `oneIn`. The page checksums
// are made right again, so only the packets are damaged.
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
        ogg.replace(at + 22, 4, 4, '\0');
        const std::uint32_t crc = OggCrc(ogg.substr(at, header + body));
        for (int i = 0; i < 4; ++i)
            ogg[at + 22 + static_cast<size_t>(i)] = static_cast<char>((crc >> (8 * i)) & 0xff);
        at += header + body;
    }
    return ogg;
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

}  // namespace
}  // namespace zav
