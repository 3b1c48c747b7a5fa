/*
 * Runs the stream loader against temporary game and write folders: choosing and preparing the
 * folders, resolving paths beneath them, writing, caching, and fetching on a worker thread. A test
 * lays out its files and settings first and then opens a ScopedStreamLoadMgr, because the folders
 * are settled once at Init. A fetch takes two triggers: the first queues a job and reports
 * pending, the worker loads the file and runs the callback, and a later trigger reports ready or
 * failed. Many tests also count log lines, since one problem should give one error.
 */
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"
#include "Support/LogCapture.h"
#include "Support/RecordingApp.h"
#include "Support/ScopedEnv.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

using GetPath = CStreamLoadMgr::GetPath;
using TriggerResult = CStreamLoadMgr::TriggerResult;
using Testing::LogCapture;
using Testing::ScopedEnv;
using Testing::ScopedStreamLoadMgr;
using Testing::TempGameDir;

// Process-wide state the loader reads or fills, put back around every test.
class LoaderTest : public ::testing::Test {
protected:
    // Reset before as well as after, so that a test does not depend on what ran earlier in the
    // same process.
    void SetUp() override { ResetProcessState(); }
    void TearDown() override { ResetProcessState(); }

    static void ResetProcessState()
    {
        CoreHelper::CoreVars(true);
        NHelperXML::ResetFileCachesForTests();
        ResetMemoryBudget();
    }

    TempGameDir game;
    TempGameDir write;
    LogCapture log;
};

TEST_F(LoaderTest, InitPreparesTheWriteDirectory)
{
    ScopedStreamLoadMgr loader(game.WPath(), write.WPath());
    ASSERT_TRUE(loader.Initialised());
    // The game folder is empty and no settings exist, yet Init makes all four folders in the write
    // directory.
    EXPECT_EQ(write.List(), (std::vector<std::string>{"Config", "Mod", "SaveData", "Screenshots"}));
    // Init tries the directory by writing a file, which must be gone again afterwards.
    EXPECT_FALSE(write.Exists("zav_write_check.png"));
    EXPECT_EQ(log.Count("CStreamLoadMgr::Init complete. write success at: zav_write_check.png"), 1);

    CStreamLoadMgr& mgr = loader.Get();
    EXPECT_EQ(mgr.GetReadDirectory(), game.WPath());
    EXPECT_EQ(mgr.GetWriteDirectory(), write.WPath());
    EXPECT_EQ(mgr.GetDataDirectory(), game.WPath() + L"Data/");
    EXPECT_EQ(mgr.get_filepath_prefix(GetPath::write_dir), write.WPath());

    // The directories are settled once.
    const long checks = FailedCheckCounts::Total();
    // A second Init is refused with a failed check and leaves the directories as they were.
    EXPECT_FALSE(mgr.Init(game.WPath(), L""));
    EXPECT_EQ(FailedCheckCounts::Total(), checks + 1);
    // A value outside the enum gives an empty prefix and one more failed check, not some other
    // directory.
    EXPECT_EQ(mgr.get_filepath_prefix(static_cast<GetPath>(3)), L"");
    EXPECT_EQ(FailedCheckCounts::Total(), checks + 2);
}

// The reason is the caller's one line to give (the player's start has no log yet): the folder, what
// failed and the system's word for it.
TEST_F(LoaderTest, InitFailsWhenTheWriteDirectoryCannotHoldFolders)
{
    // A plain file stands where the path needs a folder, so making 'SaveData/' below it fails with
    // "Not a directory" whatever the user's permissions are.
    write.Write("blocker", "a file where a folder should be");
    ScopedStreamLoadMgr loader(game.WPath(), NHelper::s2ws(write.Full("blocker/")));
    EXPECT_FALSE(loader.Initialised());
    EXPECT_EQ(loader.Get().InitProblem(), NHelper::s2ws("the write folder '" + write.Full("blocker/") +
                                                        "' cannot be written: its folder 'SaveData/' cannot be made: "
                                                        "Not a directory"));
    // The loader itself logs nothing about the failure; the reason is only in InitProblem.
    EXPECT_EQ(log.Count("cannot be"), 0) << log.Text();
}

