// The global-data document written back to its file in the write directory.
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ResourceMgrs/EncryptionMgr/EncryptionMgr.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Fnv1a.h"
#include "Support/GameFilesTest.h"
#include "Support/LogCapture.h"
#include "Support/SignedSave.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

using namespace NHelperXML;

class GameStateMgrGlobalDataTest : public Testing::GameFilesTest {
protected:
    // Fresh game and player folders, the player's being written.
    void StartLoader(bool developerMode)
    {
        NewFolders();
        Testing::WriteStartSettings(*game, developerMode);
        GameFilesTest::StartLoader();
    }

    // What the read-line tracker keeps in the document.
    static void AddTrackedScript(CGameStateMgr& mgr, const wchar_t* name)
    {
        pugi::xml_node script = appendChild(getChildOrAdd(mgr.getGlobalData(), L"ReadTracker"), L"Script");
        appendAttribute(script, L"name", name);
    }

    static std::wstring TrackedScripts(const pugi::xml_document& doc)
    {
        std::wstring names;
        for (pugi::xml_node script = childNamed(childNamed(doc, L"ReadTracker"), L"Script"); script;
             script = script.next_sibling())
            names += attributeText(script, L"name") + L";";
        return names;
    }
};

TEST_F(GameStateMgrGlobalDataTest, NothingIsWrittenWhileNoDocumentIsHeld)
{
    StartLoader(true);
    CGameStateMgr mgr;
    EXPECT_TRUE(mgr.saveGlobalData(false));
    EXPECT_TRUE(mgr.saveGlobalData(true));
    EXPECT_TRUE(user->List("SaveData").empty());
}

