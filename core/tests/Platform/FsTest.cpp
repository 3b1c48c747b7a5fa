/*
 * Tests file access beneath a base folder on real temporary folders: names are matched without
 * regard to case, listings are cached, links may not lead out of the base and reads have a bound.
 * Calls take the base and a path relative to it, and after a failure LastFailure tells the reason.
 * The tests of FsTest run once for each way of looking up a path, a setting shared by the whole
 * layer that SetUp makes and TearDown takes back. Files are prepared and checked through
 * TempGameDir and plain system calls, so the results are compared with what is on the disk.
 */
#include "Platform/Fs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Support/TempGameDir.h"

namespace zav {
namespace {

using Testing::TempGameDir;

// The largest bound there is, for reads in tests that are not about size.
constexpr std::uint64_t kAnySize = UINT64_MAX;

// Every test below runs both ways: as the probe chose (openat2 where the kernel allows it) and with
// each path walked one name at a time, as where openat2 is refused.
class FsTest : public testing::TestWithParam<Fs::Lookup> {
protected:
    // The openat2 parameter forces nothing: it leaves the choice to the probe, which may settle on
    // the walk as well.
    void SetUp() override { Fs::ForceWalk(GetParam() == Fs::Lookup::walk); }
    // Taken back because the setting outlives the test and FsLookupTest looks at the choice of the
    // probe.
    void TearDown() override { Fs::ForceWalk(false); }
};

INSTANTIATE_TEST_SUITE_P(Lookups, FsTest, testing::Values(Fs::Lookup::openat2, Fs::Lookup::walk),
                         [](const testing::TestParamInfo<Fs::Lookup>& info) {
                             // Named after what is really known: a run that is not forced to walk
                             // uses whatever the probe chose.
                             return info.param == Fs::Lookup::walk ? "Walked" : "AsProbed";
                         });

TEST(FsContainTest, RefusesClimbingAboveTheBase)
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
        // Works on the text alone, without a base or a disk. In "images/x/../a.png" the climb
        // drops x. In "images/../../secret.txt" the first climb drops images and the second finds
        // nothing left to drop, so the path is refused.
        const auto cleaned = Fs::Contain(c.relative);
        if (c.cleaned) {
            // An empty answer, as for "a/..", is a success and names the base itself; a refusal is
            // the missing value.
            ASSERT_TRUE(cleaned.has_value()) << c.relative;
            EXPECT_EQ(*cleaned, c.cleaned) << c.relative;
        } else {
            EXPECT_FALSE(cleaned.has_value()) << c.relative;
        }
    }
}

TEST_P(FsTest, ResolvesEachComponentExactFirstThenFolded)
{
    TempGameDir dir;
    dir.Write("Data/Images/BG.png", "upper");
    // Two names that differ only in case share a folder, which takes a file system that tells them
    // apart.
    dir.Write("Twin/File.txt", "mixed");
    dir.Write("Twin/file.txt", "lower");
    const std::string base = dir.Path();

    EXPECT_EQ(Fs::ReadFile(base, "data/images/bg.png", kAnySize), "upper");
    EXPECT_EQ(Fs::Resolve(base, "data/images/bg.png"), dir.Full("Data/Images/BG.png"));
    // An exact match wins over a folded one.
    EXPECT_EQ(Fs::ReadFile(base, "twin/file.txt", kAnySize), "lower");
    // Each name is matched by itself: TWIN is found as Twin by folding, then File.txt exactly.
    EXPECT_EQ(Fs::ReadFile(base, "TWIN/File.txt", kAnySize), "mixed");
    // Missing components stay as given.
    EXPECT_EQ(Fs::Resolve(base, "data/images/new/c.png"), dir.Full("Data/Images/new/c.png"));
    EXPECT_FALSE(Fs::ReadFile(base, "data/images/missing.png", kAnySize).has_value());
    // A folder is there under this name, but it does not read as a file.
    EXPECT_FALSE(Fs::ReadFile(base, "data/images", kAnySize).has_value());
    EXPECT_FALSE(Fs::Resolve(base, "../outside").has_value());
    EXPECT_TRUE(Fs::IsFolder(base, "DATA/images"));
    EXPECT_TRUE(Fs::Exists(base, "data/images/bg.png"));
}

