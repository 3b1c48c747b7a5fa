// Damaged font files named by textbox lines in the script host: each gives one error naming the
// file and FreeType's reason, and the script goes on to make a box with a good font.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Support/DamagedFiles.h"
#include "Support/FontGame.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

std::string Scrambled(std::string bytes, size_t from, size_t to)
{
    for (size_t i = from; i < to && i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    return bytes;
}

TEST(FontMgrDamagedFile, EachDamagedFontGivesOneErrorAndTheNextBoxIsMade)
{
    const std::string font = Testing::FontGame::FontBytes();
    ASSERT_GT(font.size(), 1000u);
    // The glyph table's entry in the table directory declares it far longer than the file.
    std::string lying = font;
    const size_t glyf = lying.find("glyf");
    ASSERT_LT(glyf, 12u + 16u * 64u);
    lying.replace(glyf + 12, 4, "\x7f\x7f\x7f\x7f");

    const std::vector<Testing::DamagedFile> files = {
        {"noise.ttf", std::string(300, '\x37'), "font unreadable: '/fonts/noise.ttf': no font face (unknown file format)"},
        {"cut.ttf", font.substr(0, font.size() / 2), "font unreadable: '/fonts/cut.ttf': "},
        {"end.ttf", font.substr(0, font.size() - 3000), "font unreadable: '/fonts/end.ttf': table '"},
        {"lying.ttf", lying, "font unreadable: '/fonts/lying.ttf': table 'glyf' runs past the end of the file"},
        {"header.ttf", font.substr(0, 200), "font unreadable: '/fonts/header.ttf': "},
        {"garbled.ttf", Scrambled(font, 12, 400), "font unreadable: '/fonts/garbled.ttf': "},
    };

    Testing::ScriptHost host;
    host.WriteFile("Data/Fonts/DejaVuSans.ttf", font);
    // The headless host leaves fonts to the text commands; the engine game ends the manager.
    const auto makeFontMgr = [] {
        if (!CFontMgr::Exists())
            CFontMgr::Create();
    };
    ASSERT_TRUE(Testing::PlayThroughFiles(host, "Data/Fonts/", files, "textbox box 0 0 81 400 100 {} 16",
                                          "textbox box 0 0 81 400 100 DejaVuSans.ttf 16", makeFontMgr));
    Testing::ExpectOneErrorEach(host, "/fonts/", files);
    EXPECT_TRUE(CObjHelper::getObjWithName(L"box"));
}

}  // namespace
}  // namespace zav
