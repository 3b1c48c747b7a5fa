// XML documents on disk: the settings file and its player copy, save names, scrambled save data, its
// signature and its bounds.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ResourceMgrs/EncryptionMgr/EncryptionMgr.h"
#include "Code/89.Misc/ConfigSavesHold.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/89.Misc/SaveKey.h"
#include "Code/90.Utility/Fnv1a.h"
#include "Support/GameFilesTest.h"
#include "Support/LogCapture.h"
#include "Support/PeakMemory.h"
#include "Support/RecordingApp.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/SignedSave.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

using namespace NHelperXML;

std::string SettingsFile(const std::string& source)
{
    return "<?xml version=\"1.0\"?>\n<BrindleNovel>\n\t<Settings Source=\"" + source +
           "\" InitialScript=\"main.txt\" />\n\t<GameSettings />\n</BrindleNovel>\n";
}

std::wstring SourceOf(const pugi::xml_document& doc)
{
    return attributeText(childNamed(childNamed(doc, L"BrindleNovel"), L"Settings"), L"Source");
}

using XmlFileTest = Testing::GameFilesTest;

unsigned ModeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<unsigned>(info.st_mode & 07777) : 0u;
}

TEST_F(XmlFileTest, ThePlayersCopyWinsOnceTheSettingsAreSaved)
{
    game->Write("Config/settings.xml", SettingsFile("game"));
    StartLoader();
    Testing::LogCapture log;

    pugi::xml_document doc;
    ASSERT_TRUE(LoadConfigFile(doc));
    EXPECT_EQ(SourceOf(doc), L"game");
    EXPECT_EQ(log.Count("LoadConfigFile from write directory"), 0) << log.Text();

    setAttribute(childNamed(childNamed(doc, L"BrindleNovel"), L"Settings"), L"Source", L"player");
    ASSERT_TRUE(SaveConfigFile(doc));
    EXPECT_TRUE(user->Exists("Config/settings.xml"));

    for (int i = 0; i < 2; ++i) {
        pugi::xml_document again;
        ASSERT_TRUE(LoadConfigFile(again));
        EXPECT_EQ(SourceOf(again), L"player");
    }
    EXPECT_EQ(attributeText(getConfigSettings().node, L"Source"), L"player");
    EXPECT_EQ(log.Count("LoadConfigFile from write directory success. path: '" + user->Path() +
                        "config/settings.xml'"),
              1)
        << log.Text();
    // The game's copy is untouched.
    EXPECT_EQ(game->Read("Config/settings.xml"), SettingsFile("game"));
}

TEST_F(XmlFileTest, SettingsAtTheTopOfTheReadDirectoryArePreferred)
{
    game->Write("settings.xml", SettingsFile("top"));
    game->Write("Config/settings.xml", SettingsFile("config"));
    StartLoader();

    EXPECT_EQ(getConfigFile_filepath(), NFilepath(L"settings.xml"));
    EXPECT_EQ(attributeText(getConfigSettings_FromReadDirectory().node, L"Source"), L"top");

    pugi::xml_document doc;
    ASSERT_TRUE(LoadConfigFile(doc));
    ASSERT_TRUE(SaveConfigFile(doc));
    EXPECT_TRUE(user->Exists("settings.xml"));
    EXPECT_FALSE(user->Exists("Config/settings.xml"));
}

std::string Nested(int depth)
{
    std::string text = "<BrindleNovel><Settings Source=\"deep\" />";
    for (int i = 1; i < depth; ++i)
        text += "<a>";
    for (int i = 1; i < depth; ++i)
        text += "</a>";
    return text + "</BrindleNovel>";
}