TEST_P(FsTest, ListingsFollowChangesMadeOnDisk)
{
    TempGameDir dir;
    dir.Write("Data/One.txt", "1");
    const std::string base = dir.Path();
    // This read is what gets the folder listed and cached. Without it the steps below would start
    // from a fresh listing and show nothing about a stale one.
    ASSERT_EQ(Fs::ReadFile(base, "data/one.txt", kAnySize), "1");

    // Made behind the layer's back after the folder was listed: a miss lists it again.
    dir.Write("Data/Two.TXT", "2");
    EXPECT_EQ(Fs::ReadFile(base, "data/two.txt", kAnySize), "2");
    // Renamed behind its back: the cached name is gone, so the folder is listed again.
    std::filesystem::rename(dir.Full("Data/One.txt"), dir.Full("Data/ONE.txt"));
    // The folded name is the same before and after the rename, so the cache still offers One.txt,
    // and opening that has to fail before the folder is listed again.
    EXPECT_EQ(Fs::ReadFile(base, "data/one.txt", kAnySize), "1");
}

TEST_P(FsTest, CreationsAndRemovalsGoIntoTheExistingCase)
{
    TempGameDir dir;
    dir.MakeDir("SaveData");
    const std::string base = dir.Path();

    ASSERT_TRUE(Fs::WriteFileAtomic(base, "savedata/save1.mcdat", "one"));
    ASSERT_TRUE(Fs::MakeFolders(base, "savedata/sub/deeper"));
    // One folder: the write did not make a second one named savedata beside it.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"SaveData"});
    EXPECT_EQ(dir.List("SaveData"), (std::vector<std::string>{"save1.mcdat", "sub"}));
    EXPECT_TRUE(dir.Exists("SaveData/sub/deeper"));

    // Overwriting an existing name in another case replaces that file.
    dir.Write("SaveData/Slot.xml", "old");
    ASSERT_TRUE(Fs::WriteFileAtomic(base, "savedata/slot.xml", "new"));
    EXPECT_EQ(dir.Read("SaveData/Slot.xml"), "new");
    // The two names could exist side by side, so the old file's new content alone would not rule
    // out a second file.
    EXPECT_FALSE(dir.Exists("SaveData/slot.xml"));

    ASSERT_TRUE(Fs::Remove(base, "savedata/slot.xml"));
    EXPECT_FALSE(dir.Exists("SaveData/Slot.xml"));
    // The second removal finds nothing and says so.
    EXPECT_FALSE(Fs::Remove(base, "savedata/slot.xml"));
    // The base itself is never removed, nor written as a file.
    EXPECT_FALSE(Fs::Remove(base, ""));
    EXPECT_FALSE(Fs::WriteFileAtomic(base, "", "x"));
    // Refused on its text: a is dropped by the first climb, and the second would leave the base.
    EXPECT_FALSE(Fs::WriteFileAtomic(base, "a/../../x", "x"));
}

TEST_P(FsTest, AtomicWriteLeavesNoTemporaryFile)
{
    TempGameDir dir;
    dir.MakeDir("Folder/Target");
    const std::string base = dir.Path();

    // The length is given because the content starts with a zero byte, at which a plain C string
    // would end.
    ASSERT_TRUE(Fs::WriteFileAtomic(base, "folder/a.bin", std::string("\0x\xff", 3)));
    EXPECT_EQ(dir.Read("Folder/a.bin"), std::string("\0x\xff", 3));
    // Empty content is a valid write that leaves an empty file.
    ASSERT_TRUE(Fs::WriteFileAtomic(base, "folder/a.bin", ""));
    EXPECT_EQ(dir.Read("Folder/a.bin"), "");

    // A folder in the way, and a folder that does not exist.
    EXPECT_FALSE(Fs::WriteFileAtomic(base, "folder/target", "x"));
    EXPECT_FALSE(Fs::WriteFileAtomic(base, "nowhere/a.bin", "x"));
    // The full listing is compared, so a temporary file left by any of the writes, failed ones
    // included, would show up.
    EXPECT_EQ(dir.List("Folder"), (std::vector<std::string>{"Target", "a.bin"}));
    EXPECT_TRUE(dir.List("Folder/Target").empty());
}

