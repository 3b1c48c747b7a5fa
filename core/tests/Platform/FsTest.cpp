#include "Platform/Fs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Support/TempGameDir.h"

namespace zav {
namespace {

using Testing::TempGameDir;

TEST(FsTest, ContainRefusesClimbingAboveTheBase)
{
    const struct {
        const char* relative;
        const char* cleaned;  // nullptr: refused
    } cases[] = {
        {"images/a.png", "images/a.png"},
        {"images/x/../a.png", "images/a.png"},
        {"./a", "a"},
        {"//a//b/", "a/b"},
        {"a/..", ""},
        {"", ""},
        {"..", nullptr},
        {"images/../../secret.txt", nullptr},
        {"a/../../b", nullptr},
        {"../x.mcdat", nullptr},
    };
    for (const auto& c : cases) {
        const auto cleaned = Fs::Contain(c.relative);
        if (c.cleaned) {
            ASSERT_TRUE(cleaned.has_value()) << c.relative;
            EXPECT_EQ(*cleaned, c.cleaned) << c.relative;
        } else {
            EXPECT_FALSE(cleaned.has_value()) << c.relative;
        }
    }
}

TEST(FsTest, ResolvesEachComponentExactFirstThenFolded)
{
    TempGameDir dir;
    dir.Write("Data/Images/BG.png", "upper");
    dir.Write("Twin/File.txt", "mixed");
    dir.Write("Twin/file.txt", "lower");
    const std::string base = dir.Path();

    EXPECT_EQ(Fs::ReadFile(base, "data/images/bg.png"), "upper");
    EXPECT_EQ(Fs::Resolve(base, "data/images/bg.png"), dir.Full("Data/Images/BG.png"));
    // An exact match wins over a folded one.
    EXPECT_EQ(Fs::ReadFile(base, "twin/file.txt"), "lower");
    EXPECT_EQ(Fs::ReadFile(base, "TWIN/File.txt"), "mixed");
    // Missing components stay as given.
    EXPECT_EQ(Fs::Resolve(base, "data/images/new/c.png"), dir.Full("Data/Images/new/c.png"));
    EXPECT_FALSE(Fs::ReadFile(base, "data/images/missing.png").has_value());
    EXPECT_FALSE(Fs::ReadFile(base, "data/images").has_value());
    EXPECT_FALSE(Fs::Resolve(base, "../outside").has_value());
    EXPECT_TRUE(Fs::IsFolder(base, "DATA/images"));
    EXPECT_TRUE(Fs::Exists(base, "data/images/bg.png"));
}

TEST(FsTest, ListingsFollowChangesMadeOnDisk)
{
    TempGameDir dir;
    dir.Write("Data/One.txt", "1");
    const std::string base = dir.Path();
    ASSERT_EQ(Fs::ReadFile(base, "data/one.txt"), "1");

    // Made behind the layer's back after the folder was listed: a miss lists it again.
    dir.Write("Data/Two.TXT", "2");
    EXPECT_EQ(Fs::ReadFile(base, "data/two.txt"), "2");
    // Renamed behind its back: the cached name is gone, so the folder is listed again.
    std::filesystem::rename(dir.Full("Data/One.txt"), dir.Full("Data/ONE.txt"));
    EXPECT_EQ(Fs::ReadFile(base, "data/one.txt"), "1");
}

TEST(FsTest, CreationsAndRemovalsGoIntoTheExistingCase)
{
    TempGameDir dir;
    dir.MakeDir("SaveData");
    const std::string base = dir.Path();

    ASSERT_TRUE(Fs::WriteFileAtomic(base, "savedata/save1.mcdat", "one"));
    ASSERT_TRUE(Fs::MakeFolders(base, "savedata/sub/deeper"));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"SaveData"});
    EXPECT_EQ(dir.List("SaveData"), (std::vector<std::string>{"save1.mcdat", "sub"}));
    EXPECT_TRUE(dir.Exists("SaveData/sub/deeper"));

