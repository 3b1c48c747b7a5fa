/*
 * Checks which copy of a file the stream loader serves, which folder it reports and how many
 * errors it logs, using small game trees built on disk. The fixture holds a scratch read folder, a
 * write folder, a log capture and the loader. A test writes its files, calls Start so that the
 * loader initialises against them, then calls Load and compares bytes, source and error count.
 * Stored files and catalogues are scrambled with an explicit key, so the expected bytes don't
 * depend on the key held by the process. That process-wide state is reset around each test, and
 * again between the cases of the looping tests.
 */
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/EncryptionMgr/EncryptionMgr.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"
#include "Support/LogCapture.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

using GetPath = CStreamLoadMgr::GetPath;
using Testing::LogCapture;
using Testing::ScopedStreamLoadMgr;
using Testing::TempGameDir;

const std::string kBuiltInKey(kBuiltInScrambleKey);
// 25 letters, a to y. The settings test below accepts this length and expects 24 letters to be
// refused.
const std::string kOtherKey = "abcdefghijklmnopqrstuvwxy";

// Every error carries its source location; nothing else in the log starts that way.
constexpr const char* kErrorMark = "(Zavren/core/src/";

// Takes the bytes by value and returns the changed copy, so the caller's text stays plain for
// comparison. A negative limit becomes the full size, as used for catalogues; stored files pass
// 100, which leaves their last 200 bytes plain and exposes a loader that decodes too much or too
// little.
std::string Scrambled(std::string bytes, int limit, const std::string& key = kBuiltInKey)
{
    ScrambleBuffer(bytes, limit < 0 ? static_cast<int>(bytes.size()) : limit, key);
    return bytes;
}

// 300 bytes that differ at every position the scrambler touches.
std::string StoredContent(char seed)
{
    std::string bytes;
    // Each byte is the seed plus 7 times its index, kept to 8 bits: seed 'a' (97) gives 97, 104,
    // 111 and so on, wrapping at index 23, where 258 becomes 2. Two different seeds differ at each
    // index, so a wrongly chosen file can't match by chance.
    for (int i = 0; i < 300; ++i)
        bytes.push_back(static_cast<char>(seed + i * 7));
    return bytes;
}

// The game folder is "game/" inside a scratch folder, so a path climbing out of it has somewhere to go.
class LoadStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProcessState();
        // The count covers the whole process, so tests compare against this starting value.
        failedChecksBefore = FailedCheckCounts::Total();
    }
    void TearDown() override
    {
        // The loader goes before the state it ran with is reset.
        loader.reset();
        ResetProcessState();
    }

    // Runs both before and after a test because this state outlives the fixture. Cases that
    // rewrite the same settings file in one process also rely on it: a key or parsed file kept
    // from the previous case would decide the next one.
    static void ResetProcessState()
    {
        CoreHelper::CoreVars(true);
        NHelperXML::ResetFileCachesForTests();
        ResetMemoryBudget();
    }

    void WriteGame(const std::string& relative, const std::string& bytes) { scratch.Write("game/" + relative, bytes); }
    void RemoveGame(const std::string& relative) { scratch.Remove("game/" + relative); }
    void WriteMainCatalogue(const std::string& json, const std::string& key = kBuiltInKey)
    {
        WriteGame("Data/_/0.mcdat", Scrambled(json, -1, key));
    }

    // Write the files that initialisation must see before calling this. The assignment builds the
    // new loader before it releases an old one, so a test that starts again has to run TearDown
    // first.
    CStreamLoadMgr& Start()
    {
        loader = std::make_unique<ScopedStreamLoadMgr>(scratch.WPath() + L"game/", write.WPath());
        EXPECT_TRUE(loader->Initialised());
        return loader->Get();
    }

    // Needs Start first, as the loader pointer is null until then. The default location is the one
    // that goes through overlays and catalogues.
    std::shared_ptr<NStream> Load(const wchar_t* path, GetPath where = GetPath::data_dir)
    {
        return loader->Get().load_stream(NFilepath(path), where);
    }

    // A missing stream becomes a readable marker, so a failed load shows up as a mismatch instead
    // of a null dereference.
    static std::string BytesOf(const std::shared_ptr<NStream>& stream) { return stream ? stream->GetData() : "<none>"; }
    static std::wstring SourceOf(const std::shared_ptr<NStream>& stream)
    {
        return stream ? stream->GetSource() : L"<none>";
    }

    // Counts from the last log.Clear(), or from the start of the test if there was none.
    int Errors() const { return log.Count(kErrorMark); }
    long NewFailedChecks() const { return FailedCheckCounts::Total() - failedChecksBefore; }

    // Declared before the loader, so the folders and the log are destroyed after it.
    TempGameDir scratch;
    TempGameDir write;
    LogCapture log;
    std::unique_ptr<ScopedStreamLoadMgr> loader;
    long failedChecksBefore = 0;
};