TEST_P(FsTest, FilesWrittenTogetherAreAllReplacedOrNoneIs)
{
    // Which of the two files cannot be written, and what each target holds afterwards.
    struct Case {
        const char* what;
        const char* second;
        // The index of the file that could not be written, or no value when all were.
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
        // The first file could be written in every case. Where the second fails, it still has to
        // keep its old text, so no target may be replaced before the second one is known to be
        // writable.
        EXPECT_EQ(Fs::WriteFilesAtomic(base, {{"folder/a.bin", a}, {c.second, b}}), c.failed);
        EXPECT_EQ(dir.Read("Folder/a.bin"), c.first_after);
        // In the failing cases the second path is another one, so b.bin is not written at all.
        EXPECT_EQ(dir.Read("Folder/b.bin"), c.failed ? "old b" : "new b");
        // No temporary file is left behind either way.
        EXPECT_EQ(dir.List("Folder"), (std::vector<std::string>{"Target", "a.bin", "b.bin"}));
    }
}

TEST_P(FsTest, AScratchFileIsWrittenInPlaceAndNeverThroughALink)
{
    TempGameDir dir;
    dir.Write("Folder/old.txt", "a longer old text");
    dir.Write("outside.txt", "kept");
    const std::string base = dir.Path();
    // The file behind this link lies within the base, yet a scratch write to the link has to fail
    // and leave that file's text alone.
    ASSERT_EQ(::symlink((base + "outside.txt").c_str(), (base + "Folder/link.txt").c_str()), 0);

    ASSERT_TRUE(Fs::WriteScratchFile(base, "folder/new.txt", "probe"));
    EXPECT_EQ(dir.Read("Folder/new.txt"), "probe");
    // The listing cache knows it at once, so a removal finds it.
    ASSERT_TRUE(Fs::Remove(base, "folder/new.txt"));
    EXPECT_FALSE(dir.Exists("Folder/new.txt"));

    // The new text is shorter than the old. Without cutting the file first, "shortger old text"
    // would remain.
    ASSERT_TRUE(Fs::WriteScratchFile(base, "FOLDER/OLD.TXT", "short"));
    EXPECT_EQ(dir.Read("Folder/old.txt"), "short");

    EXPECT_FALSE(Fs::WriteScratchFile(base, "folder/link.txt", "x"));
    EXPECT_EQ(dir.Read("outside.txt"), "kept");
    EXPECT_FALSE(Fs::WriteScratchFile(base, "", "x"));
    EXPECT_FALSE(Fs::WriteScratchFile(base, "a/../../x", "x"));
    EXPECT_FALSE(Fs::WriteScratchFile(base, "nowhere/a.txt", "x"));
    // Neither the refused writes nor the removed file left a name behind.
    EXPECT_EQ(dir.List("Folder"), (std::vector<std::string>{"link.txt", "old.txt"}));
}