    // Overwriting an existing name in another case replaces that file.
    dir.Write("SaveData/Slot.xml", "old");
    ASSERT_TRUE(Fs::WriteFileAtomic(base, "savedata/slot.xml", "new"));
    EXPECT_EQ(dir.Read("SaveData/Slot.xml"), "new");
    EXPECT_FALSE(dir.Exists("SaveData/slot.xml"));

    ASSERT_TRUE(Fs::Remove(base, "savedata/slot.xml"));
    EXPECT_FALSE(dir.Exists("SaveData/Slot.xml"));
    EXPECT_FALSE(Fs::Remove(base, "savedata/slot.xml"));
    // The base itself is never removed, nor written as a file.
    EXPECT_FALSE(Fs::Remove(base, ""));
    EXPECT_FALSE(Fs::WriteFileAtomic(base, "", "x"));
    EXPECT_FALSE(Fs::WriteFileAtomic(base, "a/../../x", "x"));
}

TEST(FsTest, AtomicWriteLeavesNoTemporaryFile)
{
    TempGameDir dir;
    dir.MakeDir("Folder/Target");
    const std::string base = dir.Path();

    ASSERT_TRUE(Fs::WriteFileAtomic(base, "folder/a.bin", std::string("\0x\xff", 3)));
    EXPECT_EQ(dir.Read("Folder/a.bin"), std::string("\0x\xff", 3));
    ASSERT_TRUE(Fs::WriteFileAtomic(base, "folder/a.bin", ""));
    EXPECT_EQ(dir.Read("Folder/a.bin"), "");

    // A folder in the way, and a folder that does not exist.
    EXPECT_FALSE(Fs::WriteFileAtomic(base, "folder/target", "x"));
    EXPECT_FALSE(Fs::WriteFileAtomic(base, "nowhere/a.bin", "x"));
    EXPECT_EQ(dir.List("Folder"), (std::vector<std::string>{"Target", "a.bin"}));
    EXPECT_TRUE(dir.List("Folder/Target").empty());
}