// The per-user folder as the base-directory rules name it, never below the working folder; where it
// cannot be made, why, naming the folder tried.
TEST_F(LoaderTest, ThePerUserFolderIgnoresRelativePathsAndNamesTheFolderItCouldNotMake)
{
    TempGameDir tmp;
    tmp.Write("file", "a file where a folder would be");
    // One character more than the 255 bytes that common Linux file systems allow in a name.
    const std::string longName(256, 'P');
    // An absolute data home is used as it is, with or without its final slash. A relative or empty
    // one is ignored in favour of .local/share below the home folder. The last two rows fail for
    // different reasons, and the system's own words must come through.
    const struct {
        const char* name;
        std::optional<std::string> home;
        std::optional<std::string> dataHome;
        std::string project;
        // Below tmp: the folder, or the folder named in the problem.
        std::string folder;
        const char* problem;
    } cases[] = {
        {"data home", std::nullopt, tmp.Path() + "share", "Tale", "share/Zavren/Tale/", nullptr},
        {"data home with a slash", std::nullopt, tmp.Path() + "share/", "Tale", "share/Zavren/Tale/", nullptr},
        {"home", tmp.Path() + "h", std::nullopt, "Tale", "h/.local/share/Zavren/Tale/", nullptr},
        {"relative data home", tmp.Path() + "h", std::string("share"), "Tale", "h/.local/share/Zavren/Tale/", nullptr},
        {"empty data home", tmp.Path() + "h", std::string(), "Tale", "h/.local/share/Zavren/Tale/", nullptr},
        {"home is a file", tmp.Path() + "file", std::nullopt, "Tale", "file/.local/share/Zavren/Tale/",
         "Not a directory"},
        {"name too long", std::nullopt, tmp.Path() + "share", longName, "share/Zavren/" + longName + "/",
         "File name too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnv home("HOME", c.home);
        const ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
        const UserFolder folder = GetUserPrefDirectory(NHelper::s2ws(c.project));
        // Exactly one of the two fields is filled: a folder that now exists, or the problem.
        if (c.problem == nullptr) {
            EXPECT_EQ(folder.folder, NHelper::s2ws(tmp.Path() + c.folder));
            EXPECT_EQ(folder.problem, L"");
            EXPECT_TRUE(tmp.Exists(c.folder));
        } else {
            EXPECT_EQ(folder.folder, L"");
            EXPECT_EQ(folder.problem, NHelper::s2ws("no per-user write folder: '" + tmp.Path() + c.folder +
                                                    "' cannot be made: " + c.problem));
        }
    }
}

TEST_F(LoaderTest, ATitleIsMadeOneFolderName)
{
    // Spaces at the ends go, while slashes, backslashes and control characters inside become
    // underscores. The dots of "." and ".." are replaced too, as those names mean other folders.
    // The long title is cut to 127 letters of two UTF-8 bytes each: 254 bytes, where one letter
    // more would pass 255.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L" Night/Day ", L"Night_Day"}, {L"a\\b", L"a_b"}, {L"tab\there", L"tab_here"}, {L".", L"_"},
        {L"..", L"__"},                {L"   ", L""},      {L"Tale", L"Tale"},          {std::wstring(300, L'\u00e9'), std::wstring(127, L'\u00e9')},
    };
    for (const auto& [title, name] : cases) {
        EXPECT_EQ(PlainFolderNameFrom(title), name) << NHelper::ws2s(title);
        // Whatever the title, the result is either empty or a name that the check on project
        // folders accepts.
        EXPECT_TRUE(name.empty() || IsPlainFolderName(PlainFolderNameFrom(title)));
    }
}

TEST_F(LoaderTest, SettingsChooseThePerUserWriteDirectory)
{
    // Only type 1 in play mode leads to the per-user folder. Type 0, no type, the unknown 256, or
    // running outside play mode all keep the game folder.
    const struct {
        const char* attributes;
        bool gameplaymode;
        bool perUser;
    } cases[] = {
        {R"(writeDirectoryType="1" sysProjectFolder="MyNovel")", true, true},
        // Without a project folder, the title names it from the first run.
        {R"(writeDirectoryType="1" NovelTitle="MyNovel")", true, true},
        {R"(writeDirectoryType="0" sysProjectFolder="MyNovel")", true, false},
        {R"(sysProjectFolder="MyNovel")", true, false},
        {R"(writeDirectoryType="256" sysProjectFolder="MyNovel")", true, false},
        {R"(writeDirectoryType="1" sysProjectFolder="MyNovel")", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes + std::string(c.gameplaymode ? " in play mode" : " outside play mode"));
        TempGameDir gameDir;
        TempGameDir dataHome;
        std::string home = dataHome.Path();
        // Without its final slash, so the loader has to put one between the data home and
        // "Zavren".
        home.pop_back();
        ScopedEnv xdg("XDG_DATA_HOME", home);
        gameDir.Write("Config/settings.xml", std::string("<?xml version=\"1.0\"?>\n<BrindleNovel><Settings ") +
                                                 c.attributes + " /><GameSettings /></BrindleNovel>");
        // Must be set before the loader is opened, because Init reads it.
        CoreHelper::CoreVars().gameplaymode = c.gameplaymode;

        // The empty write directory leaves the choice to the settings.
        ScopedStreamLoadMgr loader(gameDir.WPath(), L"");
        ASSERT_TRUE(loader.Initialised());
        const std::wstring perUser = dataHome.WPath() + L"Zavren/MyNovel/";
        EXPECT_EQ(loader.Get().GetWriteDirectory(), c.perUser ? perUser : gameDir.WPath());
        // In play mode the per-user folder is made whatever the type says.
        EXPECT_EQ(dataHome.Exists("Zavren/MyNovel"), c.gameplaymode);
        // The standard folders must appear in the directory that was chosen, not merely in one of
        // the two.
        const TempGameDir& used = c.perUser ? dataHome : gameDir;
        EXPECT_TRUE(used.Exists(c.perUser ? "Zavren/MyNovel/SaveData" : "SaveData"));
    }
}