// The same bytes leave the file itself in place; other bytes, or a link, are replaced by a new file.
TEST_P(FsTest, AnAtomicWriteOfTheBytesAFileHoldsLeavesItAsItIs)
{
    TempGameDir dir;
    dir.Write("Folder/a.txt", "same");
    dir.Write("Folder/other.txt", "same");
    std::filesystem::create_symlink(dir.Full("Folder/other.txt"), dir.Full("Folder/link.txt"));
    const std::string base = dir.Path();
    // lstat answers for the link itself; stat would give the inode of the file it names. EXPECT is
    // used because an ASSERT cannot leave a lambda that returns a value.
    const auto inode = [&](const char* path) {
        struct stat info {};
        EXPECT_EQ(::lstat(dir.Full(path).c_str(), &info), 0) << path;
        return info.st_ino;
    };
    struct Row {
        const char* path;
        std::string_view bytes;
        // Kept means that the inode is the same as before. A replaced file was written beside the
        // old one before taking its name, so its inode differs.
        bool kept;
    };
    // The rows build on each other. The file holds "same", then "sane" of equal length, then
    // "sane!", which starts with the bytes held, then nothing. A comparison of the length alone,
    // or of the held bytes alone, would fail on one of them.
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
    // The link was replaced by a file, and what it had named was not written.
    EXPECT_EQ(dir.Read("Folder/other.txt"), "same");

    // The mode asked for is the file's afterwards whatever bytes it held; the default asks for none.
    struct ModeRow {
        mode_t held;
        unsigned asked;
        mode_t after;
        bool kept;
    };
    // The first two rows hold the right bytes in the wrong mode and must still be replaced. In the
    // last, 0666 is the default and does not widen a file held at 0600.
    for (const ModeRow& row : {ModeRow{0644, 0600, 0600, false}, ModeRow{0640, 0600, 0600, false},
                               ModeRow{0600, 0600, 0600, true}, ModeRow{0600, 0666, 0600, true}}) {
        SCOPED_TRACE(testing::Message() << std::oct << row.held << " asked " << row.asked);
        ASSERT_EQ(::chmod(dir.Full("Folder/a.txt").c_str(), row.held), 0);
        const ino_t before = inode("Folder/a.txt");
        // The rows above left this file empty, so the bytes match each time and the mode alone
        // decides.
        ASSERT_TRUE(Fs::WriteFileAtomic(base, "Folder/a.txt", "", row.asked));
        // By now the mode is right, so writing the same again as a group has to leave the file in
        // place as well.
        ASSERT_TRUE(Fs::WriteFilesAtomic(base, {{"Folder/a.txt", ""}}, row.asked) == std::nullopt);
        struct stat info {};
        ASSERT_EQ(::stat(dir.Full("Folder/a.txt").c_str(), &info), 0);
        // The mask drops the file type bits and keeps the permissions with the set-id and sticky
        // bits.
        EXPECT_EQ(info.st_mode & 07777, row.after);
        EXPECT_EQ(inode("Folder/a.txt") == before, row.kept);
    }
}

TEST_P(FsTest, WalkDoesNotFollowLinks)
{
    TempGameDir dir;
    TempGameDir outside;
    outside.Write("keep.txt", "k");
    dir.Write("Top/a.txt", "a");
    dir.Write("Top/Sub/b.txt", "b");
    ASSERT_EQ(::symlink(outside.Path().c_str(), dir.Full("Top/link").c_str()), 0);

    std::vector<std::string> seen;
    bool linkSeen = false;
    // The visitor answers true to go on. Had the link been entered, keep.txt would be among the
    // names seen.
    EXPECT_TRUE(Fs::Walk(dir.Path(), "top", [&](const Fs::Entry& entry) {
        if (entry.kind == Fs::EntryKind::link)
            linkSeen = true;
        else
            seen.push_back(entry.relative);
        return true;
    }));
    // A folder gives its names in no fixed order.
    std::sort(seen.begin(), seen.end());
    // The walk was asked for "top", and the names come back in the case on the disk.
    EXPECT_EQ(seen, (std::vector<std::string>{"Top/Sub", "Top/Sub/b.txt", "Top/a.txt"}));
    EXPECT_TRUE(linkSeen);

    // A missing folder walks as empty.
    int visits = 0;
    // The comma operator counts the visit and then answers true.
    EXPECT_TRUE(Fs::Walk(dir.Path(), "missing", [&](const Fs::Entry&) { return ++visits, true; }));
    EXPECT_EQ(visits, 0);
}