TEST_F(LoadStreamTest, OverlaysServeInOrderAndRecordTheirFolder)
{
    WriteGame("Mod/Images/A.png", "mod");
    WriteGame("Patch/Images/A.png", "patch");
    WriteGame("Data/Patch/Images/A.png", "data patch");
    WriteGame("Data/Images/A.png", "data");
    Start();

    struct Step {
        const char* removeFirst;
        const char* bytes;
        const wchar_t* source;
    };
    // The steps build on each other: each removes the file that served the one before, uncovering
    // the next in order. Data/Patch reports the same source as Patch, and the plain Data folder
    // reports an empty one.
    const Step steps[] = {
        {nullptr, "mod", L"Mod/"},
        {"Mod/Images/A.png", "patch", L"Patch/"},
        {"Patch/Images/A.png", "data patch", L"Patch/"},
        {"Data/Patch/Images/A.png", "data", L""},
    };
    for (const Step& step : steps) {
        if (step.removeFirst)
            RemoveGame(step.removeFirst);
        SCOPED_TRACE(step.bytes);
        auto stream = Load(L"Images/A.png");
        EXPECT_EQ(BytesOf(stream), step.bytes);
        EXPECT_EQ(SourceOf(stream), step.source);
        ASSERT_TRUE(stream);
        // The stream reports its path in lower case with a leading slash, whatever the case of the
        // request.
        EXPECT_EQ(stream->GetFilepath().GetFilepathFromTop(), L"/images/a.png");
    }

    // An empty file counts as missing: it hides nothing.
    WriteGame("Mod/Images/A.png", "");
    EXPECT_EQ(BytesOf(Load(L"images/a.png")), "data");
    EXPECT_FALSE(Load(L"images/missing.png"));
    EXPECT_EQ(Errors(), 0);
}

TEST_F(LoadStreamTest, ReadAndWriteDirectoryLoadsUseNoOverlaysAndNoCatalogue)
{
    WriteGame("Mod/Images/A.png", "mod");
    WriteGame("Patch/Images/A.png", "patch");
    WriteGame("Patch/0.mcdat", Scrambled(R"({"images/a.png": "Patch/1.mcdat"})", -1));
    WriteGame("Patch/1.mcdat", Scrambled(StoredContent('p'), 100));
    // Both catalogues list the requested file and their stored files exist, so a load that
    // consulted them would return something where null is expected.
    WriteMainCatalogue(R"({"images/a.png": "Data/_/1.mcdat"})");
    WriteGame("Data/_/1.mcdat", Scrambled(StoredContent('m'), 100));
    Start();

    EXPECT_FALSE(Load(L"Images/A.png", GetPath::read_dir));
    // Written after Start: the next load has to find it on disk at the time of the call.
    WriteGame("Images/A.png", "top");
    auto top = Load(L"Images/A.png", GetPath::read_dir);
    EXPECT_EQ(BytesOf(top), "top");
    EXPECT_EQ(SourceOf(top), L"");

    write.Write("Images/A.png", "saved");
    auto saved = Load(L"Images/A.png", GetPath::write_dir);
    EXPECT_EQ(BytesOf(saved), "saved");
    EXPECT_EQ(SourceOf(saved), L"");
    EXPECT_EQ(Errors(), 0);
}

TEST_F(LoadStreamTest, AnArchiveNamedVndatMakesTheLayoutLoose)
{
    // The archive is empty, so its presence alone must decide the layout. The catalogue and stored
    // file below are valid and would otherwise serve the 'm' content.
    WriteGame("Data/data001.vndat", "");
    WriteMainCatalogue(R"({"images/a.png": "Data/_/1.mcdat"})");
    WriteGame("Data/_/1.mcdat", Scrambled(StoredContent('m'), 100));
    WriteGame("Data/Images/A.png", "loose");
    Start();

    EXPECT_EQ(BytesOf(Load(L"Images/A.png")), "loose");
}

TEST_F(LoadStreamTest, TheHeadlessHostSeesAPackageAddedAfterInit)
{
    CoreHelper::CoreVars().app_type = 3;
    WriteGame("Data/Images/A.png", "loose");
    Start();
    // Loading once before the package exists shows that the loader began with loose files; the
    // same request must then switch to the stored copy without a restart.
    EXPECT_EQ(BytesOf(Load(L"Images/A.png")), "loose");

    WriteMainCatalogue(R"({"images/a.png": "Data/_/1.mcdat"})");
    WriteGame("Data/_/1.mcdat", Scrambled(StoredContent('h'), 100));
    EXPECT_EQ(BytesOf(Load(L"Images/A.png")), StoredContent('h'));
    EXPECT_EQ(Errors(), 0);
}