// The project folder becomes a folder under the per-user folder: only one plain name may, anything
// else is one error and the game folder, with nothing made under the per-user folder or beside it.
TEST_F(LoaderTest, AProjectFolderThatIsNotOneFolderNameIsRefused)
{
    // A project folder that is given but empty is refused like the others.
    for (const char* name : {"../../x", "..", ".", "a/b", "a\\b", ""}) {
        SCOPED_TRACE(name);
        TempGameDir gameDir;
        TempGameDir dataHome;
        // The data home is a folder below the temporary one. With "../../x", share/Zavren/../../x
        // would land beside share, where the listing at the end would show it.
        const ScopedEnv xdg("XDG_DATA_HOME", dataHome.Path() + "share");
        gameDir.Write("Config/settings.xml",
                      std::string("<BrindleNovel><Settings writeDirectoryType=\"1\" sysProjectFolder=\"") + name +
                          "\" /><GameSettings /></BrindleNovel>");
        CoreHelper::CoreVars().gameplaymode = true;
        // Hides the fixture's log, so that each name's error is counted by itself.
        LogCapture log;

        ScopedStreamLoadMgr loader(gameDir.WPath(), L"");
        ASSERT_TRUE(loader.Initialised());
        EXPECT_EQ(loader.Get().GetWriteDirectory(), gameDir.WPath());
        EXPECT_EQ(log.Count(std::string("setting sysProjectFolder=\"") + name + "\" refused"), 1) << log.Text();
        // Not even "share" has been made, so the refusal comes before any folder is created.
        EXPECT_EQ(dataHome.List(), std::vector<std::string>{});
    }
}

// ---- Paths and the file layer ----

TEST_F(LoaderTest, ReadsResolveCaseAndStayInside)
{
    game.Write("Data/Images/BG.png", "background");
    game.Write("Data/Images/a.png", "a");
    game.Write("secret.txt", "outside the data folder");
    ScopedStreamLoadMgr loader(game.WPath(), write.WPath());
    ASSERT_TRUE(loader.Initialised());
    CStreamLoadMgr& mgr = loader.Get();

    // NFilepath stores the path in lower case, while the file on disk is Images/BG.png. The lookup
    // has to find the real name on a case-sensitive file system.
    auto bg = mgr.get_stream_createIfNone(NFilepath(L"Images/bg.png"));
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->GetData(), "background");
    // No folder x exists, so "x/.." is folded as text before the disk is asked.
    auto dotted = mgr.get_stream_createIfNone(NFilepath(L"/images/x/../a.png"));
    ASSERT_TRUE(dotted);
    EXPECT_EQ(dotted->GetData(), "a");

    log.Clear();
    // The first ".." leaves images and the second leaves Data, which would reach the secret.txt
    // written above. The file does exist there, so an empty answer means refusal and not a missing
    // file.
    const NFilepath escape(L"/images/../../secret.txt");
    EXPECT_EQ(mgr.read_string(escape, GetPath::data_dir), "");
    EXPECT_EQ(log.Count("/images/../../secret.txt"), 1);
    // Refused before any overlay is put in front of it.
    EXPECT_FALSE(mgr.get_stream_createIfNone(escape));
    // The second line in the log comes from the call above: each refused read gives its own error.
    EXPECT_EQ(log.Count("/images/../../secret.txt"), 2);
    EXPECT_FALSE(mgr.write_string(escape, GetPath::data_dir, "x"));
    EXPECT_FALSE(mgr.remove(escape, GetPath::data_dir));
    // Neither the write nor the removal got through to the file.
    EXPECT_EQ(game.Read("secret.txt"), "outside the data folder");
}