// A game folder whose links stay inside (also by climbing back in), lead out (directly, through a
// chain, by climbing, into /proc, by an absolute name even of a file inside), name nothing, name a
// file as a folder or name themselves, beside a folder that must never be touched.
class LinkTree {
public:
    // Links are made with plain system calls, so nothing of them is known to the layer beforehand.
    // Some are made to name what does not exist, which symlink allows.
    LinkTree()
    {
        outside.Write("victim.txt", "victim");
        game.Write("In/Target.txt", "inside");
        game.MakeDir("In/Sub");
        // The first argument is what the link says and the second where it stands. A relative
        // target is read from the folder the link stands in.
        Link("In/Sub/../Target.txt", "lnk_file");
        Link("In", "lnk_dir");
        Link("lnk_file", "chain");
        Link(outside.Full("victim.txt"), "out_file");
        Link(outside.Path(), "out_dir");
        // The path ends in a slash, which is cut off so that the search below finds the start of
        // the last name.
        const std::string name = outside.Path().substr(0, outside.Path().size() - 1);
        // From In the first climb reaches the game folder and the second the folder above it. The
        // outside folder is found there by its name, as both temporary folders stand side by side.
        Link("../../" + name.substr(name.find_last_of('/') + 1), "In/climb");
        Link("out_file", "chain_out");
        // The kernel follows this link straight to a folder rather than by its text, so a check of
        // link texts alone would not see where it leads.
        Link("/proc/self/cwd", "proc");
        Link("In/missing.txt", "dangling");
        // This climb leaves In but not the game folder, so it counts as staying inside.
        Link("../In/Sub/../Target.txt", "In/up");
        // The file is inside, but an absolute name starts at the root, so the link is refused like
        // one that leads out.
        Link(game.Full("In/Target.txt"), "abs_in");
        // The slash at the end asks for a folder where there is a file.
        Link("In/Target.txt/", "file_as_dir");
        Link("loop", "loop");
    }

    void Link(const std::string& target, const std::string& at) const
    {
        // A function of its own because ASSERT has to return, which works in a void function but
        // not in the constructor.
        ASSERT_EQ(::symlink(target.c_str(), game.Full(at).c_str()), 0) << at;
    }

    bool OutsideUntouched() const
    {
        // Both the names and the text are compared, so a file added, removed or changed out there
        // is noticed.
        return outside.List() == std::vector<std::string>{"victim.txt"} && outside.Read("victim.txt") == "victim";
    }

    TempGameDir game;
    TempGameDir outside;
};

