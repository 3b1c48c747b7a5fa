/*
 * Packs small games made in a scratch folder and checks both the files written and what a stream
 * loader started on the result serves. A test writes its game with WriteGame, calls Pack, then
 * reads the package through Catalogue and the scratch folder, or through LoadFrom. Pack runs with
 * a loader on the game folder and ends it afterwards, so the next LoadFrom starts a fresh one that
 * meets the new package. The log lives as long as the test, so error counts span all its runs and
 * loads.
 */
#include "Code/88.Managers/ResourceMgrs/EncryptionMgr/EncryptionMgr_v2.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <unordered_set>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Platform/Fs.h"
#include "Support/LogCapture.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

using Testing::LogCapture;
using Testing::ScopedStreamLoadMgr;
using Testing::TempGameDir;

const std::string kScrambleKey(kBuiltInScrambleKey);

// Every error carries its source location; nothing else in the log starts that way.
constexpr const char* kErrorMark = "(Zavren/core/src/";

// Long enough that the scrambled head and tail do not overlap, different at every position.
std::string Content(char seed, int size = 300)
{
    // With the default 300 bytes and a limit of 100, the head is 0 to 99 and the tail 201 to 299,
    // which leaves 100 to 200 plain. A size of 20 gives the other case, where the whole content is
    // scrambled from both ends.
    std::string bytes;
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>(seed + i * 7));
    return bytes;
}

// The game is "game/" and the deployment folder "deploy/" inside one scratch folder.
class PackerTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProcessState(); }
    void TearDown() override
    {
        // The captured log is printed only for a failed test, while it still exists.
        if (HasFailure())
            std::cerr << "log:\n" << log.Text() << '\n';
        // The loader goes first, so that the process-wide state is not reset under a living one.
        loader.reset();
        ResetProcessState();
    }

    // This state belongs to the process, not to a loader, so it would outlast one. Tests rewrite
    // files between runs, and a cached file or folder listing from an earlier run would hide the
    // change.
    static void ResetProcessState()
    {
        CoreHelper::CoreVars(true);
        NHelperXML::ResetFileCachesForTests();
        ResetMemoryBudget();
        Fs::ClearListingCache();
    }

    void WriteGame(const std::string& relative, const std::string& bytes) { scratch.Write("game/" + relative, bytes); }
    std::wstring Game() const { return scratch.WPath() + L"game/"; }
    std::wstring Deploy() const { return scratch.WPath() + L"deploy/"; }

    // Ends the old loader before the reset and makes the new one after it, so two never overlap
    // and the new one starts from fresh state. It returns void because ASSERT_TRUE requires that.
    void StartOn(const std::wstring& readDirectory)
    {
        loader.reset();
        ResetProcessState();
        loader = std::make_unique<ScopedStreamLoadMgr>(readDirectory, write.WPath());
        ASSERT_TRUE(loader->Initialised());
    }

    // The source is the game folder in both modes; only the target is passed in. Ending the loader
    // here makes LoadFrom start a new one, even for a folder it has used before.
    bool Pack(const std::wstring& deployment, bool patch = false)
    {
        StartOn(Game());
        const bool packed = patch ? CEncryptionMgr::create_encrypted_data_patch(deployment)
                                  : CEncryptionMgr::create_encrypted_data(deployment);
        loader.reset();
        return packed;
    }

    // The catalogue as the packer wrote it, unscrambled.
    std::string Catalogue(const std::string& relative = "deploy/Data/_/0.mcdat") const
    {
        std::string bytes = scratch.Read(relative).value_or("<missing>");
        // The catalogue is scrambled over its full length, unlike the numbered files with their
        // limit of 100. The same pass undoes it.
        ScrambleBuffer(bytes, static_cast<int>(bytes.size()), kScrambleKey);
        return bytes;
    }

    // What the stream loader started on the folder serves for the path.
    std::string LoadFrom(const std::wstring& readDirectory, const wchar_t* path)
    {
        // Several loads from one folder share a loader; another folder, or a Pack in between,
        // brings a new one.
        if (!loader || loader->Get().GetReadDirectory() != readDirectory)
            StartOn(readDirectory);
        auto stream = loader->Get().get_stream_createIfNone(NFilepath(path));
        // The placeholder keeps a path that is not served apart from a file that is empty.
        return stream ? stream->GetData() : "<none>";
    }

    int Errors() const { return log.Count(kErrorMark); }

    TempGameDir scratch;
    // The loader's write folder, kept apart from scratch, whose listings the tests compare.
    TempGameDir write;
    LogCapture log;
    // Declared last, so it is destroyed before the folders and the log it works with.
    std::unique_ptr<ScopedStreamLoadMgr> loader;
};

