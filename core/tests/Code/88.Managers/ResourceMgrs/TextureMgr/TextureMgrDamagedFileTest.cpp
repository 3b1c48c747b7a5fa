// Damaged and oversized image files shown by script lines in the script host: each gives one error
// naming the file, nothing large is allocated, and the script goes on to show the next good image.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ResourceMgrs/00/ReadBound.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Platform/Gfx/Context.h"
#include "Support/GlContext.h"
#include "Support/DamagedFiles.h"
#include "Support/ScriptHost.h"
#include "TestImages.h"

namespace zav {
namespace {

using Testing::Encode;
using Testing::FileFormat;
using Testing::TopFirstPicture;

void PutLe32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void SetBe(std::string& bytes, size_t at, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * (count - 1 - i))) & 0xff);
}

void SetLe32(std::string& bytes, size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// A lossless WebP of 98 bytes whose header declares the size; its picture data is filler.
std::string LyingWebP(int width, int height)
{
    std::string payload(1, '\x2f');
    PutLe32(payload, static_cast<std::uint32_t>(width - 1) | (static_cast<std::uint32_t>(height - 1) << 14));
    payload.resize(78, '\x5a');
    std::string file = "RIFF";
    PutLe32(file, static_cast<std::uint32_t>(4 + 8 + payload.size()));
    file += "WEBPVP8L";
    PutLe32(file, static_cast<std::uint32_t>(payload.size()));
    return file + payload;
}

// The bytes from `from` on scrambled.
std::string Garbled(std::string bytes, size_t from)
{
    for (size_t i = from; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    return bytes;
}

std::string Half(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }

// count links, each naming the next, the last naming a picture beside them.
void MakeLinkChain(const std::string& path, int count, const std::string& picture)
{
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    ::close(::open((folder + picture).c_str(), O_CREAT | O_WRONLY, 0644));
    for (int i = 0; i < count; ++i) {
        const std::string name = i == 0 ? path : path + "." + std::to_string(i);
        const std::string next = i + 1 == count ? picture : path.substr(folder.size()) + "." + std::to_string(i + 1);
        ASSERT_EQ(::symlink(next.c_str(), name.c_str()), 0) << name;
    }
}

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(TextureMgrDamagedFile, EachDamagedOrOversizedImageGivesOneErrorAndTheNextImageShows)
{
    // The first context seen gives the side limit, which loader threads without a context use too.
    int maxSide = 0;
    {
        zav::Test::GlContext gl;
        ASSERT_TRUE(gl.valid()) << gl.error();
        maxSide = Gfx::Context::maxTextureSize();
    }
    ASSERT_GT(maxSide, 0);
    ASSERT_LT(maxSide, 65535) << "the tall image must exceed the context's limit";

    const TopFirstPicture picture(64, 64, {200, 40, 40, 255});
    const std::string png = Encode(picture, FileFormat::png);
    const std::string jpg = Encode(picture, FileFormat::jpg, 3);
    const std::string bmp = Encode(picture, FileFormat::bmp);
    const std::string webp = Encode(picture, FileFormat::webp);

    std::string hugePng = png;
    SetBe(hugePng, 16, 100000, 4);
    SetBe(hugePng, 20, 100000, 4);
    std::string hugeJpg = jpg;
    const size_t sof = hugeJpg.find("\xff\xc0");
    ASSERT_NE(sof, std::string::npos);
    SetBe(hugeJpg, sof + 5, 65500, 2);
    SetBe(hugeJpg, sof + 7, 65500, 2);
    std::string hugeBmp = bmp;
    SetLe32(hugeBmp, 18, 100000);
    SetLe32(hugeBmp, 22, 100000);

    const std::vector<Testing::DamagedFile> files = {
        {"lying.webp", LyingWebP(16384, 16384), "image too large: '/images/lying.webp' 16384x16384"},
        {"huge.png", hugePng, "image too large: '/images/huge.png' 100000x100000"},
        {"tall.png", Encode(TopFirstPicture(1, 65535), FileFormat::png), "image too large: '/images/tall.png' 1x65535"},
        {"huge.jpg", hugeJpg, "image too large: '/images/huge.jpg' 65500x65500"},
        {"huge.bmp", hugeBmp, "image too large: '/images/huge.bmp' 100000x100000"},
        {"cut.png", Half(png), "image unreadable: '/images/cut.png': "},
        {"cut.jpg", Half(jpg), "image unreadable: '/images/cut.jpg': "},
        {"cut.bmp", Half(bmp), "image unreadable: '/images/cut.bmp': truncated BMP"},
        {"cut.webp", Half(webp), "image unreadable: '/images/cut.webp': "},
        {"garbled.png", Garbled(png, png.size() / 3), "image unreadable: '/images/garbled.png': "},
        {"garbled.jpg", Garbled(jpg, jpg.size() / 3), "image unreadable: '/images/garbled.jpg': "},
        {"garbled.bmp", Garbled(bmp, 14), "image unreadable: '/images/garbled.bmp': "},
        {"garbled.webp", Garbled(webp, 20), "image unreadable: '/images/garbled.webp': "},
        {"noise.png", std::string(300, '\x37'), "image unreadable: '/images/noise.png': "},
        // Judged by their size before a byte is read: a few hundred bytes on disk, gigabytes claimed.
        {"sparse40g.png", png,
         "failed to load: '/images/sparse40g.png': it holds 42949672960 bytes, past the 256 MiB a picture may be",
         std::uint64_t{40} << 30},
        {"justpast.png", png,
         "failed to load: '/images/justpast.png': it holds 268435457 bytes, past the 256 MiB a picture may be",
         ReadBound::kPictureBytes + 1},
        {"pipe.png", "", "failed to load: '/images/pipe.png': it is not a regular file", 0,
         [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
        {"links41.png", "", "failed to load: '/images/links41.png': too many levels of links", 0,
         [](const std::string& path) { MakeLinkChain(path, 41, "end41.png"); }},
        {"loop.png", "", "failed to load: '/images/loop.png': too many levels of links", 0,
         [](const std::string& path) {
             ASSERT_EQ(::symlink("loop2.png", path.c_str()), 0);
             ASSERT_EQ(::symlink("loop.png", (path.substr(0, path.size() - 8) + "loop2.png").c_str()), 0);
         }},
    };

    Testing::ScriptHost host;
    host.WriteFile("Data/Images/good.png", Encode(TopFirstPicture(4, 2, {10, 20, 30, 255}), FileFormat::png));
    const long peakBefore = PeakRssKb();
    ASSERT_TRUE(Testing::PlayThroughFiles(host, "Data/Images/", files, "cg bad {} 0 0 1", "cg good good.png 0 0 1"));
    // A decode of any of the large ones would allocate 256 MB or more.
    EXPECT_LT(PeakRssKb() - peakBefore, 100 * 1024);
    Testing::ExpectOneErrorEach(host, "/images/", files);

    EXPECT_FALSE(CObjHelper::getObjWithName(L"bad"));
    const std::shared_ptr<NObj> good = CObjHelper::getObjWithName(L"good");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->GetAbstractState().GetComponent<CTransform>().GetBounds(), CoreMath::Vector3f(4, 2, 0));
}

}  // namespace
}  // namespace zav