// An unreadable copy says why, is never taken, and costs no more than reading it: a deep one used to
// take seconds and gigabytes when written back.
TEST_F(XmlFileTest, APlayersCopyThatCannotBeReadFallsBackToTheGamesCopy)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* logged;
        // Not 0: the bytes stretched to this size, sparse.
        std::uint64_t sparseSize = 0;
    };
    const Case cases[] = {
        {"40 GB", "<BrindleNovel>",
         "Xml file (/config/settings.xml) refused: it holds 42949672960 bytes, past the 64 MiB an XML file may be",
         std::uint64_t{40} << 30},
        {"one byte past 64 MiB", "<BrindleNovel>",
         "Xml file (/config/settings.xml) refused: it holds 67108865 bytes, past the 64 MiB an XML file may be",
         (std::uint64_t{64} << 20) + 1},
        {"truncated", "<BrindleNovel><Settings Source=\"broken\"",
         "Xml file (/config/settings.xml) does not parse: "},
        {"binary", std::string("\x00\x9f\x12\xff\x01", 5), "Xml file (/config/settings.xml) does not parse: "},
        {"one past the bound", Nested(1001),
         "Xml file (/config/settings.xml) nests elements deeper than 1000 levels"},
        {"20,000 deep", Nested(20000), "Xml file (/config/settings.xml) nests elements deeper than 1000 levels"},
        {"50,000 deep", Nested(50000), "Xml file (/config/settings.xml) nests elements deeper than 1000 levels"},
    };
    game->Write("Config/settings.xml", SettingsFile("game"));
    StartLoader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sparseSize != 0)
            user->WriteSparse("Config/settings.xml", c.bytes, c.sparseSize);
        else
            user->Write("Config/settings.xml", c.bytes);
        const std::int64_t peakBefore = Testing::PeakResidentKb();
        Testing::LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        pugi::xml_document doc;
        ASSERT_TRUE(LoadConfigFile(doc));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(SourceOf(doc), L"game");
        EXPECT_EQ(log.Count(c.logged), 1) << log.Text();
        if (std::string_view(c.logged).find("parse") != std::string_view::npos) {
            EXPECT_EQ(log.Count(" at byte offset "), 1) << log.Text();
        }
        EXPECT_EQ(log.Count("not found"), 0) << log.Text();
        EXPECT_EQ(Testing::LocatedErrors(log.Text()), 1u) << log.Text();
        EXPECT_LT(Testing::PeakResidentKb() - peakBefore, 64 * 1024) << "more was read than the bound";
    }
    // As deep as the bound is still a document.
    user->Write("Config/settings.xml", Nested(1000));
    pugi::xml_document doc;
    ASSERT_TRUE(LoadConfigFile(doc));
    EXPECT_EQ(SourceOf(doc), L"deep");
}