// Every operation through every kind of link: one that stays inside works, one that leads out is
// refused as leading outside, and nothing outside the game folder changes.
TEST_P(FsTest, LinksAreFollowedOnlyWhileTheyStayBeneathTheBase)
{
    using Op = std::function<bool(const std::string& base, const std::string& path)>;
    // Each of these boils one call down to whether it worked. The reason is read from LastFailure
    // afterwards, so no other Fs call may follow the one tested.
    const Op read = [](auto& base, auto& path) { return Fs::ReadFile(base, path, kAnySize).has_value(); };
    const Op exists = [](auto& base, auto& path) { return Fs::Exists(base, path); };
    const Op isFolder = [](auto& base, auto& path) { return Fs::IsFolder(base, path); };
    const Op write = [](auto& base, auto& path) { return Fs::WriteFileAtomic(base, path, "new"); };
    const Op writeTogether = [](auto& base, auto& path) {
        const std::string a = "a", b = "b";
        // No value means that all were written, hence the negation. The path tested comes second,
        // after one that can be written.
        return !Fs::WriteFilesAtomic(base, {{"In/a.txt", a}, {path, b}}).has_value();
    };
    const Op scratch = [](auto& base, auto& path) { return Fs::WriteScratchFile(base, path, "new"); };
    const Op open = [](auto& base, auto& path) {
        // With O_CREAT a link to a missing file inside makes that file, so "dangling" works here
        // although reading it fails.
        const int fd = Fs::Open(base, path, O_RDWR | O_CREAT, 0666);
        return fd >= 0 && ::close(fd) == 0;
    };
    const Op remove = [](auto& base, auto& path) { return Fs::Remove(base, path); };
    // Renaming is tried from both ends, each time with a plain path inside at the other.
    const Op renameFrom = [](auto& base, auto& path) { return Fs::Rename(base, path, "In/moved.txt"); };
    const Op renameTo = [](auto& base, auto& path) { return Fs::Rename(base, "In/Target.txt", path); };
    const Op makeFolders = [](auto& base, auto& path) { return Fs::MakeFolders(base, path); };
    const Op list = [](auto& base, auto& path) {
        return Fs::List(base, path, [](const Fs::Entry&) { return true; });
    };
    const Op walk = [](auto& base, auto& path) {
        return Fs::Walk(base, path, [](const Fs::Entry&) { return true; });
    };
    using F = Fs::Failure;
    // "CHAIN" is found as chain, which names lnk_file, which names In/Sub/../Target.txt: inside at
    // every step, so it reads. "loop" names itself and ends as other, since the lookup gives up
    // without having left the base.
    const struct {
        const char* op;
        const Op& run;
        const char* path;
        F failure;  // none: it works
    } rows[] = {
        {"read", read, "lnk_file", F::none},
        {"read", read, "CHAIN", F::none},
        {"read", read, "lnk_dir/target.txt", F::none},
        {"read", read, "out_file", F::outside},
        {"read", read, "chain_out", F::outside},
        {"read", read, "out_dir/victim.txt", F::outside},
        {"read", read, "in/climb/victim.txt", F::outside},
        {"read", read, "proc/environ", F::outside},
        {"read", read, "dangling", F::missing},
        {"read", read, "in/up", F::none},
        {"read", read, "abs_in", F::outside},
        {"read", read, "file_as_dir", F::missing},
        {"read", read, "in/target.txt/x", F::missing},
        {"read", read, "loop", F::other},
        {"exists", exists, "lnk_dir/sub", F::none},
        {"exists", exists, "out_file", F::outside},
        {"exists", exists, "dangling", F::missing},
        {"is folder", isFolder, "lnk_dir", F::none},
        {"is folder", isFolder, "out_dir", F::outside},
        {"is folder", isFolder, "proc", F::outside},
        {"is folder", isFolder, "in/up", F::missing},
        {"write", write, "lnk_dir/new.txt", F::none},
        {"write", write, "out_dir/new.txt", F::outside},
        {"write", write, "in/climb/new.txt", F::outside},
        // A link as the target itself is replaced, never written through.
        {"write", write, "out_file", F::none},
        {"write together", writeTogether, "out_dir/b.txt", F::outside},
        {"scratch", scratch, "lnk_dir/new.txt", F::none},
        {"scratch", scratch, "out_dir/new.txt", F::outside},
        {"open", open, "lnk_file", F::none},
        {"open", open, "dangling", F::none},
        {"open", open, "out_file", F::outside},
        {"open", open, "chain_out", F::outside},
        {"open", open, "proc/new.txt", F::outside},
        {"open", open, "abs_in", F::outside},
        {"open", open, "loop", F::other},
        {"remove", remove, "lnk_dir/target.txt", F::none},
        {"remove", remove, "out_dir/victim.txt", F::outside},
        // The link goes, not what it names.
        {"remove", remove, "out_file", F::none},
        {"rename from", renameFrom, "lnk_dir/target.txt", F::none},
        {"rename from", renameFrom, "out_dir/victim.txt", F::outside},
        {"rename to", renameTo, "lnk_dir/sub/moved.txt", F::none},
        {"rename to", renameTo, "out_dir/moved.txt", F::outside},
        {"make folders", makeFolders, "lnk_dir/new/deeper", F::none},
        {"make folders", makeFolders, "out_dir/new", F::outside},
        {"make folders", makeFolders, "proc/new", F::outside},
        {"list", list, "lnk_dir", F::none},
        {"list", list, "out_dir", F::outside},
        {"walk", walk, "chain_out", F::outside},
        {"walk", walk, "in/climb", F::outside},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.op << " '" << row.path << "'");
        // A new tree for each row, since many of the operations change it.
        LinkTree tree;
        EXPECT_EQ(row.run(tree.game.Path(), row.path), row.failure == F::none);
        EXPECT_EQ(Fs::LastFailure(), row.failure);
        // Checked for the rows that work too: replacing or removing out_file must not reach the
        // file it names.
        EXPECT_TRUE(tree.OutsideUntouched());
    }
}

