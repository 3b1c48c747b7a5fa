// XML documents on disk: the settings file and its player copy, save names and scrambled save data.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ResourceMgrs/EncryptionMgr/EncryptionMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Fnv1a.h"
#include "Support/LogCapture.h"
#include "Support/RecordingApp.h"
#include "Support/ScopedStreamLoadMgr.h"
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

class XmlFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreHelper::CoreVars(true);
        ResetFileCachesForTests();
    }

    void TearDown() override
    {
        loader.reset();
        ResetFileCachesForTests();
        CoreHelper::CoreVars(true);
    }

    // The game folder is read, the user folder written.
    void StartLoader()
    {
        loader.emplace(game.WPath(), user.WPath());
        ASSERT_TRUE(loader->Initialised());
    }

    Testing::TempGameDir game;
    Testing::TempGameDir user;
    std::optional<Testing::ScopedStreamLoadMgr> loader;
};

TEST_F(XmlFileTest, ThePlayersCopyWinsOnceTheSettingsAreSaved)
{
    game.Write("Config/settings.xml", SettingsFile("game"));
    StartLoader();
    Testing::LogCapture log;

    pugi::xml_document doc;
    ASSERT_TRUE(LoadConfigFile(doc));
    EXPECT_EQ(SourceOf(doc), L"game");
    EXPECT_EQ(log.Count("LoadConfigFile from write directory"), 0) << log.Text();

    setAttribute(childNamed(childNamed(doc, L"BrindleNovel"), L"Settings"), L"Source", L"player");
    ASSERT_TRUE(SaveConfigFile(doc));
    EXPECT_TRUE(user.Exists("Config/settings.xml"));

    for (int i = 0; i < 2; ++i) {
        pugi::xml_document again;
        ASSERT_TRUE(LoadConfigFile(again));
        EXPECT_EQ(SourceOf(again), L"player");
    }
    EXPECT_EQ(attributeText(getConfigSettings().node, L"Source"), L"player");
    EXPECT_EQ(log.Count("LoadConfigFile from write directory success. path: '" + user.Path() +
                        "config/settings.xml'"),
              1)
        << log.Text();
    // The game's copy is untouched.
    EXPECT_EQ(game.Read("Config/settings.xml"), SettingsFile("game"));
}

TEST_F(XmlFileTest, SettingsAtTheTopOfTheReadDirectoryArePreferred)
{
    game.Write("settings.xml", SettingsFile("top"));
    game.Write("Config/settings.xml", SettingsFile("config"));
    StartLoader();

    EXPECT_EQ(getConfigFile_filepath(), NFilepath(L"settings.xml"));
    EXPECT_EQ(attributeText(getConfigSettings_FromReadDirectory().node, L"Source"), L"top");

    pugi::xml_document doc;
    ASSERT_TRUE(LoadConfigFile(doc));
    ASSERT_TRUE(SaveConfigFile(doc));
    EXPECT_TRUE(user.Exists("settings.xml"));
    EXPECT_FALSE(user.Exists("Config/settings.xml"));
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
    };
    const Case cases[] = {
        {"truncated", "<BrindleNovel><Settings Source=\"broken\"",
         "Xml file (/config/settings.xml) does not parse: "},
        {"binary", std::string("\x00\x9f\x12\xff\x01", 5), "Xml file (/config/settings.xml) does not parse: "},
        {"one past the bound", Nested(1001),
         "Xml file (/config/settings.xml) nests elements deeper than 1000 levels"},
        {"20,000 deep", Nested(20000), "Xml file (/config/settings.xml) nests elements deeper than 1000 levels"},
        {"50,000 deep", Nested(50000), "Xml file (/config/settings.xml) nests elements deeper than 1000 levels"},
    };
    game.Write("Config/settings.xml", SettingsFile("game"));
    StartLoader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.Write("Config/settings.xml", c.bytes);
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
    }
    // As deep as the bound is still a document.
    user.Write("Config/settings.xml", Nested(1000));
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
        loader.emplace(folder.WPath(), user.WPath());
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
    game.Write("Config/settings.xml", SettingsFile("game"));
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
    game.Write("Config/settings.xml", SettingsFile("game"));
    StartLoader();

    EXPECT_EQ(getOrAddAttribute_fromConfigSetting(L"Foo"), L"");
    const std::string saved = user.Read("Config/settings.xml").value_or("");
    EXPECT_NE(saved.find("<Settings Source=\"game\" InitialScript=\"main.txt\" Foo=\"\" />"), std::string::npos)
        << saved;

    // A save would drop the comment (comments are not kept by a load).
    const std::string marked = saved + "<!-- untouched -->\n";
    user.Write("Config/settings.xml", marked);
    EXPECT_EQ(getOrAddAttribute_fromConfigSetting(L"Foo"), L"");
    EXPECT_EQ(getOrAddAttribute_fromConfigSetting(L"InitialScript"), L"main.txt");
    EXPECT_EQ(user.Read("Config/settings.xml"), marked);

    EXPECT_EQ(getOrAddAttribute_fromConfigGameSetting(L"vn_win_width"), L"");
    EXPECT_NE(user.Read("Config/settings.xml").value_or("").find("<GameSettings vn_win_width=\"\" />"),
              std::string::npos);
}

