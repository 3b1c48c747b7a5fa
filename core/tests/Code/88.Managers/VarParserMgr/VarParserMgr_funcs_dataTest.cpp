// The save-slot functions on hand-written slots in a player's write folder: plain documents in a game
// in developer mode, scrambled ones without it.
#include <optional>
#include <string>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <gtest/gtest.h>

#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/VarParserMgr/VNVar_save.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "ScriptFunctionCases.h"
#include "Support/GameFilesTest.h"
#include "Support/LogCapture.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"
#include "VarParserMgrFixture.h"

namespace zav::Testing {
namespace {

using Calc::TokenType;

// Slot 1 as a save writes it (an "Info" with date and text, a DATA list among the variables); slot 2
// with its date only and no variables.
constexpr const char* kSlot1 =
    "<?xml version=\"1.0\"?>\n"
    "<Info date=\"2026-12-17 21:04:05\" text=\"Hello\" />\n"
    "<TextTables />\n"
    "<SysVars><Variables>"
    "<vnvar name=\"inventory\" range=\"2\" created_at=\"main.txt:4\">"
    "<value type=\"9\" literal=\"LIST__zav_temporary__\" number=\"0\" identifier=\"\"><list_content>"
    "<value type=\"4\" literal=\"\" number=\"3\" identifier=\"\"/>"
    "<value type=\"6\" literal=\"&quot;x&quot;\" number=\"0\" identifier=\"\"/>"
    "</list_content></value></vnvar>"
    "</Variables></SysVars>\n";
constexpr const char* kSlot2 = "<?xml version=\"1.0\"?>\n<Info date=\"2026-12-18 08:00:00\" />\n";
// "d" twice around "e", as slots written before one element per name was kept can hold it.
constexpr const char* kSlotWithATwiceStoredVariable =
    "<SysVars><Variables>"
    "<vnvar name=\"d\" range=\"2\" created_at=\"\">"
    "<value type=\"4\" literal=\"\" number=\"1\" identifier=\"\"/></vnvar>"
    "<vnvar name=\"e\" range=\"2\" created_at=\"\">"
    "<value type=\"4\" literal=\"\" number=\"5\" identifier=\"\"/></vnvar>"
    "<vnvar name=\"d\" range=\"2\" created_at=\"\">"
    "<value type=\"4\" literal=\"\" number=\"2\" identifier=\"\"/></vnvar>"
    "</Variables></SysVars>";

class SaveDataFunctionsTest : public VarParserMgrFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        VarParserMgrFixture::SetUp();
        NHelperXML::ResetFileCachesForTests();
        WriteStartSettings(game, DeveloperMode());
        loader.emplace(game.WPath(), user.WPath());
        ASSERT_TRUE(loader->Initialised());
        WriteSlot(1, kSlot1);
        WriteSlot(2, kSlot2);
        user.Write("SaveData/saveslot1.png", "not decoded, only looked for");
    }

    void TearDown() override
    {
        loader.reset();
        NHelperXML::ResetFileCachesForTests();
        VarParserMgrFixture::TearDown();
    }

    static bool DeveloperMode() { return GetParam(); }

    // Through the engine's writer, which scrambles outside developer mode.
    static void WriteSlot(int slot, const char* text)
    {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(text));
        ASSERT_TRUE(NHelperXML::SaveFile(doc, NFilepath(SlotPath(slot))));
    }

    static std::wstring SlotPath(int slot) { return L"SaveData/saveslot" + std::to_wstring(slot) + L".xml"; }

    // The names of the slot's variables, in document order, read back through the engine's reader.
    static std::wstring VariableNames(int slot)
    {
        pugi::xml_document doc;
        if (!NHelperXML::LoadFile_FromWriteDirectory(doc, NFilepath(SlotPath(slot))))
            return L"<unreadable>";
        std::wstring names;
        const pugi::xml_node variables =
            NHelperXML::childNamed(NHelperXML::childNamed(doc, L"SysVars"), L"Variables");
        for (const pugi::xml_node& child : variables.children())
            names += NHelperXML::attributeText(child, L"name") + L";";
        return names;
    }

    TempGameDir game;
    TempGameDir user;
    std::optional<ScopedStreamLoadMgr> loader;
};

TEST_P(SaveDataFunctionsTest, SlotsAreStoredPlainOnlyInDeveloperMode)
{
    const char* stored = DeveloperMode() ? "SaveData/saveslot1.xml" : "SaveData/saveslot1.mcdat";
    const char* other = DeveloperMode() ? "SaveData/saveslot1.mcdat" : "SaveData/saveslot1.xml";
    ASSERT_TRUE(user.Exists(stored));
    EXPECT_FALSE(user.Exists(other));
    const std::optional<std::string> bytes = user.Read(stored);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->find("<Info") != std::string::npos, DeveloperMode());
}

TEST_P(SaveDataFunctionsTest, ExistenceInfoAndStoredVariables)
{
    ExpectCases({
        {L"zeSaveExists(2.7)", kTrue, L"true"},
        {L"zeSaveExists(1)", kTrue, L"true"},
        {L"zeSaveExists(3)", kFalse, L"false"},
        {L"zeSaveExists(-0.5)", kFalse, L"false"},
        {L"zeSaveExists(-1)", kInvalid, L"invalid"},
        {L"zeSaveExists(3000000000)", kInvalid, L"invalid"},
        {LR"(zeSaveExists("1"))", kInvalid, L"invalid"},
        {L"zeSaveExists()", kInvalid, L"invalid"},

        {LR"(zeSaveInfo(1, "date"))", kString, L"2026-12-17 21:04:05"},
        {LR"(zeSaveInfo(1, "text"))", kString, L"Hello"},
        {LR"(zeSaveInfo(2, "text"))", kString, L""},
        {LR"(zeSaveInfo(3, "date"))", kString, L""},
        {LR"(zeSaveInfo(1, 2))", kInvalid, L"invalid"},

        {LR"(zeSaveGetDataVar(1, "inventory"))", TokenType::LIST, L"[3, x]"},
        {LR"(zeSaveGetDataVar(1, "Inventory"))", kString, L""},
        {LR"(zeSaveGetDataVar(2, "inventory"))", kString, L""},
        {LR"(zeSaveGetDataVar(3, "inventory"))", kString, L""},
        {LR"(zeSaveGetDataVar(-1, "inventory"))", kInvalid, L"invalid"},
    });
}