// The engine's own folders and a game's files as links: a link that stays inside works, one that
// leads out is one error naming the path, the engine goes on, and nothing outside changes.
TEST_F(LoaderTest, LinksInTheGameAndWriteFoldersStayBeneathThem)
{
    TempGameDir outside;
    outside.Write("victim.png", "victim");
    outside.Write("save.key", "key");
    outside.Write("images/real.png", "from outside");
    // An ASSERT inside a lambda ends only the lambda, not the test; the failure is still recorded.
    const auto link = [](const std::string& target, const std::string& at) {
        ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
    };
    game.Write("Data/Images/real.png", "real");
    link("real.png", game.Full("Data/Images/alias.png"));
    link(outside.Full("victim.png"), game.Full("Data/Images/bg.png"));
    // These two links exist before Init runs, so it meets them where it expects its own folders.
    link(outside.Path(), game.Full("Mod"));
    link(outside.Path(), write.Full("SaveData"));
    // Made by hand because Init has not run yet, and the next link needs a folder to stand in.
    write.MakeDir("Config");
    link(outside.Full("save.key"), write.Full("Config/save.key"));

    ScopedStreamLoadMgr loader(game.WPath(), write.WPath());
    // A folder that leads out is reported but does not make Init fail.
    ASSERT_TRUE(loader.Initialised());
    EXPECT_EQ(log.Count("'SaveData/' leads outside the write folder; refused"), 1) << log.Text();
    CStreamLoadMgr& mgr = loader.Get();

    auto alias = mgr.get_stream_createIfNone(NFilepath(L"Images/alias.png"));
    ASSERT_TRUE(alias);
    EXPECT_EQ(alias->GetData(), "real");
    // The mod folder is looked in before the data folder. The refusal there is logged, and the
    // copy in Data is still found and returned.
    EXPECT_EQ(log.Count("'mod/images/alias.png' leads outside the mod folder; refused"), 1) << log.Text();
    EXPECT_EQ(mgr.read_string(NFilepath(L"Images/bg.png"), GetPath::data_dir), "");
    EXPECT_EQ(log.Count("'Data/images/bg.png' leads outside the game folder; refused"), 1) << log.Text();
    EXPECT_FALSE(mgr.write_string(NFilepath(L"SaveData/slot1.xml"), GetPath::write_dir, "slot"));
    EXPECT_EQ(log.Count("'savedata/slot1.xml' leads outside the write folder; refused"), 1) << log.Text();
    EXPECT_EQ(mgr.read_string(NFilepath(L"Config/save.key"), GetPath::write_dir), "");
    EXPECT_EQ(log.Count("'config/save.key' leads outside the write folder; refused"), 1) << log.Text();
    // No slot1.xml and no new folder: neither Init nor the refused write left anything outside.
    EXPECT_EQ(outside.List(), (std::vector<std::string>{"images", "save.key", "victim.png"}));
    EXPECT_EQ(outside.Read("save.key"), "key");
    EXPECT_EQ(outside.Read("victim.png"), "victim");
}

// A data folder that is itself a link leading out is refused as the files in it are looked up.
TEST_F(LoaderTest, ADataFolderThatLeadsOutIsRefused)
{
    TempGameDir outside;
    outside.Write("Images/bg.png", "victim");
    ASSERT_EQ(::symlink(outside.Path().c_str(), game.Full("Data").c_str()), 0);
    ScopedStreamLoadMgr loader(game.WPath(), write.WPath());
    // Init accepts the link; the refusal comes only with the read below.
    ASSERT_TRUE(loader.Initialised());
    EXPECT_EQ(loader.Get().read_string(NFilepath(L"Images/bg.png"), GetPath::data_dir), "");
    EXPECT_EQ(log.Count("'Data/images/bg.png' leads outside the game folder; refused"), 1) << log.Text();
}

TEST_F(LoaderTest, TheDataFolderIsFoundInAnyCase)
{
    game.Write("data/Scripts/Start.txt", "start");
    ScopedStreamLoadMgr loader(game.WPath(), write.WPath());
    ASSERT_TRUE(loader.Initialised());
    // The directory carries the name found on disk. The first test of this file has no such folder
    // and gets "Data/" instead.
    EXPECT_EQ(loader.Get().GetDataDirectory(), game.WPath() + L"data/");
    auto script = loader.Get().get_stream_createIfNone(NFilepath(L"Scripts/start.txt"));
    ASSERT_TRUE(script);
    EXPECT_EQ(script->GetData(), "start");
}