TEST_F(PackerTest, PacksAGameThatTheLoaderReadsBack)
{
    // The deployment folder may be named with or without its final '/'.
    for (const bool finalSlash : {true, false}) {
        SCOPED_TRACE(finalSlash);
        scratch.Remove("deploy");
        scratch.Remove("game");
        WriteGame("Data/BGM/t.ogg", Content('t'));
        WriteGame("Data/Images/a.png", Content('a', 20));
        WriteGame("Data/encrypt_exclusions.txt", "// nothing is excluded");
        std::wstring deployment = Deploy();
        // Deploy() ends in '/', so this drops just that character.
        if (!finalSlash)
            deployment.pop_back();
        ASSERT_TRUE(Pack(deployment));

        // Keys are lower-case paths relative to Data/, in sorted order; values are relative to the
        // deployment folder. Numbering of stored files starts at 1, as 0 is the catalogue itself.
        EXPECT_EQ(Catalogue(), "{\n    \"bgm/t.ogg\": \"Data/_/1.mcdat\",\n    \"images/a.png\": \"Data/_/2.mcdat\"\n}");
        std::string stored = Content('t');
        ScrambleBuffer(stored, 100, kScrambleKey);
        EXPECT_EQ(scratch.Read("deploy/Data/_/1.mcdat"), stored);
        // Neither the exclusion list nor a staging folder is left beside the package.
        EXPECT_EQ(scratch.List("deploy/Data"), std::vector<std::string>{"_"});

        EXPECT_EQ(LoadFrom(Deploy(), L"BGM/t.ogg"), Content('t'));
        // The file was packed as a.png; the lookup finds it because case does not count in the
        // key.
        EXPECT_EQ(LoadFrom(Deploy(), L"Images/A.png"), Content('a', 20));
        // The next round removes the folder this loader reads from, so the loader has to end
        // first.
        loader.reset();
    }
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PackerTest, ARunThatStoresNothingWritesNull)
{
    WriteGame("Data/Images/readme.txt", "x");
    WriteGame("Data/encrypt_exclusions.txt", "Images/");
    ASSERT_TRUE(Pack(Deploy()));
    // With no entry the catalogue is the JSON text null, not an empty object, and the file is
    // still written.
    EXPECT_EQ(Catalogue(), "null");
    EXPECT_EQ(scratch.List("deploy/Data/_"), std::vector<std::string>{"0.mcdat"});
}

// Both names become the key images/a.png. The test needs a file system that tells case apart;
// elsewhere the second write would replace the first file and there would be no clash.
TEST_F(PackerTest, TwoFilesWithOneKeyFailTheRunWithoutAPackage)
{
    WriteGame("Data/Images/A.png", "upper");
    WriteGame("Data/Images/a.png", "lower");
    EXPECT_FALSE(Pack(Deploy()));
    EXPECT_EQ(log.Count("attempting to re-add: 'images/a.png'"), 1);
    EXPECT_FALSE(scratch.Exists("deploy/Data/_"));
    EXPECT_FALSE(scratch.Exists("deploy/Data/_.staging"));
}

