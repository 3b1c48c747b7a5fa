/*
 * Checks that a path alone decides how many bytes may be read from it and what the file is called
 * in a refusal. ReadBound::For picks a limit and a kind for each path in the table, and Refusal
 * turns a size over that limit into the message a user sees.
 */
#include "Code/88.Managers/ResourceMgrs/00/ReadBound.h"

#include <gtest/gtest.h>

#include <string>

#include "Code/89.Misc/Helper.h"

namespace zav {
namespace {

// The reader of a game path is known from its ending, then its folder, before a byte is read.
TEST(ReadBound, EachPathHasItsReadersBound)
{
    // Known endings count in any case and under any folder. An ending that says nothing falls back
    // on the folder, as with "/movies/intro.dat". A .json file is a tile map only below a folder
    // named exactly maps, in any case, so "roadmaps" leaves it a skeleton.
    const struct {
        const wchar_t* path;
        std::uint64_t bytes;
        const wchar_t* kind;
    } rows[] = {
        {L"/images/bg.png", ReadBound::kPictureBytes, L"a picture"},
        {L"mod/images/BG.PNG", ReadBound::kPictureBytes, L"a picture"},
        {L"/bgm/theme.ogg", ReadBound::kSoundBytes, L"a sound"},
        {L"/movies/intro.webm", ReadBound::kMovieBytes, L"a movie"},
        {L"/movies/intro.dat", ReadBound::kMovieBytes, L"a movie"},
        {L"/fonts/serif.otf", ReadBound::kFontBytes, L"a font"},
        {L"/images/hero.json", ReadBound::kSkeletonBytes, L"a skeleton"},
        {L"/images/hero.atlas", ReadBound::kSkeletonBytes, L"an atlas"},
        {L"/maps/floor.json", ReadBound::kMapBytes, L"a tile map"},
        {L"patch/Maps/floor.json", ReadBound::kMapBytes, L"a tile map"},
        {L"/images/roadmaps/a.json", ReadBound::kSkeletonBytes, L"a skeleton"},
        {L"/models/gift.glb", ReadBound::kModelBytes, L"a model"},
        {L"/config/settings.xml", ReadBound::kXmlBytes, L"an XML file"},
        {L"/scripts/start.txt", ReadBound::kScriptBytes, L"a script"},
        {L"/scripts/rules.lua", ReadBound::kLuaBytes, L"a Lua file"},
        {L"/shaders/warm.frag", ReadBound::kShaderBytes, L"a shader"},
        {L"data/_/0.mcdat", ReadBound::kOtherBytes, L"a game file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(NHelper::ws2s(row.path));
        // An atlas shares the skeleton's limit but has its own word, so the kind is checked apart
        // from the number.
        const ReadBound bound = ReadBound::For(row.path);
        EXPECT_EQ(bound.bytes, row.bytes);
        EXPECT_EQ(std::wstring(bound.kind), row.kind);
    }
    // 40 << 30 is 40 * 1073741824 = 42949672960 bytes.
    EXPECT_EQ(ReadBound::For(L"/images/a.png").Refusal(std::uint64_t{40} << 30),
              L"it holds 42949672960 bytes, past the 256 MiB a picture may be");
}

}  // namespace
}  // namespace zav