TEST_F(XmlFileTest, TheSettingsProblemSaysWhatIsWrongWithTheGamesFile)
{
    struct Case {
        const char* name;
        std::optional<std::string> top;
        std::optional<std::string> config;
        const char* problem;  // the start of it; empty: none
    };
    const Case cases[] = {
        {"none", std::nullopt, std::nullopt, "settings.xml file does not exist"},
        {"truncated", std::nullopt, "<BrindleNovel><Settings",
         "Config/settings.xml exists but does not parse: "},
        {"wrong root", std::nullopt, "<Other><Settings /></Other>",
         "Config/settings.xml exists but has no <BrindleNovel> element with a <Settings> element in it"},
        {"no Settings", std::nullopt, "<BrindleNovel><GameSettings /></BrindleNovel>",
         "Config/settings.xml exists but has no <BrindleNovel>"},
        {"too deep", std::nullopt, Nested(5000), "Config/settings.xml exists but nests elements deeper than 1000"},
        {"a broken top file beside a good one", "<BrindleNovel", SettingsFile("config"), ""},
        {"good", std::nullopt, SettingsFile("config"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loader.reset();
        ResetFileCachesForTests();
        Testing::TempGameDir folder;
        if (c.top)
            folder.Write("settings.xml", *c.top);
        if (c.config)
            folder.Write("Config/settings.xml", *c.config);
        loader.emplace(folder.WPath(), user->WPath());
        const std::string problem = NHelper::ws2s(ConfigFileProblem());
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
        }
        if (std::string_view(c.problem).find("parse") != std::string_view::npos) {
            EXPECT_NE(problem.find(" at byte offset "), std::string::npos) << problem;
        }
        loader.reset();
    }
}

TEST_F(XmlFileTest, AMissingFileFailsQuietlyAndWithoutALoaderEveryCallFails)
{
    game->Write("Config/settings.xml", SettingsFile("game"));
    StartLoader();
    {
        Testing::LogCapture log;
        pugi::xml_document doc;
        EXPECT_FALSE(LoadFile(doc, NFilepath(L"Scripts/missing.xml")));
        EXPECT_FALSE(LoadFile_FromWriteDirectory(doc, NFilepath(L"SaveData/missing.xml")));
        EXPECT_EQ(log.Text(), "");
    }
    loader.reset();
    Testing::LogCapture log;
    pugi::xml_document doc;
    EXPECT_FALSE(LoadFile(doc, NFilepath(L"Config/settings.xml")));
    EXPECT_FALSE(SaveFile(doc, NFilepath(L"SaveData/save1.xml")));
    EXPECT_FALSE(LoadFile_FromWriteDirectory(doc, NFilepath(L"Config/settings.xml")));
    EXPECT_EQ(log.Count("NHelperXML requires CStreamLoadMgr"), 2) << log.Text();
}

TEST_F(XmlFileTest, AMissingKeyIsAddedEmptyAndSavedOnce)
{
    game->Write("Config/settings.xml", SettingsFile("game"));
    StartLoader();

    EXPECT_EQ(getOrAddAttribute_fromConfigSetting(L"Foo"), L"");
    const std::string saved = user->Read("Config/settings.xml").value_or("");
    EXPECT_NE(saved.find("<Settings Source=\"game\" InitialScript=\"main.txt\" Foo=\"\" />"), std::string::npos)
        << saved;

    // A save would drop the comment (comments are not kept by a load).
    const std::string marked = saved + "<!-- untouched -->\n";
    user->Write("Config/settings.xml", marked);
    EXPECT_EQ(getOrAddAttribute_fromConfigSetting(L"Foo"), L"");
    EXPECT_EQ(getOrAddAttribute_fromConfigSetting(L"InitialScript"), L"main.txt");
    EXPECT_EQ(user->Read("Config/settings.xml"), marked);

    EXPECT_EQ(getOrAddAttribute_fromConfigGameSetting(L"vn_win_width"), L"");
    EXPECT_NE(user->Read("Config/settings.xml").value_or("").find("<GameSettings vn_win_width=\"\" />"),
              std::string::npos);
}

TEST_F(XmlFileTest, TheAutoSaveHolderSavesTheSettingsWhenReleased)
{
    game->Write("Config/settings.xml", SettingsFile("game"));
    StartLoader();
    {
        auto holder = getConfigSettings_autoSave();
        ASSERT_TRUE(holder);
        setAttribute(holder->settings, L"Volume", 5);
        setAttribute(holder->gameSettings, L"vn_sysWindowMode", 2);
        EXPECT_FALSE(user->Exists("Config/settings.xml"));
    }
    pugi::xml_document doc;
    ASSERT_TRUE(LoadFile_FromWriteDirectory(doc, NFilepath(L"Config/settings.xml")));
    const pugi::xml_node root = childNamed(doc, L"BrindleNovel");
    EXPECT_EQ(attributeInt(childNamed(root, L"Settings"), L"Volume"), 5);
    EXPECT_EQ(attributeInt(childNamed(root, L"GameSettings"), L"vn_sysWindowMode"), 2);
}

TEST_F(XmlFileTest, HeldSettingsSavesAreSeenByLoadsAndWrittenOnceTheLastHoldEnds)
{
    game->Write("Config/settings.xml", SettingsFile("game"));
    StartLoader();
    {
        const ConfigSavesHold outer;
        {
            const ConfigSavesHold inner;
            EXPECT_EQ(getOrAddAttribute_fromConfigSetting(L"Foo"), L"");
            {
                auto holder = getConfigSettings_autoSave();
                ASSERT_TRUE(holder);
                setAttribute(holder->gameSettings, L"vn_sysWindowMode", 2);
            }
            EXPECT_EQ(getOrAddAttribute_fromConfigSetting(L"Bar"), L"");
        }
        EXPECT_FALSE(user->Exists("Config/settings.xml"));
        // Each change is built on the ones before it.
        const XmlSection settings = getConfigSettings();
        EXPECT_TRUE(settings.node.attribute("Foo"));
        EXPECT_TRUE(settings.node.attribute("Bar"));
        EXPECT_EQ(attributeInt(getConfigGameSettings().node, L"vn_sysWindowMode"), 2);
        EXPECT_FALSE(user->Exists("Config/settings.xml"));
    }
    const std::string saved = user->Read("Config/settings.xml").value_or("");
    EXPECT_NE(saved.find("<Settings Source=\"game\" InitialScript=\"main.txt\" Foo=\"\" Bar=\"\" />"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("<GameSettings vn_sysWindowMode=\"2\" />"), std::string::npos) << saved;

    // With no hold open a save is written at once again.
    EXPECT_EQ(getOrAddAttribute_fromConfigSetting(L"Baz"), L"");
    EXPECT_NE(user->Read("Config/settings.xml").value_or("").find("Baz=\"\""), std::string::npos);
}

TEST_F(XmlFileTest, AReadOfTheGamesSettingsWritesAHeldSaveFirst)
{
    // The game folder is also the write folder: the game's copy is the player's.
    game->Write("Config/settings.xml", SettingsFile("game"));
    loader.emplace(game->WPath(), game->WPath());
    ASSERT_TRUE(loader->Initialised());
    const ConfigSavesHold hold;
    EXPECT_EQ(getOrAddAttribute_fromConfigSetting(L"Foo"), L"");
    EXPECT_EQ(game->Read("Config/settings.xml"), SettingsFile("game"));
    EXPECT_TRUE(getConfigSettings_FromReadDirectory().node.attribute("Foo"));
    EXPECT_NE(game->Read("Config/settings.xml").value_or("").find("Foo=\"\""), std::string::npos);
}

TEST_F(XmlFileTest, SaveDataGetsTheScrambledNameOutsideDeveloperMode)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* onDisk;
        const wchar_t* onDiskInDeveloperMode;
    };
    const Case cases[] = {
        {L"SaveData/save1.xml", L"/savedata/save1.mcdat", L"/savedata/save1.xml"},
        {L"SaveData/slot.old.xml", L"/savedata/slot.old.mcdat", L"/savedata/slot.old.xml"},
        {L"SaveData/slot", L"/savedata/slot.mcdat", L"/savedata/slot"},
        {L"SaveData/v1.2/slot", L"/savedata/v1.2/slot.mcdat", L"/savedata/v1.2/slot"},
        {L"Mod/SaveData/x.xml", L"/mod/savedata/x.mcdat", L"/mod/savedata/x.xml"},
        {L"Images/a.xml", L"/images/a.xml", L"/images/a.xml"},
    };
    // Developer mode comes from a developer settings file in either place.
    for (const char* devFile : {"", "settings_dev.xml", "Config/settings_dev.xml"}) {
        SCOPED_TRACE(devFile);
        if (*devFile)
            game->Write(devFile, "<BrindleNovel><EditorSettings /></BrindleNovel>");
        StartLoader();
        for (const Case& c : cases)
            EXPECT_EQ(GetSaveFilepath(NFilepath(c.path)).GetFilepathFromTop(),
                      *devFile ? c.onDiskInDeveloperMode : c.onDisk)
                << NHelper::ws2s(c.path);
        if (*devFile)
            game->Remove(devFile);
        TearDown();
        SetUp();
    }
}

