// Writing the parser stack into a save slot: the element layout and values, the lock, the left-out
// lines and scripts, and a variable that cannot be saved.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Fnv1a.h"
#include "Support/CheckCapture.h"
#include "Support/ParserGame.h"
#include "SlotHelpers.h"

namespace zav {
namespace {

using Names = std::vector<std::string>;

// A single frame logs "a" and stops in the wait, so the save catches a parser in mid-script with
// one line still unread. The name lists are compared as ordered vectors, so an element or
// attribute that is added, renamed or moved fails here.
TEST(ParserSaveTest, AWaitingMainScriptIsWrittenInTheSlotLayout)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "log a\nwait 300\nlog b");
    ASSERT_TRUE(game.Init());
    game.Frame();
    // "log a" and "wait 300" have both been read and "log b" has not, so the count stands at 2,
    // the same number expected in the slot below.
    ASSERT_EQ(game.Main().readlineno, 2);

    pugi::xml_document slot;
    ASSERT_TRUE(Testing::WriteSlot(slot));
    EXPECT_EQ(Testing::ChildNames(slot), (Names{"Info", "CParserMgr"}));
    const pugi::xml_node mgrNode = slot.child("CParserMgr");
    EXPECT_EQ(Testing::ChildNames(mgrNode), (Names{"Parsers", "_parse_info_temporaries"}));
    // The lock is written as an attribute of this node only while a script holds it, and none does
    // here.
    EXPECT_TRUE(Testing::AttributeNames(mgrNode).empty());
    EXPECT_EQ(Testing::ChildNames(mgrNode.child("Parsers")), Names{"Parser"});

    const pugi::xml_node parser = mgrNode.child("Parsers").child("Parser");
    EXPECT_EQ(Testing::AttributeNames(parser),
              (Names{"starting_point", "allow_parse", "using_macros", "auto_on_camera",
                     "last_line_tried_blank_autowait", "script_custom_id", "script_filepath", "readlineno",
                     "script_check", "_previous_command_result", "script_type", "parser_state", "parsing_scenario",
                     "wait_btn_prefix", "_script_delay_ms_total", "_script_delay_ms_passed", "source_script_id",
                     "unique_id", "created_at", "is_dialog_script"}));
    EXPECT_EQ(Testing::ChildNames(parser),
              (Names{"obj_create_origin", "UIBasicRes", "_wait_obj_names", "waiting_for_branch_script_ids",
                     "waiting_for_temp_parse_ids", "Variables"}));

    // Only values that this script and setup settle are listed. For instance, the delay total of
    // 300 comes from "wait 300", with 0 passed after one frame. The check, the creation time and
    // three others are tested by name only.
    const struct {
        const char* attribute;
        const char* value;
    } values[] = {
        {"allow_parse", "true"},
        {"auto_on_camera", "false"},
        {"last_line_tried_blank_autowait", "-2"},
        {"script_custom_id", "/scripts/main.txt"},
        {"script_filepath", "/scripts/main.txt"},
        {"readlineno", "2"},
        {"_previous_command_result", "0"},
        {"script_type", "1"},
        {"parser_state", "10"},
        {"parsing_scenario", "false"},
        {"_script_delay_ms_total", "300"},
        {"_script_delay_ms_passed", "0"},
        {"source_script_id", "-1"},
        {"unique_id", "0"},
        {"is_dialog_script", "false"},
    };
    // pugixml gives an empty string for a missing attribute, so a lost one shows up as a mismatch.
    // The streamed name tells which row failed.
    for (const auto& v : values)
        EXPECT_STREQ(parser.attribute(v.attribute).value(), v.value) << v.attribute;
    EXPECT_EQ(Testing::AttributeNames(parser.child("UIBasicRes")).size(), 7u);

    // Writing changes nothing of the live parser.
    EXPECT_EQ(game.Main().readlineno, 2);
    EXPECT_EQ(game.Main().getParserState(), ParserState::WAIT_TIME);
}