TEST_P(FsTest, WhatALinkThatStaysInsideNamesIsWhatChanges)
{
    LinkTree tree;
    const std::string base = tree.game.Path();
    ASSERT_TRUE(Fs::WriteFileAtomic(base, "lnk_dir/new.txt", "new"));
    EXPECT_EQ(tree.game.Read("In/new.txt"), "new");
    ASSERT_TRUE(Fs::MakeFolders(base, "LNK_DIR/sub/deeper"));
    EXPECT_TRUE(tree.game.Exists("In/Sub/deeper"));
    ASSERT_TRUE(Fs::Rename(base, "lnk_dir/new.txt", "lnk_dir/sub/renamed.txt"));
    EXPECT_EQ(tree.game.List("In/Sub"), (std::vector<std::string>{"deeper", "renamed.txt"}));
    // The link names In/missing.txt, and that is the file made; the link itself stays.
    const int fd = Fs::Open(base, "dangling", O_WRONLY | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(tree.game.Exists("In/missing.txt"));
    ASSERT_TRUE(Fs::Remove(base, "lnk_dir/target.txt"));
    EXPECT_FALSE(tree.game.Exists("In/Target.txt"));
    // The walk lists the links as links and enters none of them.
    std::vector<std::string> links;
    // The empty path walks the base itself.
    EXPECT_TRUE(Fs::Walk(base, "", [&links](const Fs::Entry& entry) {
        if (entry.kind == Fs::EntryKind::link)
            links.push_back(entry.relative);
        return true;
    }));
    std::sort(links.begin(), links.end());
    // Had lnk_dir been entered, names such as lnk_dir/climb would appear here too.
    EXPECT_EQ(links, (std::vector<std::string>{"In/climb", "In/up", "abs_in", "chain", "chain_out", "dangling",
                                               "file_as_dir", "lnk_dir", "lnk_file", "loop", "out_dir", "out_file",
                                               "proc"}));
    EXPECT_TRUE(tree.OutsideUntouched());
}

// A lookup follows as many links in a row as the kernel does, and refuses the next as a loop.
TEST_P(FsTest, LinkChainsEndWhereTheKernelsDo)
{
    TempGameDir dir;
    dir.Write("target.txt", "end");
    std::string previous = "target.txt";
    // c1 names the file and each later link the one before it, so reading c40 follows 40 links and
    // c41 follows 41. 40 is the most Linux follows in one lookup.
    for (int i = 1; i <= 41; ++i) {
        const std::string name = "c" + std::to_string(i);
        ASSERT_EQ(::symlink(previous.c_str(), dir.Full(name).c_str()), 0);
        previous = name;
    }
    EXPECT_EQ(Fs::ReadFile(dir.Path(), "c40", kAnySize), "end");
    EXPECT_FALSE(Fs::ReadFile(dir.Path(), "c41", kAnySize).has_value());
    // Too long a chain counts as other, the same as a link that names itself.
    EXPECT_EQ(Fs::LastFailure(), Fs::Failure::other);
}

// A file's size is judged before a byte of it is read; one that grows past the bound while it is
// read is cut there and refused the same way.
TEST_P(FsTest, AFileLargerThanTheBoundIsRefusedBeforeItIsRead)
{
    TempGameDir dir;
    dir.Write("small.txt", "12345");
    // A sparse file has a size of 40 GiB without taking that room on the disk. Reading it before
    // judging its size would be noticed.
    dir.WriteSparse("huge.bin", "x", std::uint64_t{40} << 30);
    ::mkfifo(dir.Full("pipe").c_str(), 0644);
    dir.MakeDir("folder");
    // The bound itself is still allowed: 5 bytes are read within 5 and refused within 4. The pipe
    // has no writer, so opening it in the ordinary way would block; it has to be refused without
    // waiting for one.
    const struct {
        const char* name;
        std::uint64_t bound;
        std::optional<std::string> read;
        Fs::Failure failure;
        std::uint64_t size;  // of a too_large refusal
    } rows[] = {
        {"small.txt", 5, "12345", Fs::Failure::none, 0},
        {"small.txt", 4, std::nullopt, Fs::Failure::too_large, 5},
        {"small.txt", 0, std::nullopt, Fs::Failure::too_large, 5},
        {"huge.bin", std::uint64_t{1} << 20, std::nullopt, Fs::Failure::too_large, std::uint64_t{40} << 30},
        {"pipe", kAnySize, std::nullopt, Fs::Failure::not_a_file, 0},
        {"folder", kAnySize, std::nullopt, Fs::Failure::not_a_file, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " within " + std::to_string(row.bound));
        EXPECT_EQ(Fs::ReadFile(dir.Path(), row.name, row.bound), row.read);
        // The reason and the size are checked for refusals.
        if (row.read)
            continue;
        EXPECT_EQ(Fs::LastFailure(), row.failure);
        // The size is set for this refusal alone, so the other rows do not look at it.
        if (row.failure == Fs::Failure::too_large) {
            EXPECT_EQ(Fs::LastFileSize(), row.size);
        }
    }

    // A file whose size says 0 but which gives more (as /proc's files do) grows while it is read.
    const int status = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(status, 0);
    // The size given is 0, which passes the first check, so the read itself has to stop at the
    // bound.
    EXPECT_FALSE(Fs::ReadOpened(status, 100).has_value());
    EXPECT_EQ(Fs::LastFailure(), Fs::Failure::too_large);
    // One byte more than allowed is enough to tell a file that is too large from one of exactly
    // 100 bytes.
    EXPECT_EQ(Fs::LastFileSize(), 101u) << "the read stops one byte past the bound";
    ::lseek(status, 0, SEEK_SET);
    // Read again from the start, as the first try moved the offset. ReadOpened leaves the
    // descriptor open, so the test closes it.
    const std::optional<std::string> whole = Fs::ReadOpened(status, 1 << 20);
    ::close(status);
    ASSERT_TRUE(whole.has_value());
    EXPECT_NE(whole->find("VmHWM:"), std::string::npos);
}

// The probe chooses the walk exactly where openat2 is refused (the launcher that refuses it runs
// these tests again), and the log line says what refused it.
TEST(FsLookupTest, WalksWhereOpenat2IsRefused)
{
    // Asks the kernel directly, so the layer's choice is compared with an answer it did not give
    // itself.
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how);
    // errno is taken at once, before a later call can change it; 0 stands for no refusal.
    const int refusal = fd < 0 ? errno : 0;
    if (fd >= 0)
        ::close(static_cast<int>(fd));
    const std::string line = Fs::DescribePathLookup();
    if (refusal != 0) {
        EXPECT_EQ(Fs::PathLookup(), Fs::Lookup::walk);
        // The line gives the error by its symbol, such as ENOSYS for a kernel without the call.
        EXPECT_NE(line.find(std::string("openat2 is refused (") + ::strerrorname_np(refusal) + ")"),
                  std::string::npos)
            << line;
    } else {
        EXPECT_EQ(Fs::PathLookup(), Fs::Lookup::openat2);
        EXPECT_NE(line.find("with openat2"), std::string::npos) << line;
    }
    // Forcing wins over the probe, whichever way that went, and is taken back for the tests that
    // follow.
    Fs::ForceWalk(true);
    EXPECT_EQ(Fs::PathLookup(), Fs::Lookup::walk);
    Fs::ForceWalk(false);
}

}  // namespace
}  // namespace zav