TEST_P(SaveDataFunctionsTest, SettingAVariableTwiceLeavesOneElementWithTheNewValue)
{
    ExpectCases({
        {LR"(zeSaveSetDataVar(2, "k", 3))", kTrue, L"true"},
        {LR"(zeSaveSetDataVar(2, "k", 4))", kTrue, L"true"},
        {LR"(zeSaveGetDataVar(2, "k"))", TokenType::INTEGER, L"4"},
        // A list is stored with its content and read back as a new, equal list.
        {LR"(zeSaveSetDataVar(2, "copy", zeSaveGetDataVar(1, "inventory")))", kTrue, L"true"},
        {LR"(zeSaveGetDataVar(2, "copy"))", TokenType::LIST, L"[3, x]"},
        {LR"(zeSaveSetDataVar(2, "k", "five"))", kTrue, L"true"},
        {LR"(zeSaveGetDataVar(2, "k"))", kString, L"five"},
        {LR"(zeSaveSetDataVar(2, "k"))", kInvalid, L"invalid"},
    });
    EXPECT_EQ(VariableNames(2), L"k;copy;");
    // The rest of the slot is kept.
    ExpectCases({{LR"(zeSaveInfo(2, "date"))", kString, L"2026-12-18 08:00:00"}});

    // A variable stored twice by an older engine: the first is replaced, the later one goes.
    WriteSlot(4, kSlotWithATwiceStoredVariable);
    ExpectCases({{LR"(zeSaveSetDataVar(4, "d", 7))", kTrue, L"true"}});
    EXPECT_EQ(VariableNames(4), L"d;e;");
    ExpectCases({{LR"(zeSaveGetDataVar(4, "d"))", TokenType::INTEGER, L"7"}});
}

TEST_P(SaveDataFunctionsTest, SettingOnAMissingSlotFailsQuietlyAndWritesNothing)
{
    LogCapture log;
    const auto before = user.List("SaveData");
    const auto value = Evaluate(LR"(zeSaveSetDataVar(3, "k", 1))");
    EXPECT_EQ(value->type, kInvalid);
    EXPECT_TRUE(CVarParserMgr::GetInstance().GetVarParser()->GetErrors().empty());
    EXPECT_EQ(user.List("SaveData"), before);
    EXPECT_EQ(log.Count("could not save"), 0) << log.Text();
}

// A slot's document names the picture it was saved with; a picture of another save of the slot (a
// write cut between its two files), or one the document names and is not there, is left out with
// one warning. A slot saved before documents named their pictures takes the one there.
TEST_P(SaveDataFunctionsTest, TheImagePathIsGivenOnlyForThePictureItsDocumentNames)
{
    const std::string picture = "picture of save 3";
    const std::string named = fmt::format("<Info date=\"x\" picture=\"{}\" />\n",
                                          NHelper::ws2s(CGameStateMgr::PictureMark(picture)));
    struct Row {
        const char* what;
        int slot;
        std::optional<std::string> document;
        std::optional<std::string> png;
        const wchar_t* path;
        const char* warning;
    };
    const Row rows[] = {
        {"saved before pictures were named", 1, std::nullopt, std::nullopt, L"/SaveData/saveslot1.png", nullptr},
        {"saved without a picture", 2, std::nullopt, std::nullopt, L"", nullptr},
        {"its own picture", 3, named, picture, L"/SaveData/saveslot3.png", nullptr},
        {"the next save's picture", 3, named, "picture of save 4", L"", "is not of the save the slot holds"},
        {"an older picture beside a save without one", 4, "<Info date=\"x\" picture=\"none\" />\n",
         "picture of save 2", L"", "is not of the save the slot holds"},
        {"its picture gone", 5, named, std::nullopt, L"", "the picture of slot '/savedata/saveslot5' is missing"},
        {"an unnamed one gone", 1, std::nullopt, "", L"", nullptr},
    };
    ExpectCases({
        {L"zeSaveImagePath(1.9)", kString, L"/SaveData/saveslot1.png"},
        {L"zeSaveImagePath(-1)", kInvalid, L"invalid"},
    });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.document)
            WriteSlot(row.slot, row.document->c_str());
        const std::string png = fmt::format("SaveData/saveslot{}.png", row.slot);
        if (row.png && !row.png->empty())
            user.Write(png, *row.png);
        else if (row.png)
            user.Remove(png);
        LogCapture log;
        ExpectCases({{fmt::format(L"zeSaveImagePath({})", row.slot), kString, row.path}});
        EXPECT_EQ(log.Count("the slot is shown without it"), row.warning ? 1 : 0) << log.Text();
        if (row.warning) {
            EXPECT_EQ(log.Count(row.warning), 1) << log.Text();
        }
        // The slot is there all the same.
        ExpectCases({{fmt::format(L"zeSaveExists({})", row.slot), kTrue, L"true"}});
    }
}

INSTANTIATE_TEST_SUITE_P(DeveloperModeOrNot, SaveDataFunctionsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Plain" : "Scrambled";
                         });

}  // namespace
}  // namespace zav::Testing
