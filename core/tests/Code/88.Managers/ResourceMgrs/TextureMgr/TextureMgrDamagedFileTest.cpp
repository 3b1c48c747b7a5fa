// Damaged and oversized image files shown by script lines in the script host: each gives one error
// naming the file, nothing large is allocated, and the script goes on to show the next good image.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ResourceMgrs/00/ReadBound.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/PictureBudget.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Image/Codec.h"
#include "Support/DamagedFiles.h"
#include "Support/GlContext.h"
#include "Support/LogCapture.h"
#include "Support/PngFiles.h"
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

// The process's peak resident size since the last reset, from /proc/self/status.
long VmHwmKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Starts the peak resident size afresh from the present size.
void ResetVmHwm() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A grey PNG of one level all over, compressed: a few kilobytes for a picture of megabytes.
std::string GreyPng(int side, std::uint8_t level)
{
    const Image::Image2D grey(Image::PixelStorage(1), Image::PixelFormat::R8Unorm, {side, side},
                              std::vector<std::uint8_t>(static_cast<size_t>(side) * static_cast<size_t>(side), level));
    const std::optional<std::vector<std::uint8_t>> png = Image::encodePng(grey);
    return png ? std::string(png->begin(), png->end()) : std::string();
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
    std::string renamedIhdr = png;
    renamedIhdr[15] = 'X';
    std::string widePng = png;
    SetBe(widePng, 16, 0x80000000u, 4);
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
        // Pixels past the palette would draw memory the decoder never cleared.
        {"palette.png", Testing::PaletteIndexPng(16, 16, 8, 2, 255),
         "image unreadable: '/images/palette.png': palette index out of range"},
        {"palette1bit.png", Testing::PaletteIndexPng(16, 16, 1, 1, 1),
         "image unreadable: '/images/palette1bit.png': palette index out of range"},
        // A PNG's refusal names its own fault, not that of the last format the decoder tried.
        {"ihdr.png", renamedIhdr, "image unreadable: '/images/ihdr.png': first not IHDR"},
        {"wide.png", widePng, "image unreadable: '/images/wide.png': too large"},
        // The PNG reader reads the missing header as zeros.
        {"signature.png", png.substr(0, 16), "image unreadable: '/images/signature.png': 1/2/4/8/16-bit only"},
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

// Pictures shown together count against the game's bound on pictures ("TextureMemoryLimitMB", low
// here): each one past it gives one error naming it and is not shown, allocating nothing; the game
// goes on, and pictures no longer shown make room again.
TEST(TextureMgrDamagedFile, PicturesPastTheBoundAreNotShownAndReleasedPicturesMakeRoom)
{
    constexpr int kPictures = 12;
    constexpr int kSide = 2048;
    // Each decodes to 12 MiB (grey goes into three colour channels): four fit in 48 MiB.
    constexpr std::uint64_t kPictureBytes = std::uint64_t{kSide} * kSide * 3;
    constexpr int kFitting = 4;
    // The bound outlives the host: later tests of the process that read no settings get the default.
    struct DefaultBoundAfter {
        ~DefaultBoundAfter() { PictureBudget::SetBoundMiB(PictureBudget::kDefaultBoundMiB); }
    } defaultBoundAfter;
    Testing::ScriptHost::Options options;
    options.settingsAttributes = "TextureMemoryLimitMB=\"48\"";
    Testing::ScriptHost host(options);
    std::string script;
    std::vector<Testing::DamagedFile> refused;
    for (int i = 0; i < kPictures; ++i) {
        const std::string name = "p" + std::to_string(i);
        host.WriteFile("Data/Images/" + name + ".png", GreyPng(kSide, static_cast<std::uint8_t>(100 + i)));
        script += "cg " + name + " " + name + ".png 0 0 1\nvar mark" + std::to_string(i) + " = 1\n";
        if (i >= kFitting)
            refused.push_back({name + ".png", "", "image not shown: '/images/" + name +
                                                      ".png' 2048x2048 would take the game's pictures past 48 MiB"});
    }
    script += "var shown = 1\nwait 100\nclear\nwait 100\ncg again p11.png 0 0 1\nvar done = 1\n";

    ResetVmHwm();
    const long residentBefore = VmHwmKb();
    ASSERT_TRUE(host.Start(script));
    // The engine's own count of what it holds, at its peak.
    std::uint64_t countedPeak = 0;
    const bool shown = host.StepUntil([&] {
        countedPeak = std::max(countedPeak, GetMemoryUsedBytes());
        return host.ScriptVar(L"shown").has_value();
    });
    ASSERT_TRUE(shown) << host.Log();
    const long residentGrowthKb = VmHwmKb() - residentBefore;
    Testing::ExpectOneErrorEach(host, "/images/", refused);
    for (int i = 0; i < kPictures; ++i) {
        const std::shared_ptr<NObj> picture = CObjHelper::getObjWithName(L"p" + std::to_wstring(i));
        EXPECT_EQ(picture != nullptr, i < kFitting) << i;
        if (picture) {
            EXPECT_EQ(picture->GetAbstractState().GetComponent<CTransform>().GetBounds(),
                      CoreMath::Vector3f(kSide, kSide, 0));
        }
    }
    // All twelve would hold 144 MiB on the graphics side alone. A picture decoded but not yet
    // uploaded counts twice for a moment, beside the files' bytes.
    EXPECT_LT(countedPeak, 2 * kFitting * kPictureBytes + 16 * 1024 * 1024);
    std::cout << "pictures past the bound: engine's count at its peak " << countedPeak / (1024 * 1024)
              << " MiB, peak resident growth " << residentGrowthKb / 1024 << " MiB\n";
    EXPECT_LT(residentGrowthKb, static_cast<long>(kPictures * kPictureBytes / 1024));

    // Once the pictures are gone from the screen, their shares come back.
    host.ClearLog();
    ASSERT_TRUE(host.StepUntil([&] { return host.ScriptVar(L"done").has_value(); })) << host.Log();
    EXPECT_TRUE(CObjHelper::getObjWithName(L"again")) << host.Log();
    EXPECT_EQ(Testing::ErrorLines(host.Log()), std::vector<std::string>{});
}

}  // namespace
}  // namespace zav