TEST_F(LoadStreamTest, ThePackageServesStoredFilesUnscrambled)
{
    // The second literal isn't raw, because the hex escapes must turn into the UTF-8 bytes of
    // U+65E5 and U+672C, the characters requested below. 2.mcdat is listed but never written,
    // which gives the missing stored file case.
    WriteMainCatalogue(R"({"images/a.png": "Data/_/1.mcdat", "images/b.png": "Data/_/2.mcdat",)"
                       "\"images/\xE6\x97\xA5\xE6\x9C\xAC.png\": \"Data/_/3.mcdat\"}");
    WriteGame("Data/_/1.mcdat", Scrambled(StoredContent('a'), 100));
    WriteGame("Data/_/3.mcdat", Scrambled(StoredContent('j'), 100));
    WriteGame("Data/Images/A.png", "loose a");
    WriteGame("Data/Images/C.png", "loose c");
    Start();

    EXPECT_EQ(BytesOf(Load(L"Images/\u65e5\u672c.png")), StoredContent('j'));

    auto packaged = Load(L"Images/A.png");
    EXPECT_EQ(BytesOf(packaged), StoredContent('a'));
    EXPECT_EQ(SourceOf(packaged), L"");
    ASSERT_TRUE(packaged);
    EXPECT_EQ(packaged->GetFilepath().GetFilepathFromTop(), L"/images/a.png");
    // Not in the catalogue, or its stored file missing: the loose stages serve.
    EXPECT_EQ(BytesOf(Load(L"images/c.png")), "loose c");
    EXPECT_FALSE(Load(L"images/b.png"));

    // The catalogue was read by Init; it is not read again.
    RemoveGame("Data/_/0.mcdat");
    // Drops what the earlier loads logged, so the error count below speaks only for the load made
    // after the catalogue was removed. The failed check count still covers the whole test.
    log.Clear();
    EXPECT_EQ(BytesOf(Load(L"Images/A.png")), StoredContent('a'));
    EXPECT_EQ(Errors(), 0);
    EXPECT_EQ(NewFailedChecks(), 0);
}

TEST_F(LoadStreamTest, ThePatchCatalogueReplacesAndAddsEntries)
{
    WriteMainCatalogue(R"({"images/a.png": "Data/_/1.mcdat", "images/b.png": "Data/_/2.mcdat"})");
    WriteGame("Data/_/1.mcdat", Scrambled(StoredContent('a'), 100));
    WriteGame("Data/_/2.mcdat", Scrambled(StoredContent('b'), 100));
    WriteGame("Patch/0.mcdat", Scrambled(R"({"images/a.png": "Patch/1.mcdat", "images/c.png": "Patch/2.mcdat"})", -1));
    WriteGame("Patch/1.mcdat", Scrambled(StoredContent('A'), 100));
    WriteGame("Patch/2.mcdat", Scrambled(StoredContent('C'), 100));
    Start();

    struct Case {
        const wchar_t* path;
        std::string bytes;
        const wchar_t* source;
    };
    // One case each for an entry replaced by the patch, one left to the main catalogue and one
    // that only the patch has.
    const Case cases[] = {
        {L"Images/A.png", StoredContent('A'), L"Patch/"},
        {L"Images/B.png", StoredContent('b'), L""},
        {L"Images/C.png", StoredContent('C'), L"Patch/"},
    };
    for (const Case& c : cases) {
        auto stream = Load(c.path);
        EXPECT_EQ(BytesOf(stream), c.bytes);
        EXPECT_EQ(SourceOf(stream), c.source);
    }
    EXPECT_EQ(Errors(), 0);
}

