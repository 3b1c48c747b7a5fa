// Text table lines in the script host: Scripts/my_scenario.csv holds a "jap" and an "eng" column
// and two rows; the box in use is "msg", and "caption" is a text object.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/FontGame.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

constexpr const char* kTableScenario =
    "jap,eng\n"
    "ラムは尊い。,Lam is precious.\n"
    "ラムにパンをあげよう。,Let's give Lam some bread.\n";

class TextTableCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.emplace();
        host->WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        host->WriteFile("Data/Scripts/my_scenario.csv", kTableScenario);
        host->WriteFile("Data/Scripts/names.csv", "jap,eng\n{{my_name}}は,{{my_name}} is\n");
        ASSERT_TRUE(host->Start("SystemLog \"start\"\n"));
        // The headless host leaves fonts and tables to the commands; the engine game ends them.
        if (!CFontMgr::Exists())
            CFontMgr::Create();
        if (!CCSVMgr::Exists())
            CCSVMgr::Create();
        host->Step();
        msg = AddBox(L"msg", NType::textbox);
        caption = AddBox(L"caption", NType::text);
        host->Sys().curUseTextboxName.setCurVal(L"msg");
    }

    std::shared_ptr<NTextbox> AddBox(const std::wstring& name, NType type)
    {
        auto box = type == NType::text ? std::make_shared<NTextbox>(type, name, -1, -1)
                                       : std::make_shared<NTextbox>(type, name, 1200, 400);
        EXPECT_TRUE(box->GetState().loadFontFromFile(L"DejaVuSans.ttf")) << host->Log();
        box->GetState().getCurFaceInfo().setCharacterSize(20);
        EXPECT_TRUE(CObjMgr::GetInstance().AddToEntities(box));
        return box;
    }

    std::optional<Testing::ScriptHost> host;
    std::shared_ptr<NTextbox> msg;
    std::shared_ptr<NTextbox> caption;
};

TEST_F(TextTableCommandTest, TableLinesShowTheirRowsInTheSelectedColumn)
{
    EXPECT_EQ(host->Run(L"textTableColumn eng"), CommandResult::success);
    ASSERT_EQ(host->RunFetched(L"textTableLoad my_scenario.csv 0"), CommandResult::success) << host->Log();
    EXPECT_EQ(host->Run(L"textTableLine my_scenario.csv"), CommandResult::success) << host->Log();
    EXPECT_EQ(msg->GetState().getString(), L"Lam is precious.");
    EXPECT_EQ(host->Run(L"textTableLine my_scenario.csv"), CommandResult::success) << host->Log();
    EXPECT_EQ(msg->GetState().getString(), L"Let's give Lam some bread.");
    ASSERT_EQ(msg->GetState().formatSettings.table_text_infos.size(), 1u);
    EXPECT_EQ(msg->GetState().formatSettings.table_text_infos[0].filepath_from_zav_top, L"/scripts/my_scenario.csv");
    EXPECT_EQ(msg->GetState().formatSettings.table_text_infos[0].row_number, 1);

    // A plain continuation may not follow a table line; a table continuation may.
    host->ClearLog();
    EXPECT_EQ(host->Run(L"-\" more"), CommandResult::failure_error_handled);
    EXPECT_EQ(host->LogCount("cannot continue a regular scenario line from a textbox using a text table line"), 1);
    EXPECT_EQ(host->Run(L"textTableLineCont msg my_scenario.csv 0"), CommandResult::success) << host->Log();
    EXPECT_EQ(msg->GetState().getString(), L"Let's give Lam some bread.Lam is precious.");
    EXPECT_EQ(msg->GetState().formatSettings.table_text_infos.size(), 2u);

    // The row form in a text object.
    EXPECT_EQ(host->Run(L"textTableLine caption my_scenario.csv 1"), CommandResult::success) << host->Log();
    EXPECT_EQ(caption->GetState().getString(), L"Let's give Lam some bread.");

    // A new column shows every box's rows again in it; the same column again shows nothing again.
    EXPECT_EQ(host->Run(L"textTableColumn jap"), CommandResult::success) << host->Log();
    EXPECT_EQ(msg->GetState().getString(), L"ラムにパンをあげよう。ラムは尊い。");
    EXPECT_EQ(caption->GetState().getString(), L"ラムにパンをあげよう。");
    ASSERT_TRUE(caption->SetText(L"other", false, false));
    EXPECT_EQ(host->Run(L"textTableColumn jap"), CommandResult::success);
    EXPECT_EQ(caption->GetState().getString(), L"other");
    EXPECT_EQ(host->Run(L"textTableColumn \"\""), CommandResult::failure_error_handled);
}

TEST_F(TextTableCommandTest, TheRowFormLoadsATableNeverLoaded)
{
    EXPECT_EQ(host->Run(L"textTableColumn eng"), CommandResult::success);
    EXPECT_EQ(host->RunFetched(L"textTableLine caption my_scenario.csv 1"), CommandResult::success) << host->Log();
    EXPECT_EQ(caption->GetState().getString(), L"Let's give Lam some bread.");
}

TEST_F(TextTableCommandTest, ARefusedLineReadsItsRowAgainNextTime)
{
    EXPECT_EQ(host->Run(L"textTableColumn eng"), CommandResult::success);
    ASSERT_EQ(host->RunFetched(L"textTableLoad my_scenario.csv 0"), CommandResult::success) << host->Log();
    host->Sys().curUseTextboxName.setCurVal(L"");
    EXPECT_EQ(host->Run(L"textTableLine my_scenario.csv"), CommandResult::failure_error_handled);
    host->Sys().curUseTextboxName.setCurVal(L"msg");
    EXPECT_EQ(host->Run(L"textTableLine my_scenario.csv"), CommandResult::success) << host->Log();
    EXPECT_EQ(msg->GetState().getString(), L"Lam is precious.");
}

TEST_F(TextTableCommandTest, CellsEvaluateTheirExpressions)
{
    ASSERT_EQ(host->Run(L"var my_name = \"Lam\""), CommandResult::success) << host->Log();
    EXPECT_EQ(host->Run(L"textTableColumn jap"), CommandResult::success);
    EXPECT_EQ(host->RunFetched(L"textTableLine names.csv 0"), CommandResult::success) << host->Log();
    EXPECT_EQ(msg->GetState().getString(), L"Lamは");
}

TEST_F(TextTableCommandTest, Refusals)
{
    struct Case {
        const wchar_t* line;
        CommandResult result;
        const char* logged;
    };
    const Case cases[] = {
        {L"textTableLoad my_scenario.csv x", CommandResult::error_invalid_input, "invalid tokens"},
        {L"textTableLine msg", CommandResult::error_invalid_input, "invalid tokens"},
        {L"textTableLine missing.csv", CommandResult::failure_error_handled, nullptr},
        {L"textTableColumn french", CommandResult::success, nullptr},
        {L"textTableLoad my_scenario.csv 0", CommandResult::failure_error_handled,
         "[loadcsv] csv column doesn't exist: 'french' (filename: '/scripts/my_scenario.csv')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.line));
        host->ClearLog();
        EXPECT_EQ(host->RunFetched(c.line), c.result) << host->Log();
        if (c.logged) {
            EXPECT_EQ(host->LogCount(c.logged), 1) << host->Log();
        }
    }
    EXPECT_EQ(msg->GetState().getString(), L"");
}

}  // namespace
}  // namespace zav