TEST(FsTest, FilesWrittenTogetherAreAllReplacedOrNoneIs)
{
    // Which of the two files cannot be written, and what each target holds afterwards.
    struct Case {
        const char* what;
        const char* second;
        std::optional<size_t> failed;
        const char* first_after;
    };
    const Case cases[] = {
        {"both written", "folder/b.bin", std::nullopt, "new a"},
        {"the second in the way of a folder", "folder/target", 1, "old a"},
        {"the second in a folder that does not exist", "nowhere/b.bin", 1, "old a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempGameDir dir;
        dir.MakeDir("Folder/Target");
        dir.Write("Folder/a.bin", "old a");
        dir.Write("Folder/b.bin", "old b");
        const std::string base = dir.Path();
        const std::string a = "new a", b = "new b";
        EXPECT_EQ(Fs::WriteFilesAtomic(base, {{"folder/a.bin", a}, {c.second, b}}), c.failed);
        EXPECT_EQ(dir.Read("Folder/a.bin"), c.first_after);
        EXPECT_EQ(dir.Read("Folder/b.bin"), c.failed ? "old b" : "new b");
        // No temporary file is left behind either way.
        EXPECT_EQ(dir.List("Folder"), (std::vector<std::string>{"Target", "a.bin", "b.bin"}));
    }
}

TEST(FsTest, AScratchFileIsWrittenInPlaceAndNeverThroughALink)
{
    TempGameDir dir;
    dir.Write("Folder/old.txt", "a longer old text");
    dir.Write("outside.txt", "kept");
    const std::string base = dir.Path();
    ASSERT_EQ(::symlink((base + "outside.txt").c_str(), (base + "Folder/link.txt").c_str()), 0);

    ASSERT_TRUE(Fs::WriteScratchFile(base, "folder/new.txt", "probe"));
    EXPECT_EQ(dir.Read("Folder/new.txt"), "probe");
    // The listing cache knows it at once, so a removal finds it.
    ASSERT_TRUE(Fs::Remove(base, "folder/new.txt"));
    EXPECT_FALSE(dir.Exists("Folder/new.txt"));

    ASSERT_TRUE(Fs::WriteScratchFile(base, "FOLDER/OLD.TXT", "short"));
    EXPECT_EQ(dir.Read("Folder/old.txt"), "short");

    EXPECT_FALSE(Fs::WriteScratchFile(base, "folder/link.txt", "x"));
    EXPECT_EQ(dir.Read("outside.txt"), "kept");
    EXPECT_FALSE(Fs::WriteScratchFile(base, "", "x"));
    EXPECT_FALSE(Fs::WriteScratchFile(base, "a/../../x", "x"));
    EXPECT_FALSE(Fs::WriteScratchFile(base, "nowhere/a.txt", "x"));
    EXPECT_EQ(dir.List("Folder"), (std::vector<std::string>{"link.txt", "old.txt"}));
}

// The same bytes leave the file itself in place; other bytes, or a link, are replaced by a new file.
TEST(FsTest, AnAtomicWriteOfTheBytesAFileHoldsLeavesItAsItIs)
{
    TempGameDir dir;
    dir.Write("Folder/a.txt", "same");
    dir.Write("Folder/other.txt", "same");
    std::filesystem::create_symlink(dir.Full("Folder/other.txt"), dir.Full("Folder/link.txt"));
    const std::string base = dir.Path();
    const auto inode = [&](const char* path) {
        struct stat info {};
        EXPECT_EQ(::lstat(dir.Full(path).c_str(), &info), 0) << path;
        return info.st_ino;
    };
    struct Row {
        const char* path;
        std::string_view bytes;
        bool kept;
    };
    for (const Row& row : {Row{"Folder/a.txt", "same", true}, Row{"Folder/a.txt", "sane", false},
                           Row{"Folder/a.txt", "sane!", false}, Row{"Folder/a.txt", "", false},
                           Row{"Folder/link.txt", "same", false}}) {
        SCOPED_TRACE(testing::Message() << row.path << " '" << row.bytes << "'");
        const ino_t before = inode(row.path);
        ASSERT_TRUE(Fs::WriteFileAtomic(base, row.path, row.bytes));
        EXPECT_EQ(dir.Read(row.path), row.bytes);
        EXPECT_EQ(inode(row.path) == before, row.kept);
    }
    EXPECT_FALSE(std::filesystem::is_symlink(dir.Full("Folder/link.txt")));
    EXPECT_EQ(dir.Read("Folder/other.txt"), "same");
}

TEST(FsTest, WalkDoesNotFollowLinks)
{
    TempGameDir dir;
    TempGameDir outside;
    outside.Write("keep.txt", "k");
    dir.Write("Top/a.txt", "a");
    dir.Write("Top/Sub/b.txt", "b");
    ASSERT_EQ(::symlink(outside.Path().c_str(), dir.Full("Top/link").c_str()), 0);

    std::vector<std::string> seen;
    bool linkSeen = false;
    EXPECT_TRUE(Fs::Walk(dir.Path(), "top", [&](const Fs::Entry& entry) {
        if (entry.kind == Fs::EntryKind::link)
            linkSeen = true;
        else
            seen.push_back(entry.relative);
        return true;
    }));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"Top/Sub", "Top/Sub/b.txt", "Top/a.txt"}));
    EXPECT_TRUE(linkSeen);

    // A missing folder walks as empty.
    int visits = 0;
    EXPECT_TRUE(Fs::Walk(dir.Path(), "missing", [&](const Fs::Entry&) { return ++visits, true; }));
    EXPECT_EQ(visits, 0);
}

}  // namespace
}  // namespace zav