TEST_F(LoadStreamTest, FaultyCataloguesLeaveTheLooseFilesServed)
{
    struct Case {
        const char* what;
        const char* catalogue;  // nullptr: no file
        int errors;
        const char* message;
    };
    // A null or empty catalogue is accepted silently, and its empty message matches any log. The
    // "../x.mcdat" case points at a real, correctly scrambled file beside the game folder, so
    // following it would return the 'x' content instead of "loose".
    const Case cases[] = {
        {"null", "null", 0, ""},
        {"empty object", "{}", 0, ""},
        {"an array", "[1,2]", 1, "is not a JSON object"},
        {"not JSON", "{\"images/a.png\": ", 1, "data parse failed. file: 'Data/_/0.mcdat'. error: '"},
        {"a number as stored name", R"({"images/a.png": 5})", 1, "entry: 'images/a.png'"},
        {"a stored name leaving the game", R"({"images/a.png": "../x.mcdat"})", 1,
         "stored name: '../x.mcdat'"},
        {"no catalogue file", nullptr, 1, "file: 'Data/_/0.mcdat' does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Renews the loader and process state only. The scratch folder and log belong to the
        // fixture and carry over, hence the removals and log.Clear() below.
        TearDown();
        SetUp();
        RemoveGame("Data");
        scratch.Remove("x.mcdat");
        scratch.MakeDir("game/Data/_");
        if (c.catalogue)
            WriteMainCatalogue(c.catalogue);
        // What a stored name could reach: beside the game folder and in the package.
        scratch.Write("x.mcdat", Scrambled(StoredContent('x'), 100));
        WriteGame("Data/_/1.mcdat", Scrambled(StoredContent('m'), 100));
        WriteGame("Data/Images/A.png", "loose");
        log.Clear();

        Start();
        EXPECT_EQ(BytesOf(Load(L"Images/A.png")), "loose");
        // A second load must not report the fault again: the error count below covers Start and
        // both loads.
        EXPECT_EQ(BytesOf(Load(L"Images/A.png")), "loose");
        EXPECT_EQ(Errors(), c.errors) << log.Text();
        // Equal to the total above, so no other function may add an error of its own.
        EXPECT_EQ(log.Count(":load_encrypted_paths)"), c.errors);
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
    }
}

TEST_F(LoadStreamTest, OneBadMemberDoesNotSpoilTheOthers)
{
    // The array value is refused with one error, while the valid entry beside it still loads.
    WriteMainCatalogue(R"({"images/a.png": ["Data/_/1.mcdat"], "images/b.png": "Data/_/2.mcdat"})");
    WriteGame("Data/_/2.mcdat", Scrambled(StoredContent('b'), 100));
    Start();

    EXPECT_EQ(BytesOf(Load(L"Images/B.png")), StoredContent('b'));
    EXPECT_EQ(Errors(), 1);
}

TEST_F(LoadStreamTest, ALoosePatchFolderWithoutCatalogueKeepsTheMainOne)
{
    WriteMainCatalogue(R"({"images/a.png": "Data/_/1.mcdat"})");
    WriteGame("Data/_/1.mcdat", Scrambled(StoredContent('a'), 100));
    WriteGame("Patch/Images/B.png", "loose patch");
    Start();

    // With a main catalogue in place, a Patch folder lacking its own is reported once, yet both
    // the packaged file and the loose patch file are served.
    EXPECT_EQ(log.Count("file: 'Patch/0.mcdat' does not exist"), 1);
    EXPECT_EQ(BytesOf(Load(L"Images/A.png")), StoredContent('a'));
    EXPECT_EQ(BytesOf(Load(L"Images/B.png")), "loose patch");
    EXPECT_EQ(Errors(), 1);
}

TEST_F(LoadStreamTest, TheScrambleKeyComesFromTheReadDirectorysSettings)
{
    struct Case {
        const char* what;
        const char* setting;  // nullptr: no attribute
        std::string packedWith;
        int errors;
    };
    // A refused setting logs one error and falls back to the built-in key. The third value has the
    // right length, 25, so only its hyphen can cause the refusal. The valid key comes first, so
    // the later cases also fail if it survives the reset.
    const Case cases[] = {
        {"another valid key", "abcdefghijklmnopqrstuvwxy", kOtherKey, 0},
        {"24 characters", "abcdefghijklmnopqrstuvwx", kBuiltInKey, 1},
        {"not only letters and digits", "abcdefghijklmnopqrstuvw-y", kBuiltInKey, 1},
        {"no setting", nullptr, kBuiltInKey, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        RemoveGame("Data");
        const std::string attribute = c.setting ? std::string(" ScrambleKey=\"") + c.setting + "\"" : "";
        WriteGame("Config/settings.xml", "<?xml version=\"1.0\"?>\n<BrindleNovel>\n\t<Settings" + attribute +
                                             " />\n</BrindleNovel>\n");
        WriteMainCatalogue(R"({"images/a.png": "Data/_/1.mcdat"})", c.packedWith);
        WriteGame("Data/_/1.mcdat", Scrambled(StoredContent('k'), 100, c.packedWith));
        log.Clear();

        Start();
        EXPECT_EQ(BytesOf(Load(L"Images/A.png")), StoredContent('k'));
        EXPECT_EQ(Errors(), c.errors) << log.Text();
        EXPECT_EQ(log.Count("ScrambleKey setting refused"), c.errors);
        // The save code and the packer get the same key through the one shared place.
        EXPECT_EQ(GetScrambleKey(), c.packedWith);
        std::string save = "<Save />";
        // Passes neither key nor length: the result must match the whole text scrambled with the
        // key this case expects.
        ScrambleBuffer(save, -1);
        EXPECT_EQ(save, Scrambled("<Save />", -1, c.packedWith));
    }
}

}  // namespace
}  // namespace zav
