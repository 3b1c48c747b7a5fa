/*
 * Checks the path type that resource code uses as a key: the text is normalised once when the path
 * is made, and equality and hashing then work on the stored form. The same normalisation lets
 * GetResourceTopFolder and IsAssetPath tell asset folders from other paths such as save data.
 */
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"

#include <gtest/gtest.h>

#include <string>

#include "Code/90.Utility/Check.h"

namespace zav {
namespace {

TEST(NFilepathTest, NormalisesSlashesAndFoldsOnlyAToZ)
{
    // A leading slash is added only where none stands, so "//a" is unchanged, and dots are kept
    // rather than resolved. Both the empty text and any spelling of "undefined" count as
    // undefined, though they are stored differently.
    const struct {
        const wchar_t* text;
        const wchar_t* stored;
        bool undefined;
    } cases[] = {
        {L"Images\\Sub\\Bg.PNG", L"/images/sub/bg.png", false},
        {L"bgm/Theme.ogg", L"/bgm/theme.ogg", false},
        {L"", L"/", true},
        {L"UNDEFINED", L"/undefined", true},
        {L"//a", L"//a", false},
        {L"./a", L"/./a", false},
        // Letters outside A to Z keep their case whatever the locale says.
        {L"\u00C9", L"/\u00C9", false},
        {L"/\u00C4BC", L"/\u00C4bc", false},
    };
    // The count is process-wide, so only its change matters. Even the undefined paths must raise
    // no check.
    const long checksBefore = FailedCheckCounts::Total();
    for (const auto& c : cases) {
        const NFilepath path(c.text);
        EXPECT_EQ(path.GetFilepathFromTop(), c.stored) << "from " << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(path.IsUndefined(), c.undefined) << testing::PrintToString(std::wstring(c.text));
    }
    EXPECT_TRUE(NFilepath().IsUndefined());
    EXPECT_EQ(NFilepath().GetFilepathFromTop(), L"/undefined");
    EXPECT_EQ(FailedCheckCounts::Total(), checksBefore);
}

TEST(NFilepathTest, RelativePathAndEquality)
{
    EXPECT_EQ(NFilepath(L"/images/a.png").relative_path_from_zav_top(), L"images/a.png");
    EXPECT_EQ(NFilepath(L"/").relative_path_from_zav_top(), L"");

    // Equal once made into paths; the raw texts are not.
    EXPECT_EQ(NFilepath(L"Images\\A.png"), NFilepath(L"/images/a.png"));
    EXPECT_NE(std::wstring(L"Images\\A.png"), std::wstring(L"/images/a.png"));
    EXPECT_NE(NFilepath(L"/images/a.png"), NFilepath(L"/images/b.png"));
    // Paths that compare equal must hash equally, or an unordered container would miss an entry
    // written in another case.
    EXPECT_EQ(std::hash<NFilepath>{}(NFilepath(L"BGM/x")), std::hash<NFilepath>{}(NFilepath(L"/bgm/x")));
}

TEST(NFilepathTest, ResourceTopFolder)
{
    // The folder comes back in lower case with its slash, and "BGM" alone is enough to name one.
    // An empty answer means the path lies in no resource folder, which is how save data and bare
    // file names come out.
    const struct {
        const wchar_t* text;
        const wchar_t* folder;
    } cases[] = {
        {L"/Images/a.png", L"images/"},
        {L"Images\\a.png", L"images/"},
        {L"images/x/y.png", L"images/"},
        {L"BGM", L"bgm/"},
        {L"/Plugins/p.lua", L"plugins/"},
        {L"/SaveData/global0.xml", L""},
        {L"a.png", L""},
        {L"/", L""},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetResourceTopFolder(c.text), c.folder) << testing::PrintToString(std::wstring(c.text));

    EXPECT_TRUE(NFilepath(L"Scripts/start.txt").IsAssetPath());
    EXPECT_FALSE(NFilepath(L"SaveData/save1.xml").IsAssetPath());
}

}  // namespace
}  // namespace zav