TEST_F(LoaderTest, WritesAndRemovalsUseTheExistingFolders)
{
    // A folder already there under another case is taken as it is.
    write.MakeDir("screenshots");
    ScopedStreamLoadMgr loader(game.WPath(), write.WPath());
    ASSERT_TRUE(loader.Initialised());
    CStreamLoadMgr& mgr = loader.Get();
    // No second "Screenshots" is made beside the lower-case one, which would leave later lookups
    // with two matches.
    EXPECT_EQ(write.List(), (std::vector<std::string>{"Config", "Mod", "SaveData", "screenshots"}));

    ASSERT_TRUE(mgr.write_string(NFilepath(L"/savedata/save1.mcdat"), GetPath::write_dir, "slot"));
    ASSERT_TRUE(mgr.write_string(NFilepath(L"/screenshots/\u65e5\u672c.png"), GetPath::write_dir, "png"));
    EXPECT_EQ(write.List(), (std::vector<std::string>{"Config", "Mod", "SaveData", "screenshots"}));
    // The path says savedata, but the file goes into the existing SaveData.
    EXPECT_EQ(write.Read("SaveData/save1.mcdat"), "slot");
    EXPECT_EQ(mgr.read_string(NFilepath(L"/ScreenShots/\u65e5\u672c.png"), GetPath::write_dir), "png");
    // Writing does not create a missing folder.
    EXPECT_FALSE(mgr.write_string(NFilepath(L"/missing/a.png"), GetPath::write_dir, "x"));

    // Only the plain files directly in the folder that are asked for, by their real names.
    write.Write("SaveData/Slot A.XML", "a");
    write.Write("SaveData/keep.txt", "k");
    write.Write("SaveData/sub/B.png", "b");
    std::vector<std::string> asked;
    // Records each name it is asked about, so the test sees which entries were offered as well as
    // which were removed.
    const auto wanted = [&asked](std::string_view name) {
        asked.emplace_back(name);
        return name != "keep.txt";
    };
    EXPECT_TRUE(mgr.remove_files_in_folder(NFilepath(L"/savedata"), GetPath::write_dir, wanted));
    // A folder's entries come in no fixed order, so the names are sorted before they are compared.
    std::sort(asked.begin(), asked.end());
    // The folder sub is not offered, and keep.txt is offered but declined.
    EXPECT_EQ(asked, (std::vector<std::string>{"Slot A.XML", "keep.txt", "save1.mcdat"}));
    EXPECT_EQ(write.List("SaveData"), (std::vector<std::string>{"keep.txt", "sub"}));
    EXPECT_EQ(write.List("SaveData/sub"), std::vector<std::string>{"B.png"});
    // A folder that does not exist has nothing to remove and counts as success, while the
    // undefined path is a failure.
    EXPECT_TRUE(mgr.remove_files_in_folder(NFilepath(L"/nothing_here"), GetPath::write_dir, wanted));
    EXPECT_FALSE(mgr.remove_files_in_folder(NFilepath(), GetPath::write_dir, wanted));
}

TEST_F(LoaderTest, WritesAreAtomicAndRefuseTheUndefinedPath)
{
    ScopedStreamLoadMgr loader(game.WPath(), write.WPath());
    ASSERT_TRUE(loader.Initialised());
    CStreamLoadMgr& mgr = loader.Get();
    const std::vector<std::string> folders = write.List();

    ASSERT_TRUE(mgr.write_string(NFilepath(L"/savedata/global0.mcdat"), GetPath::write_dir, "first"));
    ASSERT_TRUE(mgr.write_string(NFilepath(L"/savedata/global0.mcdat"), GetPath::write_dir, "second"));
    // After two writes only the final file is there: the second replaced the first, and no
    // temporary file stayed behind.
    EXPECT_EQ(write.List("SaveData"), std::vector<std::string>{"global0.mcdat"});
    EXPECT_EQ(write.Read("SaveData/global0.mcdat"), "second");

    // A folder in the way is left alone, with no temporary file beside it.
    EXPECT_FALSE(mgr.write_string(NFilepath(L"/savedata"), GetPath::write_dir, "x"));
    EXPECT_EQ(write.List(), folders);
    EXPECT_EQ(write.List("SaveData"), std::vector<std::string>{"global0.mcdat"});

    // Three ways to get an undefined path. Without the refusal such a path could stand for the
    // write directory itself.
    for (const NFilepath& undefined : {NFilepath(), NFilepath(L""), NFilepath(L"/")}) {
        EXPECT_FALSE(mgr.write_string(undefined, GetPath::write_dir, "x"));
        EXPECT_FALSE(mgr.remove(undefined, GetPath::write_dir));
    }
    EXPECT_EQ(write.List(), folders);
}

// ---- Stream cache ----