// The check is kept between saves, so it must follow every change of the parser's text.
TEST(ParserSaveTest, TheScriptCheckFollowsTheTextThroughEveryChange)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "wait 300\nlog a");
    game.WriteScript("other.txt", "log other\nbookmark here\nwait 300");
    ASSERT_TRUE(game.Init());
    game.Frame();
    Parser& main = game.Main();
    // Reads the check out of a complete save, so the written value is tested and not some inner
    // state. EXPECT is used because gtest's ASSERT macros cannot stand in a lambda that returns a
    // value.
    const auto savedCheck = [] {
        pugi::xml_document slot;
        EXPECT_TRUE(Testing::WriteSlot(slot));
        return std::string(slot.child("CParserMgr").child("Parsers").child("Parser").attribute("script_check").value());
    };
    const auto checkOf = [](const std::wstring& text) { return CoreUtility::Fnv1a64Hex(NHelper::ws2s(text)); };

    EXPECT_EQ(savedCheck(), checkOf(L"wait 300\nlog a"));
    // The second save has the same text, so a kept check must give the same result as a freshly
    // computed one.
    EXPECT_EQ(savedCheck(), checkOf(L"wait 300\nlog a"));
    // The path stays the same and only the last letter differs, so a check tied to the path
    // instead of the text would fail here.
    main.reset_with_content(NFilepath(L"Scripts/main.txt"), L"wait 300\nlog b");
    EXPECT_EQ(savedCheck(), checkOf(L"wait 300\nlog b"));
    // A jump refused for a missing bookmark keeps the text and its check.
    EXPECT_FALSE(main.warp_to_script(NFilepath(L"Scripts/other.txt"), L"nowhere"));
    EXPECT_EQ(savedCheck(), checkOf(L"wait 300\nlog b"));
    ASSERT_TRUE(main.warp_to_script(NFilepath(L"Scripts/other.txt"), L"here"));
    EXPECT_EQ(savedCheck(), checkOf(L"log other\nbookmark here\nwait 300"));
}

TEST(ParserSaveTest, AnExternalScriptWaitIsSavedAsReadingOnAndTheLoadedScriptReads)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "log a\nwait\nlog b\n");
    ASSERT_TRUE(game.Init());
    game.Frame();
    // Stands for a Lua script started by line 2.
    game.Main()._ParserState = ParserState::WAIT_EXTERNAL_SCRIPT_FINISH;

    pugi::xml_document slot;
    ASSERT_TRUE(Testing::WriteSlot(slot));
    EXPECT_STREQ(slot.child("CParserMgr").child("Parsers").child("Parser").attribute("parser_state").value(), "1");

    // This destroys the manager and creates a new one, so no Parser or manager reference taken
    // earlier may be used past this point.
    ASSERT_TRUE(Testing::LoadSlot(slot));
    // Drops the "a" logged before the save, leaving only what the loaded parser logs.
    game.logged.clear();
    game.Frame();
    EXPECT_EQ(game.logged, std::vector<std::wstring>{L"b"});
}

TEST(ParserSaveTest, TheLockIsWrittenOnlyWhileHeld)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "wait\n");
    ASSERT_TRUE(game.Init());
    game.Frame();
    CParserMgr& mgr = game.Mgr();

    // An absent attribute reads as an empty string, so "" stands for no lock held.
    const auto lockAttribute = [] {
        pugi::xml_document slot;
        EXPECT_TRUE(Testing::WriteSlot(slot));
        return std::string(slot.child("CParserMgr").attribute("_unique_script_locked").value());
    };
    EXPECT_EQ(lockAttribute(), "");
    // 0 is a real parser id, that of the main script, so the slot must tell "locked by 0" from
    // "not locked" by the presence of the attribute.
    ASSERT_TRUE(mgr.unique_script_lock(0));
    EXPECT_EQ(lockAttribute(), "0");
    ASSERT_TRUE(mgr.unique_script_unlock());
    EXPECT_EQ(lockAttribute(), "");
}