TEST_F(GameStateMgrGlobalDataTest, TheHeldDocumentIsWrittenWholeAtEverySave)
{
    struct Case {
        bool developerMode;
        const char* written;
        const char* notWritten;
    };
    for (const Case c : {Case{true, "SaveData/global0.xml", "SaveData/global0.mcdat"},
                         Case{false, "SaveData/global0.mcdat", "SaveData/global0.xml"}}) {
        SCOPED_TRACE(c.developerMode ? "developer mode" : "player");
        StartLoader(c.developerMode);

        CGameStateMgr mgr;
        AddTrackedScript(mgr, L"/scripts/start.txt");
        ASSERT_TRUE(mgr.saveGlobalData(false));
        EXPECT_TRUE(user->Exists(c.written));
        EXPECT_FALSE(user->Exists(c.notWritten));
        // The player's alone.
        struct stat info {};
        ASSERT_EQ(::stat(user->Full(c.written).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        if (c.developerMode) {
            // The plain document.
            EXPECT_NE(user->Read(c.written).value_or("").find("<Script name=\"/scripts/start.txt\""),
                      std::string::npos);
        }

        AddTrackedScript(mgr, L"/scripts/next.txt");
        ASSERT_TRUE(mgr.saveGlobalData(true));
        pugi::xml_document loaded;
        ASSERT_TRUE(LoadFile_FromWriteDirectory(loaded, GetGlobalSaveFilepath()));
        EXPECT_EQ(TrackedScripts(loaded), L"/scripts/start.txt;/scripts/next.txt;");
    }
}

// A later run must add to the earlier runs' read history, never replace it.
TEST_F(GameStateMgrGlobalDataTest, TheFileOfAnEarlierRunIsReadOnFirstUse)
{
    StartLoader(true);
    {
        CGameStateMgr earlier;
        AddTrackedScript(earlier, L"/scripts/start.txt");
        ASSERT_TRUE(earlier.saveGlobalData(true));
    }
    CGameStateMgr later;
    AddTrackedScript(later, L"/scripts/next.txt");
    ASSERT_TRUE(later.saveGlobalData(true));
    pugi::xml_document loaded;
    ASSERT_TRUE(LoadFile_FromWriteDirectory(loaded, GetGlobalSaveFilepath()));
    EXPECT_EQ(TrackedScripts(loaded), L"/scripts/start.txt;/scripts/next.txt;");
}

// A player killed during a write leaves its temporary file; one of a process still running may
// still become a save.
TEST_F(GameStateMgrGlobalDataTest, TheStartRemovesTheTemporaryFilesOfWritesCutShort)
{
    StartLoader(false);
    const std::string running = fmt::format(".zav_write_{}_1.tmp", ::getppid());
    const std::string own = fmt::format(".zav_write_{}_2.tmp", ::getpid());
    // The settings and the key are written the same way, beside their targets in "Config/".
    for (const char* folder : {"SaveData/", "Config/"})
        for (const std::string& name : {std::string(".zav_write_999999999_3.tmp"), std::string(".zav_write_999999998_0.tmp"),
                                        running, own, std::string(".zav_write_x_1.tmp"), std::string("notes.tmp")})
            user->Write(folder + name, "part of a save");
    CGameStateMgr mgr;
    ASSERT_TRUE(mgr.Init());
    std::vector<std::string> expected = {".zav_write_x_1.tmp", "notes.tmp", own, running};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(user->List("SaveData"), expected);
    EXPECT_EQ(user->List("Config"), expected);
}

// Global data from before signatures holds the player's read history: its plain fingerprinted form
// is read once and written back signed.
TEST_F(GameStateMgrGlobalDataTest, AFileWithThePlainFingerprintIsReadAndSignedAtTheNextWrite)
{
    StartLoader(false);
    const std::string body = "<?xml version=\"1.0\"?>\n<ReadTracker>\n\t<Script name=\"/scripts/start.txt\" />\n"
                             "</ReadTracker>\n";
    std::string stored = body + fmt::format("<!--zavren-check {} {}-->", body.size(), CoreUtility::Fnv1a64Hex(body));
    ScrambleBuffer(stored, -1, GetScrambleKey());
    user->Write("SaveData/global0.mcdat", stored);
    Testing::LogCapture log;
    {
        CGameStateMgr mgr;
        EXPECT_EQ(TrackedScripts(mgr.getGlobalData()), L"/scripts/start.txt;");
        ASSERT_TRUE(mgr.saveGlobalData(true));
    }
    EXPECT_EQ(Testing::LocatedErrors(log.Text()), 0u) << log.Text();
    std::string written = user->Read("SaveData/global0.mcdat").value_or("");
    ScrambleBuffer(written, -1, GetScrambleKey());
    EXPECT_EQ(written, Testing::SignedSaveText(*user, written.substr(0, written.rfind("<!--zavren-sign "))));
    CGameStateMgr next;
    EXPECT_EQ(TrackedScripts(next.getGlobalData()), L"/scripts/start.txt;");
}

TEST_F(GameStateMgrGlobalDataTest, AnUnreadableFileIsKeptAsideAndTheDocumentStartsEmpty)
{
    StartLoader(true);
    const std::string damaged = Testing::SignedSaveText(*user, "<ReadTracker><Script");
    user->Write("SaveData/global0.xml", damaged);
    Testing::LogCapture log;
    CGameStateMgr mgr;
    EXPECT_FALSE(mgr.getGlobalData().first_child());
    EXPECT_EQ(user->Read("SaveData/global0.xml.bad").value_or(""), damaged);
    EXPECT_EQ(log.Count("global data unreadable"), 1) << log.Text();
}

// Each run that finds the file unreadable keeps it under the next free name: an earlier copy is the
// player's data too. A file nested beyond any document the engine writes counts as unreadable; one
// that is empty or has no signed line is kept aside the same way, with a warning.
TEST_F(GameStateMgrGlobalDataTest, EveryUnreadableFileIsKeptUnderItsOwnName)
{
    std::string deep;
    for (int i = 0; i < 20000; ++i)
        deep += "<a>";
    for (int i = 0; i < 20000; ++i)
        deep += "</a>";
    struct Run {
        std::string bytes;
        const char* kept;
        // The error naming the file, or nothing for the warning alone.
        const char* why;
        const char* warning;
    };
    StartLoader(true);
    const Run runs[] = {
        {Testing::SignedSaveText(*user, "<ReadTracker><Script"), "SaveData/global0.xml.bad", "does not parse: ",
         nullptr},
        {Testing::SignedSaveText(*user, std::string("\x01\x02\xff binary", 11)), "SaveData/global0.xml.bad.1",
         "does not parse: ", nullptr},
        {Testing::SignedSaveText(*user, deep), "SaveData/global0.xml.bad.2", "nests elements deeper than 1000 levels",
         nullptr},
        {"<ReadTracker><Script name=\"/scripts/planted.txt\" /></ReadTracker>", "SaveData/global0.xml.bad.3", nullptr,
         "global data has no signed line; kept as '/savedata/global0.xml.bad.3'; started anew"},
        {"", "SaveData/global0.xml.bad.4", nullptr, "global data is empty; kept as '/savedata/global0.xml.bad.4'; started anew"},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.kept);
        user->Write("SaveData/global0.xml", run.bytes);
        Testing::LogCapture log;
        CGameStateMgr mgr;
        EXPECT_FALSE(mgr.getGlobalData().first_child());
        if (run.why) {
            EXPECT_EQ(log.Count(std::string("Xml file (/savedata/global0.xml) ") + run.why), 1) << log.Text();
            std::string keptName = run.kept;
            for (char& c : keptName)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(log.Count("global data unreadable; kept as '/" + keptName + "'"), 1) << log.Text();
        } else {
            EXPECT_EQ(log.Count(run.warning), 1) << log.Text();
            EXPECT_EQ(Testing::LocatedErrors(log.Text()), 0u) << log.Text();
        }
        EXPECT_EQ(log.Count("not found"), 0) << log.Text();
    }
    for (const Run& run : runs)
        EXPECT_EQ(user->Read(run.kept), run.bytes) << run.kept;
}

TEST_F(GameStateMgrGlobalDataTest, WithoutTheStreamLoaderTheWriteFailsWithOneError)
{
    CGameStateMgr mgr;
    AddTrackedScript(mgr, L"/scripts/start.txt");
    Testing::LogCapture log;
    EXPECT_FALSE(mgr.saveGlobalData(true));
    EXPECT_EQ(log.Count("NHelperXML requires CStreamLoadMgr"), 1) << log.Text();
}

// The slot's document is looked for under the one name it is stored with in this mode; the number is
// taken as written.
TEST_F(GameStateMgrGlobalDataTest, ASlotExistsUnderTheNameOfTheCurrentMode)
{
    struct Case {
        bool developerMode;
        const char* file;
        const wchar_t* suffix;
        bool exists;
    };
    const Case cases[] = {
        {true, "SaveData/saveslot3.xml", L"3", true},
        {true, "SaveData/saveslot3.xml", L"03", false},
        {true, "SaveData/saveslot3.mcdat", L"3", false},
        {false, "SaveData/saveslot3.mcdat", L"3", true},
        {false, "SaveData/saveslot3.xml", L"3", false},
        {false, "SaveData/saveslot10.mcdat", L"10", true},
        {true, "SaveData/saveslot0.xml", L"0", true},
        // Only the picture: no slot.
        {true, "SaveData/saveslot3.png", L"3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        StartLoader(c.developerMode);
        user->Write(c.file, "<Info />");
        EXPECT_EQ(CGameStateMgr::does_save_file_exist(c.suffix), c.exists);
    }
    loader.reset();
    EXPECT_FALSE(CGameStateMgr::does_save_file_exist(L"3"));
}

}  // namespace
}  // namespace zav