TEST_F(LoaderTest, LifetimesDecideWhatTheCacheKeeps)
{
    game.Write("Data/Images/a.png", "a");
    game.Write("Data/Images/b.png", "b");
    game.Write("Data/Images/c.png", "c");
    ScopedStreamLoadMgr loader(game.WPath(), write.WPath());
    ASSERT_TRUE(loader.Initialised());
    CStreamLoadMgr& mgr = loader.Get();
    const NFilepath a(L"/images/a.png"), b(L"/images/b.png"), c(L"/images/c.png");

    // The caller still gets its stream; it is only kept out of the cache.
    EXPECT_TRUE(mgr.get_stream_createIfNone(a, StreamLifetime::dont_cache));
    EXPECT_FALSE(mgr.get_stream_from_cache(a));
    EXPECT_TRUE(mgr.get_stream_createIfNone(a, StreamLifetime::temporary));
    EXPECT_TRUE(mgr.get_stream_from_cache(a));
    EXPECT_TRUE(mgr.get_stream_createIfNone(b, StreamLifetime::infinite));
    // Holding on to this one is what sets c apart from a in the release below.
    auto held = mgr.get_stream_createIfNone(c, StreamLifetime::temporary);
    // Three cached streams of one byte each.
    EXPECT_EQ(mgr.GetMemoryUsage(), 3u);

    // Drops temporary streams that only the cache still holds: a goes, b stays for its lifetime
    // and c because it is held.
    mgr.ReleaseUnused(false);
    EXPECT_FALSE(mgr.get_stream_from_cache(a));
    EXPECT_TRUE(mgr.get_stream_from_cache(b));
    EXPECT_TRUE(mgr.get_stream_from_cache(c));
    // With true the infinite lifetime no longer protects b, but a stream in use is kept even now.
    mgr.ReleaseUnused(true);
    EXPECT_FALSE(mgr.get_stream_from_cache(b));
    EXPECT_EQ(mgr.get_stream_from_cache(c), held);

    // Without overwrite the first cached copy wins; with it the new one does.
    auto first = MakeStream(a, "1", L"");
    auto second = MakeStream(a, "2", L"");
    // The call returns the stream that ends up in the cache, which need not be the one passed in,
    // so a caller should go on with the returned one.
    EXPECT_EQ(mgr.cache_stream_immediate(StreamLifetime::temporary, first, a, false), first);
    EXPECT_EQ(mgr.cache_stream_immediate(StreamLifetime::temporary, second, a, false), first);
    EXPECT_EQ(mgr.cache_stream_immediate(StreamLifetime::temporary, second, a, true), second);

    // A failed overwrite leaves the entry, and says so only when asked to.
    log.Clear();
    // The last argument is what silences the error; the call after it leaves that argument out and
    // is logged.
    EXPECT_FALSE(mgr.get_stream_overwriteIfExists(NFilepath(L"/images/missing.png"), StreamLifetime::temporary,
                                                  GetPath::data_dir, false));
    EXPECT_EQ(log.Count("get_stream_overwriteIfExists] FAILED"), 0);
    // With the file gone the reload fails, and the cached stream must survive that.
    game.Remove("Data/Images/a.png");
    EXPECT_FALSE(mgr.get_stream_overwriteIfExists(a));
    EXPECT_EQ(log.Count("[CStreamLoadMgr::get_stream_overwriteIfExists] FAILED. filepath:/images/a.png"), 1);
    EXPECT_EQ(mgr.get_stream_from_cache(a), second);
}

TEST_F(LoaderTest, BypassFollowsTheHostAndWhoHoldsTheStream)
{
    game.Write("Data/Images/a.png", "a");
    ScopedStreamLoadMgr loader(game.WPath(), write.WPath());
    ASSERT_TRUE(loader.Initialised());
    CStreamLoadMgr& mgr = loader.Get();
    const NFilepath image(L"/images/a.png");

    // The player, even outside play mode: only non-asset paths bypass the cache.
    CoreHelper::CoreVars().app_type = 1;
    CoreHelper::CoreVars().gameplaymode = false;
    EXPECT_TRUE(mgr.IsStreamCacheBypassed(L"/savedata/x.xml"));
    EXPECT_FALSE(mgr.IsStreamCacheBypassed(L"/images/a.png"));
    // Even with the stream held or only cached, the player does not go back to disk for an asset.
    auto held = mgr.get_stream_createIfNone(image);
    EXPECT_FALSE(mgr.IsStreamCacheBypassed(L"/images/a.png"));

    // An editing host re-reads an asset only the cache still holds.
    CoreHelper::CoreVars().app_type = 2;
    // The path is accepted without its leading slash too. The stream is still held here, so a new
    // read would give two copies of one asset in use.
    EXPECT_FALSE(mgr.IsStreamCacheBypassed(L"images/a.png"));
    // Now the cache has the only reference, which is the state that allows a re-read.
    held.reset();
    EXPECT_TRUE(mgr.IsStreamCacheBypassed(L"images/a.png"));
    game.Write("Data/Images/a.png", "edited");
    auto reread = mgr.get_stream_createIfNone(image);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->GetData(), "edited");
    // The newly read stream has taken the old one's place in the cache.
    EXPECT_EQ(mgr.get_stream_from_cache(image), reread);
}

// ---- Fetches ----

class FetchTest : public LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        // A fetch needs an engine state: with an empty vnstates a trigger fails without queueing
        // anything.
        CoreMgr::Create(&app).vnstates.push_back(std::make_shared<VNState>());
    }
    void TearDown() override
    {
        // A loader is a local of its test, so it is gone before TearDown destroys the core. Then
        // the base class resets the state.
        CoreMgr::Destroy();
        LoaderTest::TearDown();
    }

    // Polls until no job is left, and gives up after two seconds so that a stuck worker fails the
    // test instead of hanging it. Tests call it before reading what a callback wrote, and before
    // locals that a callback refers to go away.
    static bool WaitUntilIdle(CStreamLoadMgr& mgr)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!mgr.IsIdle()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    Testing::RecordingApp app;
};