TEST_F(XmlFileTest, TheAutoSaveHolderSavesTheSettingsWhenReleased)
{
    game.Write("Config/settings.xml", SettingsFile("game"));
    StartLoader();
    {
        auto holder = getConfigSettings_autoSave();
        ASSERT_TRUE(holder);
        setAttribute(holder->settings, L"Volume", 5);
        setAttribute(holder->gameSettings, L"vn_sysWindowMode", 2);
        EXPECT_FALSE(user.Exists("Config/settings.xml"));
    }
    pugi::xml_document doc;
    ASSERT_TRUE(LoadFile_FromWriteDirectory(doc, NFilepath(L"Config/settings.xml")));
    const pugi::xml_node root = childNamed(doc, L"BrindleNovel");
    EXPECT_EQ(attributeInt(childNamed(root, L"Settings"), L"Volume"), 5);
    EXPECT_EQ(attributeInt(childNamed(root, L"GameSettings"), L"vn_sysWindowMode"), 2);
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
            game.Write(devFile, "<BrindleNovel><EditorSettings /></BrindleNovel>");
        StartLoader();
        for (const Case& c : cases)
            EXPECT_EQ(GetSaveFilepath(NFilepath(c.path)).GetFilepathFromTop(),
                      *devFile ? c.onDiskInDeveloperMode : c.onDisk)
                << NHelper::ws2s(c.path);
        if (*devFile)
            game.Remove(devFile);
        TearDown();
        SetUp();
    }
}

constexpr const char* kSaveText = "<?xml version=\"1.0\"?>\n"
                                  "<Save Name=\"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\">\n"
                                  "\t<Slot Index=\"1\" />\n"
                                  "</Save>\n";

// Save data ends with the byte count and fingerprint of the text before it.
std::string SaveTextWithCheckLine()
{
    const std::string text = kSaveText;
    return text + fmt::format("<!--zavren-check {} {}-->", text.size(), CoreUtility::Fnv1a64Hex(text));
}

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
    game.Write("Config/settings.xml", SettingsFile("game"));
    StartLoader();

    ASSERT_TRUE(SaveFile(SaveDocument(), NFilepath(L"SaveData/save1.xml")));
    EXPECT_FALSE(user.Exists("SaveData/save1.xml"));
    std::string stored = user.Read("SaveData/save1.mcdat").value_or("");
    EXPECT_EQ(stored.find("<?xml"), std::string::npos);
    ScrambleBuffer(stored, -1, GetScrambleKey());
    EXPECT_EQ(stored, SaveTextWithCheckLine());

    pugi::xml_document loaded;
    ASSERT_TRUE(LoadFile_FromWriteDirectory(loaded, NFilepath(L"SaveData/save1.xml")));
    EXPECT_EQ(attributeText(childNamed(loaded, L"Save"), L"Name"), L"\u65E5\u672C\u8A9E");
    EXPECT_EQ(attributeInt(childNamed(childNamed(loaded, L"Save"), L"Slot"), L"Index"), 1);
}

TEST_F(XmlFileTest, InDeveloperModeSaveDataIsPlainUtf8WithTabsAndNoByteOrderMark)
{
    game.Write("Config/settings.xml", SettingsFile("game"));
    game.Write("settings_dev.xml", "<BrindleNovel><EditorSettings /></BrindleNovel>");
    StartLoader();

    ASSERT_TRUE(SaveFile(SaveDocument(), NFilepath(L"SaveData/save1.xml")));
    EXPECT_EQ(user.Read("SaveData/save1.xml"), SaveTextWithCheckLine());
    EXPECT_FALSE(user.Exists("SaveData/save1.mcdat"));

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

}  // namespace
}  // namespace zav