constexpr const char* kSaveText = "<?xml version=\"1.0\"?>\n"
                                  "<Save Name=\"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\">\n"
                                  "\t<Slot Index=\"1\" />\n"
                                  "</Save>\n";

pugi::xml_document SaveDocument()
{
    pugi::xml_document doc;
    pugi::xml_node save = appendChild(doc, L"Save");
    appendAttribute(save, L"Name", L"\u65E5\u672C\u8A9E");
    appendAttribute(appendChild(save, L"Slot"), L"Index", 1);
    return doc;
}

TEST_F(XmlFileTest, SaveDataIsStoredScrambledAndLoadsBackEqual)
{
    game->Write("Config/settings.xml", SettingsFile("game"));
    StartLoader();

    ASSERT_TRUE(SaveFile(SaveDocument(), NFilepath(L"SaveData/save1.xml")));
    EXPECT_FALSE(user->Exists("SaveData/save1.xml"));
    std::string stored = user->Read("SaveData/save1.mcdat").value_or("");
    EXPECT_EQ(stored.find("<?xml"), std::string::npos);
    ScrambleBuffer(stored, -1, GetScrambleKey());
    EXPECT_EQ(stored, Testing::SignedSaveText(*user, kSaveText));

    pugi::xml_document loaded;
    ASSERT_TRUE(LoadFile_FromWriteDirectory(loaded, NFilepath(L"SaveData/save1.xml")));
    EXPECT_EQ(attributeText(childNamed(loaded, L"Save"), L"Name"), L"\u65E5\u672C\u8A9E");
    EXPECT_EQ(attributeInt(childNamed(childNamed(loaded, L"Save"), L"Slot"), L"Index"), 1);
}

TEST_F(XmlFileTest, InDeveloperModeSaveDataIsPlainUtf8WithTabsAndNoByteOrderMark)
{
    game->Write("Config/settings.xml", SettingsFile("game"));
    game->Write("settings_dev.xml", "<BrindleNovel><EditorSettings /></BrindleNovel>");
    StartLoader();

    ASSERT_TRUE(SaveFile(SaveDocument(), NFilepath(L"SaveData/save1.xml")));
    EXPECT_EQ(user->Read("SaveData/save1.xml"), Testing::SignedSaveText(*user, kSaveText));
    EXPECT_FALSE(user->Exists("SaveData/save1.mcdat"));

    pugi::xml_document loaded;
    ASSERT_TRUE(LoadFile_FromWriteDirectory(loaded, NFilepath(L"SaveData/save1.xml")));
    EXPECT_EQ(attributeText(childNamed(loaded, L"Save"), L"Name"), L"\u65E5\u672C\u8A9E");
}

TEST_F(XmlFileTest, TheGlobalSaveFileDependsOnTheHost)
{
    EXPECT_EQ(GetGlobalSaveFilepath(), NFilepath(L"/savedata/global0.xml"));
    struct Case {
        int appType;
        const wchar_t* expected;
    };
    for (const Case& c : {Case{1, L"/savedata/global0.xml"}, Case{2, L"/savedata/global0.xml"},
                          Case{3, L"/savedata/test_global0.xml"}}) {
        Testing::RecordingApp app(c.appType);
        CoreMgr::Create(&app);
        EXPECT_EQ(GetGlobalSaveFilepath().GetFilepathFromTop(), c.expected) << c.appType;
        CoreMgr::Destroy();
    }
}