TEST_F(FetchTest, AMissingFileFailsOnceItsJobHasRun)
{
    ScopedStreamLoadMgr loader(game.WPath(), write.WPath());
    ASSERT_TRUE(loader.Initialised());
    CStreamLoadMgr& mgr = loader.Get();
    const NFilepath missing(L"Images/missing.png");

    bool called = false;
    // Pending although the file does not exist: in play mode the trigger does not look at the disk
    // itself.
    EXPECT_EQ(mgr.TriggerFetchResource_IfNeeded(missing, [&] { called = true; }), TriggerResult::pending);
    ASSERT_TRUE(WaitUntilIdle(mgr));
    // The callback belongs to a successful load, so it does not run here.
    EXPECT_FALSE(called);
    // The worker's failure is no error of its own: the one error comes when the command asks again.
    EXPECT_TRUE(Testing::ErrorLines(log.Text()).empty()) << log.Text();
    EXPECT_EQ(log.Count("failed to load: '/images/missing.png'"), 0);
    EXPECT_EQ(mgr.TriggerFetchResource_IfNeeded(missing, {}), TriggerResult::failed);
    EXPECT_EQ(log.Count("failed to load: '/images/missing.png'"), 1);
    // other.png has not been asked for before and would be pending by itself; the failure already
    // known for the second path decides the answer for both.
    EXPECT_EQ(mgr.TriggerFetchResources_IfNeeded({NFilepath(L"/images/other.png"), missing}),
              CommandResult::failure_error_handled);

    // Forgotten by ReleaseUnused: the next trigger fetches again.
    mgr.ReleaseUnused(false);
    EXPECT_EQ(mgr.TriggerFetchResource_IfNeeded(missing, {}), TriggerResult::pending);
    EXPECT_TRUE(WaitUntilIdle(mgr));
}