TEST(ParserSaveTest, ASaveLineRunAsATemporaryIsMissingFromItsOwnSlot)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "wait\n");
    // Both locals are captured by reference and filled when the handler runs inside a later frame,
    // so they must outlive the swapped handler's calls.
    pugi::xml_document slot;
    bool saved = false;
    game.SwapHandler(CCommandMgr::GetInstance().Commands().save, [&](const ParseInfo&) {
        saved = Testing::WriteSlot(slot);
        return CommandResult::success;
    });
    ASSERT_TRUE(game.Init());
    game.Frame();

    // Pushed between frames: queued, and walked together in the next frame.
    ParseInfo_temporary save;
    save.line = L"save 1";
    save.source_parser_unique_id = 0;
    ParseInfo_temporary after = save;
    after.line = L"log after";
    after.source = L"button";
    // The push returns the line's unique id: 0 for the save line, 1 for the one after it.
    ASSERT_EQ(game.Mgr().PushParseInfo_temporary(save, false), 0);
    ASSERT_EQ(game.Mgr().PushParseInfo_temporary(after, false), 1);
    game.Frame();

    ASSERT_TRUE(saved);
    const pugi::xml_node infos = slot.child("CParserMgr").child("_parse_info_temporaries");
    // The save runs while its own line is being walked. That line, id 0, is left out, or a load
    // would save again; "log after", id 1, is still pending and must be kept.
    EXPECT_EQ(Testing::ChildNames(infos), Names{"info"});
    const pugi::xml_node info = infos.child("info");
    EXPECT_EQ(Testing::AttributeNames(info),
              (Names{"source", "line", "parse_type", "is_skippable_line", "suspend_parsers_until_started",
                     "continue_parsing_command_index", "source_parser_unique_id", "unique_id",
                     "block_source_parser_until_finished"}));
    EXPECT_STREQ(info.attribute("line").value(), "log after");
    EXPECT_STREQ(info.attribute("source").value(), "button");
    EXPECT_STREQ(info.attribute("unique_id").value(), "1");
}

TEST(ParserSaveTest, TheMessageBoxScriptIsLeftOut)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "script msgbox.txt\nlog after\nwait\n");
    game.WriteScript("msgbox.txt", "wait\n");
    ASSERT_TRUE(game.Init());
    CoreHelper::SysVars().sysMsgboxScript.setCurVal(EvalZavPath(L"Scripts/", L"msgbox.txt"));
    game.Frame();
    // Proves that the message box script is really on the stack, so the single element below means
    // it was left out and not that it never started.
    ASSERT_EQ(game.Mgr().getParserCount(), 2);

    pugi::xml_document slot;
    ASSERT_TRUE(Testing::WriteSlot(slot));
    const pugi::xml_node parsers = slot.child("CParserMgr").child("Parsers");
    EXPECT_EQ(Testing::ChildNames(parsers), Names{"Parser"});
    EXPECT_STREQ(parsers.child("Parser").attribute("script_custom_id").value(), "/scripts/main.txt");
}

TEST(ParserSaveTest, AVariableOfAnotherRangeFailsTheSaveButEveryParserIsWritten)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "wait\n");
    ASSERT_TRUE(game.Init());
    // A second parser sits behind the failing one, to show that the save goes on after the
    // failure.
    auto sub = Parser::CreateWithContent(L"sub", L"wait\n", ScriptType::MAIN_STACK_SCRIPT);
    ASSERT_TRUE(game.Mgr().PushParser(sub));
    game.Main()._script_vars.getCurValMod().insert_or_assign(L"_g", VNVar(L"x", VNVarRange::TEMP_GLOBAL));

    // Must exist before the save so that it catches the check raised there.
    Testing::CheckCapture checks;
    pugi::xml_document slot;
    EXPECT_FALSE(Testing::WriteSlot(slot));
    EXPECT_EQ(checks.Checks(), 1);
    EXPECT_TRUE(game.CheckReported(checks, "varPair.second.range == VNVarRange::TEMP_LOCAL"));
    const pugi::xml_node parsers = slot.child("CParserMgr").child("Parsers");
    EXPECT_EQ(Testing::ChildNames(parsers), (Names{"Parser", "Parser"}));
    // child() returns the first match, here the main script, whose refused variable must leave
    // nothing behind.
    EXPECT_TRUE(parsers.child("Parser").child("Variables").children().empty());

    // A variable of the script's own range saves.
    game.Main()._script_vars.getCurValMod().clear();
    game.Main()._script_vars.getCurValMod().insert_or_assign(L"_l", VNVar(L"x", VNVarRange::TEMP_LOCAL));
    // WriteSlot resets the document first, so the node handles taken from the failed save are no
    // longer valid and the path is looked up again.
    EXPECT_TRUE(Testing::WriteSlot(slot));
    EXPECT_STREQ(slot.child("CParserMgr").child("Parsers").child("Parser").child("Variables").child("vnvar")
                     .attribute("name").value(),
                 "_l");
}

}  // namespace
}  // namespace zav