TEST_F(PackerTest, TheExclusionListKeepsItsDocumentedRules)
{
    struct Case {
        const char* list;
        std::unordered_set<std::wstring> entries;
    };
    // Entries come out in lower case, without leading blanks, line ends or a byte order mark. The
    // second list has plain line feeds and no final one, and must give the same entries as the
    // first.
    const Case cases[] = {
        {"// random comment\r\nImages/asdf\r\n\tScripts/\r\nBGM/\r\n", {L"images/asdf", L"scripts/", L"bgm/"}},
        {"// random comment\nImages/asdf\n\tScripts/\nBGM/", {L"images/asdf", L"scripts/", L"bgm/"}},
        // One character is too short; "//" makes a comment only at the start, after leading blanks.
        {"x\n  // note\nImages/a//b\n", {L"images/a//b"}},
        // Trailing blanks stay part of the entry.
        {"\xEF\xBB\xBFImages/b.png  \r\n", {L"images/b.png  "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        WriteGame("Data/encrypt_exclusions.txt", c.list);
        // A new start for each list, so that the rewritten file is read and not the one before it.
        StartOn(Game());
        EXPECT_EQ(CEncryptionMgr::get_exclude_filepaths(), c.entries);
    }

    // Entries match as raw prefixes of the key, not only at a folder boundary.
    const std::unordered_set<std::wstring> exclusions = {L"images/a", L"images/b.png "};
    struct Match {
        const wchar_t* key;
        bool excluded;
    };
    // The entry images/a also covers the folder images/ab/. The entry with a trailing blank is
    // longer than the key images/b.png, so it cannot be a prefix of it.
    const Match matches[] = {
        {L"images/a.png", true}, {L"images/ab/x.png", true}, {L"images/b.png", false}, {L"bgm/a.ogg", false}};
    for (const Match& m : matches)
        EXPECT_EQ(CEncryptionMgr::is_excluded(m.key, exclusions), m.excluded) << NHelper::ws2s(m.key);
}

TEST_F(PackerTest, ExcludedFilesAreCopiedUnscrambledAndLeftOutOfTheCatalogue)
{
    WriteGame("Data/Images/X.png", "excluded");
    WriteGame("Data/Images/y.png", Content('y'));
    WriteGame("Data/encrypt_exclusions.txt", "Images/X");
    ASSERT_TRUE(Pack(Deploy()));

    // The copy keeps its path and its case under Data/, and the loader serves it from there
    // without a catalogue entry.
    EXPECT_EQ(scratch.Read("deploy/Data/Images/X.png"), "excluded");
    // The excluded file takes no number, so y.png is stored as 1.
    EXPECT_EQ(Catalogue(), "{\n    \"images/y.png\": \"Data/_/1.mcdat\"\n}");
    EXPECT_EQ(LoadFrom(Deploy(), L"Images/X.png"), "excluded");
    EXPECT_EQ(LoadFrom(Deploy(), L"Images/y.png"), Content('y'));
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PackerTest, APatchRunKeysFilesWithoutThePatchFolder)
{
    WriteGame("Data/Images/A.png", Content('m'));
    WriteGame("Data/Patch/Images/A.png", Content('p'));
    WriteGame("Data/Patch/Images/Loose.png", "loose patch");
    WriteGame("Data/encrypt_exclusions.txt", "Images/Loose");
    ASSERT_TRUE(Pack(Deploy()));
    ASSERT_TRUE(Pack(Deploy(), true));

    // The key is images/a.png, not patch/images/a.png, so it equals the key in the main package
    // and can replace it. The patch package lies directly in Patch/, without the _ folder.
    EXPECT_EQ(Catalogue("deploy/Patch/0.mcdat"), "{\n    \"images/a.png\": \"Patch/1.mcdat\"\n}");
    // The list entry Images/Loose matches although the file lies under Patch/, as matching uses
    // the shortened key. Unlike in a main run, the copy's path is in lower case.
    EXPECT_EQ(scratch.Read("deploy/Patch/images/loose.png"), "loose patch");
    // The patch package lies over the main one.
    EXPECT_EQ(LoadFrom(Deploy(), L"Images/A.png"), Content('p'));
    EXPECT_EQ(LoadFrom(Deploy(), L"Images/Loose.png"), "loose patch");
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PackerTest, InTheGameFolderExcludedFilesAreTheirOwnTargets)
{
    WriteGame("Data/Images/X.png", "excluded");
    WriteGame("Data/Images/y.png", Content('y'));
    WriteGame("Data/encrypt_exclusions.txt", "Images/X");
    // Source and target are one folder here, so the copy of X.png would be onto itself. Its
    // content must survive that, since opening the target for writing first would empty it.
    ASSERT_TRUE(Pack(Game()));

    EXPECT_EQ(scratch.Read("game/Data/Images/X.png"), "excluded");
    EXPECT_EQ(LoadFrom(Game(), L"Images/y.png"), Content('y'));
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PackerTest, ASecondRunReplacesThePackageWhole)
{
    WriteGame("Data/BGM/t.ogg", Content('t'));
    WriteGame("Data/Images/a.png", Content('a'));
    WriteGame("Data/Images/b.png", Content('b'));
    WriteGame("Data/Images/X.png", "old copy");
    WriteGame("Data/encrypt_exclusions.txt", "Images/X");
    ASSERT_TRUE(Pack(Deploy()));

    // The first run stored three files beside the catalogue. Now a.png alone is stored, as X.png
    // is excluded, so 0 and 1 must be all that remains.
    scratch.Remove("game/Data/BGM/t.ogg");
    scratch.Remove("game/Data/Images/b.png");
    WriteGame("Data/Images/a.png", Content('n'));
    WriteGame("Data/Images/X.png", "new copy");
    ASSERT_TRUE(Pack(Deploy()));

    // Stale higher-numbered files of the larger first run are gone.
    EXPECT_EQ(scratch.List("deploy/Data/_"), (std::vector<std::string>{"0.mcdat", "1.mcdat"}));
    EXPECT_EQ(scratch.List("deploy/Data"), (std::vector<std::string>{"Images", "_"}));
    EXPECT_EQ(LoadFrom(Deploy(), L"Images/a.png"), Content('n'));
    EXPECT_EQ(LoadFrom(Deploy(), L"Images/X.png"), "new copy");
    // A path that is gone gives no stream but also no error, as the count below shows.
    EXPECT_EQ(LoadFrom(Deploy(), L"BGM/t.ogg"), "<none>");
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PackerTest, AFailedRunLeavesThePreviousPackage)
{
    WriteGame("Data/BGM/t.ogg", Content('t'));
    WriteGame("Data/Images/a.png", Content('a'));
    WriteGame("Data/Images/X.png", "old copy");
    WriteGame("Data/encrypt_exclusions.txt", "Images/X");
    ASSERT_TRUE(Pack(Deploy()));
    const auto catalogueBefore = scratch.Read("deploy/Data/_/0.mcdat");

    // The second run stores BGM/t.ogg as number 1 anew before it meets the clash.
    WriteGame("Data/BGM/t.ogg", Content('n'));
    WriteGame("Data/Images/A.png", Content('c'));
    WriteGame("Data/Images/X.png", "new copy");
    EXPECT_FALSE(Pack(Deploy()));
    // The log covers both runs, so this also shows that the first had no clash.
    EXPECT_EQ(log.Count("attempting to re-add: 'images/a.png'"), 1);

    EXPECT_EQ(scratch.Read("deploy/Data/_/0.mcdat"), catalogueBefore);
    EXPECT_FALSE(scratch.Exists("deploy/Data/_.staging"));
    // Had the second run written straight into the package, 1.mcdat would now hold the new content
    // under the old catalogue.
    EXPECT_EQ(LoadFrom(Deploy(), L"BGM/t.ogg"), Content('t'));
    EXPECT_EQ(LoadFrom(Deploy(), L"Images/a.png"), Content('a'));
    // Excluded files are held back too: a failed run must not leave a new loose copy beside the
    // old package.
    EXPECT_EQ(LoadFrom(Deploy(), L"Images/X.png"), "old copy");
}

TEST_F(PackerTest, SymbolicLinksAreNotPacked)
{
    namespace fs = std::filesystem;
    scratch.Write("outside/secret.png", "secret");
    scratch.Write("outside/folder/inner.png", "inner");
    WriteGame("Data/Images/a.png", Content('a'));
    // One link to a file and one to a folder; the single catalogue entry shows that neither the
    // linked file nor the linked folder's content was taken.
    fs::create_symlink(scratch.Full("outside/secret.png"), scratch.Full("game/Data/Images/link.png"));
    fs::create_directory_symlink(scratch.Full("outside/folder"), scratch.Full("game/Data/Images/linked"));
    ASSERT_TRUE(Pack(Deploy()));

    EXPECT_EQ(Catalogue(), "{\n    \"images/a.png\": \"Data/_/1.mcdat\"\n}");
    EXPECT_EQ(LoadFrom(Deploy(), L"Images/link.png"), "<none>");
}

TEST_F(PackerTest, AnOutputFolderThatCannotBeMadeFailsTheRun)
{
    WriteGame("Data/Images/a.png", Content('a'));
    // A plain file occupies the name Data, so no folder can be made there or below it. The run
    // must fail with one error and leave that file as it was.
    scratch.Write("deploy/Data", "a file where the folder should be");
    EXPECT_FALSE(Pack(Deploy()));
    EXPECT_EQ(log.Count("could not create folder: '"), 1);
    EXPECT_EQ(scratch.Read("deploy/Data"), "a file where the folder should be");
}

}  // namespace
}  // namespace zav