// Save data carries script commands, so only what this player signed is read back. Global data,
// which holds values only, is still read from the plain fingerprint it had before signatures.
TEST_F(XmlFileTest, SaveDataLoadsOnlyWithThisPlayersSignature)
{
    const std::string body = kSaveText;
    const std::string fingerprinted =
        body + fmt::format("<!--zavren-check {} {}-->", body.size(), CoreUtility::Fnv1a64Hex(body));
    Testing::TempGameDir elsewhere;
    elsewhere.Write(Testing::kSaveKeyFile, "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100\n");
    std::string altered = Testing::SignedSaveText(*user, body);
    altered[altered.find("Index=\"1\"") + 7] = '2';
    std::string badHex = Testing::SignedSaveText(*user, body);
    badHex[badHex.size() - 4] = 'g';
    const std::string notMine = "save was not made by this player: '/savedata/";
    const std::string notMineOrDamaged = "save is damaged, or was not made by this player: '/savedata/";
    std::string shortened = Testing::SignedSaveText(*user, body);
    shortened.erase(shortened.find("Index=\"1\""), 1);
    game->Write("Config/settings.xml", SettingsFile("game"));
    struct Case {
        const char* what;
        std::string bytes;
        bool developerMode;
        bool slotLoads;
        bool globalLoads;
        const char* error;
        // The one warning for global data, when it is not read.
        const char* globalWarning = nullptr;
    };
    const Case cases[] = {
        {"signed here", Testing::SignedSaveText(*user, body), false, true, true, nullptr},
        {"signed in another write folder", Testing::SignedSaveText(elsewhere, body), false, false, false,
         notMineOrDamaged.c_str()},
        {"altered after signing", altered, false, false, false, notMineOrDamaged.c_str()},
        {"a signature that is no hex", badHex, false, false, false, notMineOrDamaged.c_str()},
        {"cut short after signing", shortened, false, false, false,
         "is damaged: its length does not match its check line (cut short?)"},
        {"the plain fingerprint", fingerprinted, false, false, true, notMine.c_str()},
        {"a plain fingerprint that does not match", fingerprinted.substr(1), false, false, false,
         "is damaged: it does not match its check line"},
        {"no check line", body, false, false, false, "is damaged: its check line is missing",
         "Xml file (/savedata/global0.xml) has no signed line; it is not read"},
        // The author's own slots may be edited by hand.
        {"signed elsewhere, developer mode", Testing::SignedSaveText(elsewhere, body), true, true, false,
         notMineOrDamaged.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loader.reset();
        ResetFileCachesForTests();
        if (c.developerMode)
            game->Write("settings_dev.xml", "<BrindleNovel><EditorSettings /></BrindleNovel>");
        else
            game->Remove("settings_dev.xml");
        StartLoader();
        for (const char* file : {"saveslot4", "global0"}) {
            SCOPED_TRACE(file);
            const bool loads = std::string_view(file) == "global0" ? c.globalLoads : c.slotLoads;
            std::string stored = c.bytes;
            if (!c.developerMode)
                ScrambleBuffer(stored, -1, GetScrambleKey());
            user->Write(fmt::format("SaveData/{}{}", file, c.developerMode ? ".xml" : ".mcdat"), stored);
            Testing::LogCapture log;
            pugi::xml_document doc;
            EXPECT_EQ(LoadFile_FromWriteDirectory(doc, NFilepath(fmt::format(L"SaveData/{}.xml", NHelper::s2ws(file)))),
                      loads);
            EXPECT_EQ(attributeInt(childNamed(childNamed(doc, L"Save"), L"Slot"), L"Index"), loads ? 1 : 0);
            const bool warned = std::string_view(file) == "global0" && c.globalWarning;
            EXPECT_EQ(Testing::LocatedErrors(log.Text()), loads || warned ? 0u : 1u) << log.Text();
            if (warned) {
                EXPECT_EQ(log.Count(c.globalWarning), 1) << log.Text();
            } else if (!loads) {
                EXPECT_EQ(log.Count(c.error), 1) << log.Text();
            }
        }
    }
}

TEST_F(XmlFileTest, TheKeyIsMadeOnceKeptInConfigAndNeverLogged)
{
    game->Write("Config/settings.xml", SettingsFile("game"));
    StartLoader();
    Testing::LogCapture log;
    ASSERT_TRUE(SaveFile(SaveDocument(), NFilepath(L"SaveData/save1.xml")));
    const std::string key = user->Read(Testing::kSaveKeyFile).value_or("");
    ASSERT_EQ(key.size(), 65u);
    EXPECT_EQ(user->List("SaveData"), std::vector<std::string>{"save1.mcdat"});
    ASSERT_TRUE(SaveFile(SaveDocument(), NFilepath(L"SaveData/save2.xml")));
    EXPECT_EQ(user->Read(Testing::kSaveKeyFile), key);

    // Another folder makes a key of its own.
    Testing::TempGameDir other;
    {
        loader.reset();
        Testing::ScopedStreamLoadMgr otherLoader(game->WPath(), other.WPath());
        ASSERT_TRUE(SaveFile(SaveDocument(), NFilepath(L"SaveData/save1.xml")));
    }
    EXPECT_NE(other.Read(Testing::kSaveKeyFile), key);

    // The key and what it signs are the player's alone.
    EXPECT_EQ(ModeOf(user->Full(Testing::kSaveKeyFile)), 0600);
    EXPECT_EQ(ModeOf(user->Full("SaveData/save1.mcdat")), 0600);

    // A lost key is made anew, and the player is told that the old saves no longer load.
    StartLoader();
    ASSERT_TRUE(SaveFile(SaveDocument(), NFilepath(L"SaveData/save1.xml")));
    user->Remove(Testing::kSaveKeyFile);
    pugi::xml_document doc;
    EXPECT_FALSE(LoadFile_FromWriteDirectory(doc, NFilepath(L"SaveData/save1.xml")));
    EXPECT_EQ(user->Read(Testing::kSaveKeyFile).value_or("").size(), 65u);
    EXPECT_EQ(log.Count("save is damaged, or was not made by this player: '/savedata/save1.xml'"), 1) << log.Text();
    EXPECT_EQ(log.Count("was missing and has been made anew: saves signed with the old key no longer load"), 1)
        << log.Text();
    for (const std::string& made : {key, other.Read(Testing::kSaveKeyFile).value_or("?")})
        EXPECT_EQ(log.Text().find(made.substr(0, 64)), std::string::npos);
}

// A new key is announced as replacing a lost one only where "SaveData/" holds a slot or global data
// that some key signed; a fresh folder, or one with other files only, just has its key made.
TEST_F(XmlFileTest, AMadeKeyIsAnnouncedAsReplacingALostOneOnlyWhereSignedSavesAreThere)
{
    Testing::TempGameDir elsewhere;
    elsewhere.Write(Testing::kSaveKeyFile, "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100\n");
    const std::string signedText = Testing::SignedSaveText(elsewhere, kSaveText);
    std::string scrambled = signedText;
    ScrambleBuffer(scrambled, -1, GetScrambleKey());
    const std::string fingerprinted =
        std::string(kSaveText) +
        fmt::format("<!--zavren-check {} {}-->", std::string_view(kSaveText).size(), CoreUtility::Fnv1a64Hex(kSaveText));
    struct Row {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        bool lost;
        // More empty slots are made until the folder lists one of them before the files.
        bool emptyListedFirst = false;
    };
    const Row rows[] = {
        {"a fresh folder", {}, false},
        {"a Lua's file, a picture and a sub-folder's note", {{"SaveData/notes.txt", "x"}, {"SaveData/saveslot1.png", "png"}, {"SaveData/Mine/a.xml", kSaveText}}, false},
        {"global data with the plain fingerprint of old", {{"SaveData/global0.xml", fingerprinted}}, false},
        {"an empty slot", {{"SaveData/saveslot2.mcdat", ""}}, false},
        {"a slot signed with a key now gone", {{"SaveData/saveslot2.mcdat", scrambled}}, true},
        {"plain global data signed so", {{"SaveData/global0.xml", signedText}}, true},
        {"an empty slot listed before a signed one", {{"SaveData/saveslot2.mcdat", scrambled}}, true, true},
    };
    // Whether the first slot the folder lists (in its own order, as the engine reads it) is empty.
    const auto emptyListedFirst = [this] {
        for (const auto& entry : std::filesystem::directory_iterator(user->Full("SaveData")))
            return entry.file_size() == 0;
        return false;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        NewFolders();
        game->Write("Config/settings.xml", SettingsFile("game"));
        for (const auto& [path, bytes] : row.files)
            user->Write(path, bytes);
        for (int slot = 3; row.emptyListedFirst && slot < 200 && !emptyListedFirst(); ++slot)
            user->Write(fmt::format("SaveData/saveslot{}.mcdat", slot), "");
        ASSERT_TRUE(!row.emptyListedFirst || emptyListedFirst());
        StartLoader();
        Testing::LogCapture log;
        EXPECT_FALSE(SaveKey::Unavailable());
        EXPECT_EQ(user->Read(Testing::kSaveKeyFile).value_or("").size(), 65u);
        EXPECT_EQ(log.Count("was missing and has been made anew: saves signed with the old key no longer load"),
                  row.lost ? 1 : 0)
            << log.Text();
        EXPECT_EQ(log.Count("made the key that signs saves"), row.lost ? 0 : 1) << log.Text();
    }
}

// The key file in the forms an editor or another system leaves it is read as it is. One that is
// there but cannot be read or holds no key is never replaced: a new key would make every slot
// unreadable for good. It is kept aside, each save and load fails with one line, and once the file
// is mended the slots it signed load again.
TEST_F(XmlFileTest, AKeyFileThatCannotBeTakenIsKeptAsideAndNeverReplaced)
{
    game->Write("Config/settings.xml", SettingsFile("game"));
    StartLoader();
    ASSERT_TRUE(SaveFile(SaveDocument(), NFilepath(L"SaveData/saveslot1.xml")));
    const std::string key = user->Read(Testing::kSaveKeyFile).value_or("");
    ASSERT_EQ(key.size(), 65u);
    const std::string hex = key.substr(0, 64);
    std::string upper = hex;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string keyPath = user->Full(Testing::kSaveKeyFile);

    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
        bool mode000 = false;
        bool readFails = false;
    };
    const Case cases[] = {
        {"CR LF", hex + "\r\n", true},
        {"upper case", upper + "\n", true},
        {"white space around, no line end", " \t" + upper.substr(0, 32) + hex.substr(32) + "  ", true},
        {"a second line", key + "junk\n", false},
        {"two digits short", hex.substr(0, 62) + "\n", false},
        {"two digits over", hex + "00\n", false},
        {"not hex", std::string(64, 'g') + "\n", false},
        {"empty", "", false},
        // Whoever may read it regardless (the superuser) reads the key.
        {"mode 000", key, ::geteuid() == 0, true},
        {"a read that fails", key, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        user->Write(Testing::kSaveKeyFile, c.bytes);
        if (c.mode000) {
            ASSERT_EQ(::chmod(keyPath.c_str(), 0), 0);
        }
        if (c.readFails)
            SaveKey::SetReaderForTests([](const std::string&, const std::string&) { return std::nullopt; });
        Testing::LogCapture log;
        pugi::xml_document doc;
        EXPECT_EQ(LoadFile_FromWriteDirectory(doc, NFilepath(L"SaveData/saveslot1.xml")), c.loads) << log.Text();
        // A save made now is signed with the same key or not at all.
        log.Clear();
        EXPECT_EQ(SaveFile(SaveDocument(), NFilepath(L"SaveData/saveslot2.xml")), c.loads);
        EXPECT_EQ(Testing::LocatedErrors(log.Text()), c.loads ? 0u : 1u) << log.Text();
        EXPECT_EQ(log.Count("has been made anew"), 0) << log.Text();
        if (!c.loads) {
            EXPECT_EQ(log.Count("xml file: /savedata/saveslot2.xml could not be saved: the key file '/config/save.key'"),
                      1)
                << log.Text();
            EXPECT_EQ(log.Count("saves cannot be signed or loaded until it is mended"), 1) << log.Text();
            EXPECT_EQ(log.Count("kept as '/config/save.key.bad'"), 1) << log.Text();
            // The load of the slot it signed said the same, once.
            log.Clear();
            EXPECT_FALSE(LoadFile_FromWriteDirectory(doc, NFilepath(L"SaveData/saveslot1.xml")));
            EXPECT_EQ(Testing::LocatedErrors(log.Text()), 1u) << log.Text();
            EXPECT_EQ(log.Count("save cannot be checked: '/savedata/saveslot1.xml': the key file '/config/save.key' " +
                                std::string(c.readFails || (c.mode000 && !c.loads) ? "cannot be read" : "holds no key")),
                      1)
                << log.Text();
        }
        SaveKey::SetReaderForTests({});
        if (c.mode000) {
            ASSERT_EQ(::chmod(keyPath.c_str(), 0600), 0);
        }
        // Never replaced; when refused, its bytes are kept aside as well.
        EXPECT_EQ(user->Read(Testing::kSaveKeyFile), c.bytes);
        EXPECT_EQ(user->Read("Config/save.key.bad"), c.loads ? std::nullopt : std::optional<std::string>(c.bytes));

        // Mended: the slot the key signed loads again, and saves are signed with it.
        user->Write(Testing::kSaveKeyFile, key);
        if (user->Exists("Config/save.key.bad"))
            user->Remove("Config/save.key.bad");
        EXPECT_TRUE(LoadFile_FromWriteDirectory(doc, NFilepath(L"SaveData/saveslot1.xml")));
        ASSERT_TRUE(SaveFile(SaveDocument(), NFilepath(L"SaveData/saveslot2.xml")));
        EXPECT_EQ(user->Read(Testing::kSaveKeyFile), key);
    }
}

// What scripts may not make, a save may not hold: the bounds are met before the document is built.
TEST_F(XmlFileTest, SaveDataBeyondTheScriptBoundsIsRefusedWhole)
{
    const auto variables = [](size_t count) {
        std::string text = "<SysVars><Variables>";
        for (size_t i = 0; i < count; ++i)
            text += fmt::format("<vnvar name=\"v{}\" range=\"2\"><value type=\"4\" number=\"1\"/></vnvar>", i);
        return text + "</Variables></SysVars>";
    };
    const auto list = [](size_t count) {
        std::string text = "<SysVars><Variables><vnvar name=\"l\" range=\"2\"><value type=\"7\"><list_content>";
        for (size_t i = 0; i < count; ++i)
            text += "<value type=\"4\" number=\"1\"/>";
        return text + "</list_content></value></vnvar></Variables></SysVars>";
    };
    const auto text = [](size_t count, const std::string& character) {
        std::string value;
        for (size_t i = 0; i < count; ++i)
            value += character;
        return "<SysVars><Variables><vnvar name=\"t\" range=\"2\"><value type=\"3\" literal=\"" + value +
               "\"/></vnvar></Variables></SysVars>";
    };
    // Lists and texts that each keep their own bound, over the bounds of the whole document (made small
    // here): ten lists of 999,999 elements would take 835 MB to build.
    const auto lists = [](size_t count, size_t elements) {
        std::string text = "<SysVars>";
        for (size_t i = 0; i < count; ++i) {
            text += "<l>";
            for (size_t e = 0; e < elements; ++e)
                text += "<a/>";
            text += "</l>";
        }
        return text + "</SysVars>";
    };
    const auto texts = [](size_t count, bool attribute) {
        std::string body = "<SysVars>";
        for (size_t i = 0; i < count; ++i)
            body += attribute ? "<t v=\"" + std::string(1000, 'a') + "\"/>" : "<t>" + std::string(1000, 'a') + "</t>";
        return body + "</SysVars>";
    };
    struct Case {
        const char* what;
        std::string body;
        const char* bound;
    };
    const Case wholeCases[] = {
        {"1,001 elements in lists of 110", lists(9, 110) + "<x/>", "more than 1,000 elements and attributes in all"},
        {"1,000 elements in lists of 110", lists(9, 110), nullptr},
        {"21 texts of 1,000 characters", texts(21, false), "more than 20,000 characters of text in all"},
        {"21 attribute values of 1,000 characters", texts(21, true), "more than 20,000 characters of text in all"},
        {"20 texts of 1,000 characters", texts(20, false), nullptr},
    };
    const Case cases[] = {
        {"300,000 variables", variables(300000), "more than 100,000 variables"},
        {"100,001 variables", variables(100001), "more than 100,000 variables"},
        {"100,000 variables", variables(100000), nullptr},
        {"a list of 2,000,000 elements", list(2000000), "a list of more than 1,000,000 elements"},
        {"a list of 1,000,001 elements", list(1000001), "a list of more than 1,000,000 elements"},
        {"a text of 1,000,001 characters", text(1000001, "a"), "a text of more than 1,000,000 characters"},
        {"a text of 1,000,000 two-byte characters", text(1000000, "\xC3\xA9"), nullptr},
        {"a text of 1,000,000 escaped characters", text(1000000, "&amp;"), nullptr},
        {"a text between tags", "<SysVars>" + std::string(1000001, 'a') + "</SysVars>",
         "a text of more than 1,000,000 characters"},
    };
    game->Write("Config/settings.xml", SettingsFile("game"));
    game->Write("settings_dev.xml", "<BrindleNovel><EditorSettings /></BrindleNovel>");
    StartLoader();
    const auto refuses = [&](const Case& c) {
        SCOPED_TRACE(c.what);
        for (const char* file : {"saveslot1", "global0"}) {
            user->Write(fmt::format("SaveData/{}.xml", file), Testing::SignedSaveText(*user, c.body));
            Testing::LogCapture log;
            pugi::xml_document doc;
            EXPECT_EQ(LoadFile_FromWriteDirectory(doc, NFilepath(fmt::format(L"SaveData/{}.xml", NHelper::s2ws(file)))),
                      c.bound == nullptr);
            EXPECT_EQ(Testing::LocatedErrors(log.Text()), c.bound ? 1u : 0u) << log.Text();
            if (c.bound) {
                EXPECT_EQ(log.Count(fmt::format("Xml file (/savedata/{}.xml) is refused: it holds {}\n", file, c.bound)),
                          1);
            }
        }
    };
    for (const Case& c : cases)
        refuses(c);
    SetWholeSaveBoundsForTests(1000, 20000);
    for (const Case& c : wholeCases)
        refuses(c);
    SetWholeSaveBoundsForTests(0, 0);
}

}  // namespace
}  // namespace zav