// A job that ends in any way, by an exception too, is that load's failure: the loader goes idle and
// the command that asks again gets the one error, with the reason.
TEST_F(FetchTest, AJobThatFailsInAnyWayIsThatLoadsOneError)
{
    game.Write("Data/Images/thrown.png", "t");
    game.Write("Data/Images/odd.png", "o");
    // A sparse file reports 40 GiB without using that space. The limit is compared with the size
    // before reading, so no such amount is ever loaded.
    game.WriteSparse("Data/Images/huge.png", "h", std::uint64_t{40} << 30);
    ScopedStreamLoadMgr loader(game.WPath(), write.WPath());
    ASSERT_TRUE(loader.Initialised());
    CStreamLoadMgr& mgr = loader.Get();
    // In the first two rows the file can be read and it is the callback that throws. A bad_alloc
    // gets a reason of its own, while a thrown int, which is no std::exception, gets the general
    // one.
    const struct {
        const wchar_t* path;
        std::function<void()> callback;
        const char* error;
    } rows[] = {
        {L"Images/thrown.png", [] { throw std::bad_alloc(); },
         "failed to load: '/images/thrown.png': there was not memory enough to read it"},
        {L"Images/odd.png", [] { throw 7; }, "failed to load: '/images/odd.png': it could not be read"},
        {L"Images/huge.png", [] {},
         "failed to load: '/images/huge.png': it holds 42949672960 bytes, past the 256 MiB a picture may be"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(NHelper::ws2s(row.path));
        const NFilepath path(row.path);
        // The row is const and the trigger takes a callback it can move from, so it gets a copy.
        std::function<void()> callback = row.callback;
        EXPECT_EQ(mgr.TriggerFetchResource_IfNeeded(path, std::move(callback)), TriggerResult::pending);
        ASSERT_TRUE(WaitUntilIdle(mgr)) << "the path is still loading";
        // A throwing callback undoes the load: the bytes were read, but nothing stays in the
        // cache.
        EXPECT_FALSE(mgr.get_stream_from_cache(path));
        EXPECT_EQ(mgr.TriggerFetchResource_IfNeeded(path, {}), TriggerResult::failed);
        EXPECT_EQ(log.Count(row.error), 1) << log.Text();
    }
    // The throw is reported only as the failed load, not in a second line of its own.
    EXPECT_EQ(log.Count("job threw"), 0) << log.Text();
}

TEST_F(FetchTest, OneJobPerPathAndCallbacksRunOnTheWorker)
{
    game.Write("Data/Images/a.png", "a");
    game.Write("Data/Images/hold.png", "h");
    ScopedStreamLoadMgr loader(game.WPath(), write.WPath());
    ASSERT_TRUE(loader.Initialised());
    CStreamLoadMgr& mgr = loader.Get();

    // Keep the worker busy so both triggers find the first job still queued.
    ASSERT_TRUE(mgr.get_stream_createIfNone(NFilepath(L"/images/hold.png")));
    std::promise<void> release;
    // A shared_future can be copied, which a std::function demands of the lambda it holds; a plain
    // future cannot.
    std::shared_future<void> released = release.get_future().share();
    // Ready, and still the callback goes to the worker, where it blocks until the promise is set.
    EXPECT_EQ(mgr.TriggerFetchResource_IfNeeded(NFilepath(L"/images/hold.png"), [released] { released.wait(); }),
              TriggerResult::ready);

    const NFilepath a(L"/images/a.png");
    std::atomic<int> firstCalls{0}, secondCalls{0};
    // Not atomic: the worker writes it, and the test reads it only after the loader is idle.
    std::thread::id callbackThread;
    EXPECT_EQ(mgr.TriggerFetchResource_IfNeeded(a,
                                                [&] {
                                                    ++firstCalls;
                                                    callbackThread = std::this_thread::get_id();
                                                }),
              TriggerResult::pending);
    // A named variable, because the test looks at it again after the call: std::move only offers
    // it, and the path already has a job with a callback.
    std::function<void()> second = [&] { ++secondCalls; };
    EXPECT_EQ(mgr.TriggerFetchResource_IfNeeded(a, std::move(second)), TriggerResult::pending);
    EXPECT_TRUE(second) << "a callback no job takes stays with the caller";
    EXPECT_TRUE(mgr.IsLoading());
    // A third request for the same path; the command form gives the code for a load still under
    // way.
    EXPECT_EQ(CStreamLoadMgr::CommandTriggerFetchResource_IfNeeded(a), CommandResult::async_resource_loading);

    // Has to come before the wait, since the worker is blocked until then and the loader would
    // never go idle.
    release.set_value();
    ASSERT_TRUE(WaitUntilIdle(mgr));
    EXPECT_FALSE(mgr.IsLoading());
    EXPECT_EQ(firstCalls, 1);
    // The second callback was never taken, so the caller must ask again if it still needs the
    // stream.
    EXPECT_EQ(secondCalls, 0);
    EXPECT_NE(callbackThread, std::this_thread::get_id());
    EXPECT_TRUE(mgr.get_stream_from_cache(a));
    EXPECT_EQ(mgr.TriggerFetchResource_IfNeeded(a, {}), TriggerResult::ready);
    EXPECT_EQ(log.Count("failed to load"), 0);
}

TEST_F(FetchTest, OutsidePlayModeTheLoadHappensInPlace)
{
    game.Write("Data/Images/a.png", "a");
    ScopedStreamLoadMgr loader(game.WPath(), write.WPath());
    ASSERT_TRUE(loader.Initialised());
    CStreamLoadMgr& mgr = loader.Get();
    // Set after Init, so it changes how a fetch is carried out and not which folder was chosen.
    CoreHelper::CoreVars().gameplaymode = false;

    bool called = false;
    EXPECT_EQ(mgr.TriggerFetchResource_IfNeeded(NFilepath(L"/images/a.png"), [&] { called = true; }),
              TriggerResult::ready);
    // No wait is needed: the callback has run by the time the trigger returns.
    EXPECT_TRUE(called);
    EXPECT_TRUE(mgr.get_stream_from_cache(NFilepath(L"/images/a.png")));

    // Failures are logged each time and not remembered.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(mgr.TriggerFetchResource_IfNeeded(NFilepath(L"/images/gone.png"), {}), TriggerResult::failed);
    // Two triggers give two errors, whereas in play mode the first would only have been pending.
    EXPECT_EQ(log.Count("failed to load: '/images/gone.png'"), 2);
    EXPECT_TRUE(mgr.IsIdle());

    // Non-asset paths need no fetch.
    EXPECT_EQ(mgr.TriggerFetchResource_IfNeeded(NFilepath(L"/savedata/a.xml"), {}), TriggerResult::not_needed);
}

TEST_F(FetchTest, WithoutAnEngineStateNothingIsFetched)
{
    ScopedStreamLoadMgr loader(game.WPath(), write.WPath());
    ASSERT_TRUE(loader.Initialised());
    // FetchTest has put one state there; taking it away is the whole setup.
    CoreMgr::GetInstance().vnstates.clear();
    EXPECT_EQ(loader.Get().TriggerFetchResource_IfNeeded(NFilepath(L"/images/a.png"), {}), TriggerResult::failed);
    // The trigger failed before any job was queued, so there is nothing to wait for.
    EXPECT_TRUE(loader.Get().IsIdle());
}

TEST(FetchResultTest, TriggerResultsMapToCommandResults)
{
    // Only pending and failed end the command with a result. For ready and not_needed there is
    // none, and the command can go on.
    const struct {
        TriggerResult trigger;
        std::optional<CommandResult> command;
    } cases[] = {
        {TriggerResult::pending, CommandResult::async_resource_loading},
        {TriggerResult::failed, CommandResult::failure_error_handled},
        {TriggerResult::ready, std::nullopt},
        {TriggerResult::not_needed, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CStreamLoadMgr::TriggerResultToCommandResult(c.trigger), c.command);
    // Pins the numbers themselves, so that inserting a value earlier in the enum does not shift
    // them unnoticed.
    EXPECT_EQ(static_cast<int>(CommandResult::async_resource_loading), 19);
    EXPECT_EQ(static_cast<int>(CommandResult::failure_error_handled), 12);
}

}  // namespace
}  // namespace zav
