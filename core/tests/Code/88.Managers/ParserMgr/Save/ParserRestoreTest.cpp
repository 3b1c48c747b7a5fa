// Restoring the parser stack from a save slot: a full round trip, every saved value of a parser in
// each kind of wait, changed scripts, loaded temporaries (under a loaded lock too), and slots that
// once could not be loaded or came back wrong.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser_token.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Fnv1a.h"
#include "Support/CheckCapture.h"
#include "Support/ParserGame.h"
#include "SlotHelpers.h"

namespace zav {
namespace {

using Words = std::vector<std::wstring>;
using IdSet = std::set<int32_t>;

// What must come back of one parser.
struct ParserPicture {
    int32_t unique_id;
    int32_t source_script_id;
    int32_t readlineno;
    ParserState state;
    std::wstring custom_id;
    std::wstring created_at;
    // Sets give the waits a fixed order, so the order in which a parser holds its ids has no
    // influence on the comparison.
    IdSet branch_waits;
    IdSet temporary_waits;
    std::map<std::wstring, std::wstring> vars;
    // The defaulted comparison takes in new members by itself, but Picture has to fill them, or
    // both sides would agree on an empty value.
    bool operator==(const ParserPicture&) const = default;
};

// Pictures are listed in stack order, so two parsers that changed places count as a difference.
// They are copies and stay valid when a load replaces the parsers.
std::vector<ParserPicture> Picture(CParserMgr& mgr)
{
    std::vector<ParserPicture> pictures;
    for (const std::shared_ptr<Parser>& p : mgr.GetParsers()) {
        ParserPicture picture{p->unique_id, p->source_script_id, p->readlineno, p->getParserState(), p->getCustomId(),
                              p->created_at, {}, {}, {}};
        picture.branch_waits.insert(p->waiting_for_branch_script_ids.begin(), p->waiting_for_branch_script_ids.end());
        picture.temporary_waits.insert(p->waiting_for_temp_parse_ids.begin(), p->waiting_for_temp_parse_ids.end());
        for (const auto& [name, var] : p->_script_vars.getCurVal())
            picture.vars[name] = var.GetString();
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// Compares id, text and queue order. The source and the blocking flag are not part of the result;
// the tests see them through the waits and through what runs.
std::vector<std::pair<int32_t, std::wstring>> Temporaries(CParserMgr& mgr)
{
    std::vector<std::pair<int32_t, std::wstring>> queued;
    for (const ParseInfo_temporary& t : mgr.GetTemporaries())
        queued.emplace_back(t.unique_id, t.line);
    return queued;
}

// The id is left alone, since the push hands it out and returns it.
ParseInfo_temporary Temporary(const std::wstring& line, int32_t source, bool block)
{
    ParseInfo_temporary temporary;
    temporary.line = line;
    temporary.source_parser_unique_id = source;
    temporary.block_source_parser_until_finished = block;
    return temporary;
}

TEST(ParserRestoreTest, ATwoParserStackWithAQueuedTemporaryAndTheLockComesBackWhole)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "log a\nscript sub.txt\nlog c\n");
    game.WriteScript("sub.txt", "log s\nwait\nlog t\n");
    ASSERT_TRUE(game.Init());
    game.Frame();
    CParserMgr& before = game.Mgr();
    ASSERT_EQ(before.getParserCount(), 2);

    // The script runs alone as the base of its own screen space.
    CoreHelper::SysVars().screenSpaceStack.getCurValMod().push_back(
        std::make_shared<Screenspace>(NType::screenspace, L"sub_space", Screenspace::Properties{1, false}));
    before.UpdateBaseParserIndex();
    ASSERT_TRUE(before.unique_script_lock(1));
    // The first line blocks its source and the second does not, so the script must come back
    // waiting for temporary 0 alone.
    ASSERT_EQ(before.PushParseInfo_temporary(Temporary(L"log q1", 1, true), false), 0);
    ASSERT_EQ(before.PushParseInfo_temporary(Temporary(L"log q2", 1, false), false), 1);
    // The two parsers get differently named variables, so a value restored to the wrong one would
    // show.
    game.Main()._script_vars.getCurValMod().insert_or_assign(L"_m", VNVar(L"main value", VNVarRange::TEMP_LOCAL));
    before.GetParsers()[1]->_script_vars.getCurValMod().insert_or_assign(L"_s", VNVar(L"sub value",
                                                                                      VNVarRange::TEMP_LOCAL));

    const std::vector<ParserPicture> parsers = Picture(before);
    const auto temporaries = Temporaries(before);
    // These asserts make sure the waits and the position are there before saving; without them the
    // comparison could pass on two equally empty pictures.
    ASSERT_EQ(parsers[0].branch_waits, IdSet{1});
    ASSERT_EQ(parsers[1].temporary_waits, IdSet{0});
    ASSERT_EQ(parsers[1].readlineno, 2);

    pugi::xml_document slot;
    ASSERT_TRUE(Testing::WriteSlot(slot));
    Testing::CheckCapture checks;
    ASSERT_TRUE(Testing::LoadSlot(slot));
    CParserMgr& after = CParserMgr::GetInstance();
    EXPECT_EQ(checks.Checks(), 0) << checks.Text();
    EXPECT_EQ(Picture(after), parsers);
    EXPECT_EQ(Temporaries(after), temporaries);
    EXPECT_EQ(after.unique_script_locked(), 1);
    EXPECT_EQ(after.GetParsers()[0]->parserIdx, 0);
    EXPECT_EQ(after.GetParsers()[1]->parserIdx, 1);
    EXPECT_EQ(after.MainParser(), after.GetParsers()[0].get());
    // New ids must start above the loaded ones, 0 and 1 in both cases. A repeated id would let the
    // end of a new script or line release a wait that belongs to an old one.
    EXPECT_EQ(after.GetNextUniqueId(), 2);
    EXPECT_EQ(after.GetNextTemporaryId(), 2);

    // The loaded queue runs for its locked source.
    game.logged.clear();
    game.Frame();
    // Both lines run in a single frame while sub.txt still sits in its wait and main.txt waits for
    // it, so neither "t" nor "c" may appear.
    EXPECT_EQ(game.logged, (Words{L"q1", L"q2"}));
}

// Every value a "Parser" element of a save slot holds, by its attribute or child name, as text.
using Fields = std::map<std::string, std::string>;

std::string Bool(bool value) { return value ? "true" : "false"; }

// Sorting makes the text independent of the container's order: lamp and box give "box,lamp". The
// list is taken by value, so the caller's copy is not reordered.
std::string Joined(std::vector<std::string> items)
{
    std::sort(items.begin(), items.end());
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ",") + item;
    return text;
}

// Ids are sorted as text, which puts 10 before 2. That does no harm, because both sides of a
// comparison are built the same way.
template <typename Set>
std::string JoinedIds(const Set& ids)
{
    std::vector<std::string> items;
    for (const int32_t id : ids)
        items.push_back(std::to_string(id));
    return Joined(std::move(items));
}

// The keys must be spelled like the attributes and children the save writes, because the test
// below compares the two lists of names. A value newly added to the slot needs an entry here, or
// that comparison fails.
Fields SavedFields(Parser& p)
{
    const CoreMath::Vector3f origin = p.obj_create_origin.getCurVal();
    const UIBasicRes res = p.touchable_res.getCurVal();
    std::vector<std::string> objNames;
    for (const std::wstring& name : p._wait_obj_names.getCurVal())
        objNames.push_back(NHelper::ws2s(name));
    std::vector<std::string> vars;
    // Range and type are written next to the text, so the number 5 coming back as a string would
    // be noticed. A variable with no value gets "none", which also avoids reading through a null
    // pointer.
    for (const auto& [name, var] : p._script_vars.getCurVal())
        vars.push_back(NHelper::ws2s(name) + "=" + NHelper::ws2s(var.GetString()) + " (" +
                       NHelper::ws2s(GetVNVarRangeString(var.range)) + ", type " +
                       (var.value ? std::to_string(static_cast<int>(var.value->type)) : "none") + ")");
    // script_check is worked out here from the parser's own text, as a hash of its narrow form,
    // and not read from a stored field. The command index is optional, and "none" tells an unset
    // one from index 0.
    return {
        {"starting_point", NHelper::ws2s(p.starting_point)},
        {"allow_parse", Bool(p.allow_parse.getCurVal())},
        {"using_macros", Bool(p.using_macros.getCurVal())},
        {"auto_on_camera", Bool(p.auto_on_camera.getCurVal())},
        {"obj_create_origin", fmt::format("{} {} {}", origin.x(), origin.y(), origin.z())},
        {"last_line_tried_blank_autowait", std::to_string(p.last_line_tried_blank_autowait.getCurVal())},
        {"UIBasicRes", NHelper::ws2s(res.image_untouched + L"|" + res.image_touched + L"|" + res.image_clicked + L"|" +
                                     res.sound_touched + L"|" + res.sound_clicked + L"|" + res.image_highlighted +
                                     L"|" + res.image_disabled)},
        {"script_custom_id", NHelper::ws2s(p.getCustomId())},
        {"script_filepath", NHelper::ws2s(p.getCurScriptFilepath().GetFilepathFromTop())},
        {"script_check", CoreUtility::Fnv1a64Hex(NHelper::ws2s(p._content))},
        {"readlineno", std::to_string(p.readlineno)},
        {"_previous_command_result", std::to_string(static_cast<int>(p._previous_command_result.getCurVal()))},
        {"script_type", std::to_string(static_cast<int>(p._script_type))},
        {"parser_state", NHelper::ws2s(ParserStateToString(p.getParserState()))},
        {"parsing_scenario", Bool(p.parsing_scenario.getCurVal())},
        {"wait_btn_prefix", NHelper::ws2s(p.wait_btn_prefix.getCurVal())},
        {"_wait_obj_names", Joined(objNames)},
        {"_script_delay_ms_total", fmt::format("{}", p._script_delay_ms_total)},
        {"_script_delay_ms_passed", fmt::format("{}", p._script_delay_ms_passed)},
        {"source_script_id", std::to_string(p.source_script_id)},
        {"unique_id", std::to_string(p.unique_id)},
        {"created_at", NHelper::ws2s(p.created_at)},
        {"is_dialog_script", Bool(p.is_dialog_script)},
        {"waiting_for_branch_script_ids", JoinedIds(p.waiting_for_branch_script_ids)},
        {"waiting_for_temp_parse_ids", JoinedIds(p.waiting_for_temp_parse_ids)},
        {"continue_parsing_command_index",
         p.continue_parsing_command_index ? std::to_string(*p.continue_parsing_command_index) : "none"},
        {"Variables", Joined(vars)},
    };
}

TEST(ParserRestoreTest, AParserInEachKindOfWaitComesBackFieldByField)
{
    struct Case {
        const char* name;
        // Puts the main parser, which waits 300 ms inside line 2 after 100 ms, into the case's state.
        std::function<void(Parser&)> setUp;
        // Values the main parser must hold before the save: the case is what it says.
        Fields expected;
    };
    const Case cases[] = {
        {"a timed wait part-way",
         [](Parser&) {},
         {{"parser_state", "WAIT_TIME"}, {"_script_delay_ms_total", "300"}, {"_script_delay_ms_passed", "100"}}},
        {"an object wait with two names",
         [](Parser& p) {
             // The state goes straight into the field, because the main parser is already in
             // WAIT_TIME and setParserState refuses to go from there into another wait.
             p._ParserState = ParserState::WAIT_OBJECT_DESTRUCTION;
             p._wait_obj_names.setCurVal({L"box", L"lamp"});
         },
         {{"parser_state", "WAIT_OBJECT_DESTRUCTION"}, {"_wait_obj_names", "box,lamp"}}},
        {"a button wait with a prefix",
         [](Parser& p) {
             p._ParserState = ParserState::WAIT_BTNSEL;
             p.wait_btn_prefix.setCurVal(L"choice_");
         },
         {{"parser_state", "WAIT_BTNSEL"}, {"wait_btn_prefix", "choice_"}}},
        {"reading not allowed", [](Parser& p) { p.allow_parse.setCurVal(false); }, {{"allow_parse", "false"}}},
        {"macros off", [](Parser& p) { p.using_macros.setCurVal(false); }, {{"using_macros", "false"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::ParserGame game;
        game.WriteScript("main.txt", "log a\nlog b | wait 300 | log c\nlog d\n");
        game.WriteScript("sub.txt", "log s\nwait\n");
        ASSERT_TRUE(game.Init());
        game.Frame(16.0);
        // The first frame only gets the parser into the wait; the 100 ms of this one are what
        // counts as passed, giving 100 of 300.
        game.Frame(100.0);
        CParserMgr& before = game.Mgr();
        Parser& main = game.Main();

        // Every other saved value away from its default as well.
        main.starting_point = L"script main.txt start";
        main.auto_on_camera.setCurVal(true);
        main.obj_create_origin.setCurVal(CoreMath::Vector3f(1.5f, -2.0f, 0.25f));
        main.last_line_tried_blank_autowait.setCurVal(2);
        // Seven different names, so two resources swapped during saving or loading cannot go
        // unnoticed.
        main.touchable_res.setCurVal(
            UIBasicRes{L"up.png", L"over.png", L"down.png", L"over.ogg", L"click.ogg", L"lit.png", L"off.png"});
        main._custom_id.setCurVal(L"/scripts/main.txt start");
        main._previous_command_result.setCurVal(CommandResult::success_if_true);
        main.parsing_scenario.setCurVal(true);
        main.created_at = L"/scripts/boot.txt:7";
        main.is_dialog_script = true;
        main._script_vars.getCurValMod().insert_or_assign(L"_text", VNVar(L"a value", VNVarRange::TEMP_LOCAL));
        main._script_vars.getCurValMod().insert_or_assign(L"_number", VNVar(5.0f, VNVarRange::TEMP_LOCAL));
        // A branch script it waits for, and a queued line that holds it.
        const std::shared_ptr<Parser> sub =
            Parser::Create(L"Scripts/sub.txt", NFilepath(L"Scripts/sub.txt"), ScriptType::MAIN_STACK_SCRIPT);
        // The push comes before the links below because they use sub's unique_id, which the checks
        // further down expect to be 1.
        ASSERT_TRUE(sub && before.PushParser(sub));
        sub->setParserState(ParserState::PARSE_CONT);
        sub->source_script_id = main.unique_id;
        // The branch wait is entered by hand on both sides, since sub was pushed directly and not
        // started by a script command.
        main.waiting_for_branch_script_ids.insert(sub->unique_id);
        ParseInfo_temporary held;
        held.line = L"log held";
        held.source_parser_unique_id = main.unique_id;
        held.block_source_parser_until_finished = true;
        // Pushing a blocking line also adds its id to the source's waits; nothing here does that
        // by hand, and the check for "0" below relies on it.
        ASSERT_EQ(before.PushParseInfo_temporary(held, false), 0);
        // Runs after the common values are set, so a case's own changes are the last to be
        // written.
        c.setUp(main);

        // The values are turned into text before the load, which puts other parser objects in
        // place of these.
        std::vector<Fields> parsers;
        for (const std::shared_ptr<Parser>& p : before.GetParsers())
            parsers.push_back(SavedFields(*p));
        ASSERT_EQ(parsers.size(), 2u);
        // Indexing the map with a name it lacks would add an empty entry. A misspelled field in a
        // case therefore fails here and again in the comparison of names.
        for (const auto& [field, value] : c.expected)
            EXPECT_EQ(parsers[0][field], value) << field;
        EXPECT_EQ(parsers[0]["readlineno"], "1");
        EXPECT_EQ(parsers[0]["continue_parsing_command_index"], "2");
        EXPECT_EQ(parsers[0]["waiting_for_branch_script_ids"], "1");
        EXPECT_EQ(parsers[0]["waiting_for_temp_parse_ids"], "0");
        EXPECT_EQ(parsers[1]["source_script_id"], "0");

        pugi::xml_document slot;
        ASSERT_TRUE(Testing::WriteSlot(slot));
        // The comparison covers every value the slot holds of a parser, and nothing else.
        const pugi::xml_node saved = slot.child("CParserMgr").child("Parsers").child("Parser");
        std::vector<std::string> savedNames = Testing::AttributeNames(saved);
        for (const std::string& child : Testing::ChildNames(saved))
            savedNames.push_back(child);
        std::sort(savedNames.begin(), savedNames.end());
        std::vector<std::string> comparedNames;
        // The map hands out its keys in sorted order, so this list can be compared directly with
        // the sorted names from the slot.
        for (const auto& [field, value] : parsers[0])
            comparedNames.push_back(field);
        EXPECT_EQ(comparedNames, savedNames);

        Testing::CheckCapture checks;
        ASSERT_TRUE(Testing::LoadSlot(slot));
        EXPECT_EQ(checks.Checks(), 0) << checks.Text();
        const auto& restored = CParserMgr::GetInstance().GetParsers();
        // A fatal check, because the loop below indexes the restored parsers by the saved count.
        ASSERT_EQ(restored.size(), parsers.size());
        for (size_t i = 0; i < parsers.size(); ++i) {
            const Fields after = SavedFields(*restored[i]);
            for (const auto& [field, value] : parsers[i])
                EXPECT_EQ(after.at(field), value) << "parser " << i << ": " << field;
        }
    }
}

TEST(ParserRestoreTest, AChangedScriptResumesAtTheSavedLineOfItsNewText)
{
    struct Case {
        const char* name;
        const char* newText;
        int32_t readlineno;
        bool jumpError;
        Words readAfterWait;
    };
    // The saved position is 5, and the jump rule decides what becomes of it: a target may be at
    // most the line count plus one. Six new lines keep 5 and go on with the sixth. Four lines keep
    // it too, as 5 is then the end, and nothing is left to read. Two lines allow at most 3, so the
    // jump is refused, the position stays at 0 and the script is read from its start.
    const Case cases[] = {
        {"same length", "log A\nlog B\nlog C\nlog D\nwait 300\nlog F\n", 5, false, {L"F"}},
        {"ends at the saved line", "log A\nlog B\nlog C\nlog D\n", 5, false, {}},
        {"shorter than the saved line", "log A\nlog B\n", 0, true, {L"A", L"B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::ParserGame game;
        game.WriteScript("main.txt", "log 1\nlog 2\nlog 3\nlog 4\nwait 300\nlog 6\n");
        ASSERT_TRUE(game.Init());
        game.Frame();
        ASSERT_EQ(game.Main().readlineno, 5);
        pugi::xml_document slot;
        ASSERT_TRUE(Testing::WriteSlot(slot));

        // The new texts log capital letters where the old one logs digits, so a line read from the
        // old text would be told apart at once.
        game.WriteScript("main.txt", c.newText);
        // The old text must not be served from the stream cache.
        CStreamLoadMgr::GetInstance().ReleaseUnused(true);
        Testing::LogCapture log;
        ASSERT_TRUE(Testing::LoadSlot(slot));
        EXPECT_EQ(game.Main().readlineno, c.readlineno);
        EXPECT_EQ(log.Count("could not jump to line: '5'. is eof."), c.jumpError ? 1 : 0);

        // The saved wait goes on where it was.
        game.logged.clear();
        // The save was made as soon as the wait began, so one frame of 300 ms covers it in full
        // and reading goes on within that frame. The wait comes from the slot and not from the
        // script, which is why it also holds in the texts that no longer contain one.
        game.Frame(300.0);
        EXPECT_EQ(game.logged, c.readAfterWait);
    }
}

TEST(ParserRestoreTest, LoadedTemporariesWithoutACommandIndexArePrunedAndTheOthersGoOnFromTheirCommand)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "log one\nwait\n");
    ASSERT_TRUE(game.Init());
    // Entry 3 has no command index and must be dropped. Entry 5 has index 1, so it starts at its
    // second command and skips "log p".
    const std::string slot = Testing::Slot(
        // readlineno 0: before the first line.
        Testing::ParserElement(0, "main.txt", R"(readlineno="0" parser_state="1")"),
        R"(<info source="b" line="log x | log y" parse_type="1" source_parser_unique_id="0" unique_id="3"/>)"
        R"(<info source="b" line="log p | log q" parse_type="1" continue_parsing_command_index="1")"
        R"( source_parser_unique_id="0" unique_id="5"/>)");
    ASSERT_TRUE(Testing::LoadSlotText(slot));
    CParserMgr& mgr = CParserMgr::GetInstance();
    EXPECT_EQ(game.Main().readlineno, 0);
    // The next id follows the highest one loaded, 5, and not the number of entries. Entry 3 is
    // still to be pruned at this point.
    EXPECT_EQ(mgr.GetNextTemporaryId(), 6);

    game.Frame();
    // The script reads its first line and stops at its wait, then the queued line runs. Nothing of
    // "log x | log y" may be logged.
    EXPECT_EQ(game.logged, (Words{L"one", L"q"}));
    EXPECT_FALSE(mgr.Exists_ParseInfo_temporary(3));
    // A line that has run to its end is still in the queue after that frame and is gone after the
    // next one.
    EXPECT_TRUE(mgr.Exists_ParseInfo_temporary(5));
    game.Frame();
    EXPECT_FALSE(mgr.Exists_ParseInfo_temporary(5));
}

TEST(ParserRestoreTest, UnderARestoredLockALoadedLineRunsOnlyWhenItsSavedSourceIsTheHolder)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "log one\nwait\n");
    game.WriteScript("sub.txt", "log sub\nwait\n");
    ASSERT_TRUE(game.Init());
    // Neither script waits for the other: the second has -1 as its source. What holds it back
    // below is the lock alone.
    std::string slot = Testing::Slot(
        Testing::ParserElement(0, "main.txt", R"(parser_state="1")") +
            Testing::ParserElement(1, "sub.txt", R"(parser_state="1" source_script_id="-1")"),
        R"(<info source="b" line="log own" parse_type="1" continue_parsing_command_index="0")"
        R"( source_parser_unique_id="0" unique_id="0"/>)"
        R"(<info source="b" line="log other" parse_type="1" continue_parsing_command_index="0")"
        R"( source_parser_unique_id="1" unique_id="1"/>)");
    // The attribute is put right behind the element's name, so its text has to start with a blank.
    // The value 0 is the unique id of main.txt's parser.
    slot.insert(std::string("<CParserMgr").size(), R"( _unique_script_locked="0")");
    ASSERT_TRUE(Testing::LoadSlotText(slot));
    CParserMgr& mgr = CParserMgr::GetInstance();
    ASSERT_EQ(mgr.unique_script_locked(), 0);

    // The other script's line waits in the queue with its script.
    game.Frame();
    // The lock stops the second script itself as well as its queued line: "sub" is missing here
    // just like "other".
    EXPECT_EQ(game.logged, (Words{L"one", L"own"}));
    game.Frame();
    EXPECT_EQ(game.logged, (Words{L"one", L"own"}));
    EXPECT_FALSE(mgr.Exists_ParseInfo_temporary(0));
    EXPECT_TRUE(mgr.Exists_ParseInfo_temporary(1));

    ASSERT_TRUE(mgr.unique_script_unlock());
    game.Frame();
    // After the unlock the second script reads its own first line before its queued line runs, in
    // the same order as the first script did.
    EXPECT_EQ(game.logged, (Words{L"one", L"own", L"sub", L"other"}));
}

TEST(ParserRestoreTest, BrokenSlotsFailWithTheirCheck)
{
    struct Case {
        const char* name;
        std::string slot;
        const char* check;  // the failed check's expression text
        bool loads;
    };
    // The texts repeat the loader's check expressions literally, so rewording a check there means
    // changing it here. Four of these faults end the load. A missing obj_create_origin is reported
    // too, but the load goes on with a default position.
    const Case cases[] = {
        {"no Parsers", "<CParserMgr/>", "parsersNode", false},
        {"an element of another name", Testing::Slot("<Parse/>"), "tstring(parser_node.name()) == L\"Parser\"", false},
        {"a script that is gone", Testing::Slot(Testing::ParserElement(0, "gone.txt")), "obj", false},
        {"no UIBasicRes", Testing::Slot(Testing::ParserElement(0, "main.txt", {}, "<obj_create_origin/>")),
         "resources", false},
        {"no obj_create_origin", Testing::Slot(Testing::ParserElement(0, "main.txt", {}, "<UIBasicRes/>")),
         "!node.empty()", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::ParserGame game;
        game.WriteScript("main.txt", "wait\n");
        ASSERT_TRUE(game.Init());
        Testing::CheckCapture checks;
        EXPECT_EQ(Testing::LoadSlotText(c.slot), c.loads);
        // One broken part gives one failed check; further ones would mean that the loader went on
        // working with what it had already found missing.
        EXPECT_EQ(checks.Checks(), 1);
        EXPECT_TRUE(game.CheckReported(checks, c.check)) << checks.Text();
        if (c.loads) {
            EXPECT_EQ(game.Main().obj_create_origin.getCurVal(), CoreMath::Vector3f());
        }
    }
}

TEST(ParserRestoreTest, NumbersOutsideTheirRangeFailTheLoadWithOneError)
{
    struct Case {
        const char* attribute;
        std::string attributes;
        std::string children;
    };
    // Both children have to be there. Without UIBasicRes the load would fail for that reason
    // instead, and without obj_create_origin a check would be reported, while this test expects
    // none.
    const std::string waits = R"(<obj_create_origin/><UIBasicRes/>)";
    // The values sit at the edges where a careless conversion would go unnoticed. 2147483648 is
    // one more than an int32_t holds. Cut to 32 bits, 4294967296 would become 0 and 4294967297
    // would become 1, both of which look like ordinary ids. 2147483647 does fit, yet it is refused
    // as a line number, and so is -1.
    const Case cases[] = {
        {"readlineno", R"(readlineno="2147483647")", {}},
        {"readlineno", R"(readlineno="-1")", {}},
        {"source_script_id", R"(source_script_id="2147483648")", {}},
        {"unique_id", R"(unique_id="4294967296")", {}},
        {"waiting_for_branch_script_ids",
         {},
         waits + R"(<waiting_for_branch_script_ids><name val="4294967297"/></waiting_for_branch_script_ids>)"},
        {"waiting_for_temp_parse_ids",
         {},
         waits + R"(<waiting_for_temp_parse_ids><name val="-5"/></waiting_for_temp_parse_ids>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute + (" " + c.attributes));
        Testing::ParserGame game;
        game.WriteScript("main.txt", "wait\n");
        ASSERT_TRUE(game.Init());
        // The bad attribute comes before the defaults, so it is the one read.
        std::string parser = Testing::ParserElement(0, "main.txt", {}, c.children.empty() ? waits : c.children);
        // When a case has no attribute of its own, this adds just a blank, and the fault lies in
        // the children.
        parser.insert(std::string("<Parser ").size(), c.attributes + " ");
        Testing::CheckCapture log;
        EXPECT_FALSE(Testing::LoadSlotText(Testing::Slot(parser)));
        EXPECT_EQ(log.Count("cannot be restored"), 1) << log.Text();
        EXPECT_EQ(log.Count(std::string("'") + c.attribute + "'"), 1) << log.Text();
        // The number is refused before a parser is made, so there must be neither a created parser
        // nor an attempt to push a null one.
        EXPECT_EQ(log.Count("attempting to push null parser"), 0);
        EXPECT_EQ(log.Count("Parser created"), 0);
        EXPECT_EQ(log.Checks(), 0);
    }
}

TEST(ParserRestoreTest, StacksThePushCheckWouldRefuseAreRestored)
{
    struct Case {
        const char* name;
        std::string parsers;
        bool preventSub;
        int32_t count;
    };
    // The saved stack is taken as it was: neither a repeated custom id nor a script that has since
    // been prevented may cost a parser its place. Leaving one out would break the waits and source
    // ids of the others that name it.
    const Case cases[] = {
        {"one custom id twice",
         Testing::ParserElement(0, "main.txt") + Testing::ParserElement(1, "sub.txt") +
             Testing::ParserElement(2, "sub.txt"),
         false, 3},
        {"a script prevented since the save", Testing::ParserElement(0, "main.txt") + Testing::ParserElement(1, "sub.txt"),
         true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::ParserGame game;
        game.WriteScript("main.txt", "wait\n");
        game.WriteScript("sub.txt", "wait\n");
        ASSERT_TRUE(game.Init());
        if (c.preventSub)
            CoreHelper::SysVars().scripts_to_prevent_load.getCurValMod().insert(L"/scripts/sub.txt");
        ASSERT_TRUE(Testing::LoadSlotText(Testing::Slot(c.parsers)));
        CParserMgr& mgr = CParserMgr::GetInstance();
        ASSERT_EQ(mgr.getParserCount(), c.count);
        for (int32_t i = 0; i < c.count; ++i)
            EXPECT_EQ(mgr.GetParsers()[static_cast<size_t>(i)]->unique_id, i);
        // The ids 0 up to count minus one are in use again, so the next one handed out must be the
        // count itself.
        EXPECT_EQ(mgr.GetNextUniqueId(), c.count);
    }
}

TEST(ParserRestoreTest, WaitsForScriptsAndTemporariesTheSlotLacksAreDropped)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "script msgbox.txt\nlog after\nwait\n");
    game.WriteScript("msgbox.txt", "wait\n");
    ASSERT_TRUE(game.Init());
    // Set before the frame in which main.txt starts the script. The slot then lacks that script's
    // parser, although main is saved waiting for id 1.
    CoreHelper::SysVars().sysMsgboxScript.setCurVal(EvalZavPath(L"Scripts/", L"msgbox.txt"));
    game.Frame();
    // Makes sure the wait exists before the save, since an empty set after the load would
    // otherwise prove nothing.
    ASSERT_EQ(game.Main().waiting_for_branch_script_ids.count(1), 1u);
    // A temporary that left the queue without its wait being released.
    game.Main().waiting_for_temp_parse_ids.insert(7);

    pugi::xml_document slot;
    ASSERT_TRUE(Testing::WriteSlot(slot));
    ASSERT_TRUE(Testing::LoadSlot(slot));
    EXPECT_TRUE(game.Main().waiting_for_branch_script_ids.empty());
    EXPECT_TRUE(game.Main().waiting_for_temp_parse_ids.empty());
    game.logged.clear();
    game.Frame();
    // With both waits dropped the script goes on to its next line. A wait kept for an id that
    // nothing will ever finish would hold it for good.
    EXPECT_EQ(game.logged, Words{L"after"});
}

TEST(ParserRestoreTest, ACustomIdSetByAJumpComesBackVerbatim)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "wait\n");
    ASSERT_TRUE(game.Init());
    // The id has a dot and a capital letter. Passed through the rule for ids that are paths, it
    // would come back in lower case and no longer match, so the load has to store it as saved.
    game.Main()._custom_id.setCurVal(L"/scripts/ch1.txt Target");

    pugi::xml_document slot;
    ASSERT_TRUE(Testing::WriteSlot(slot));
    ASSERT_TRUE(Testing::LoadSlot(slot));
    EXPECT_EQ(game.Main().getCustomId(), L"/scripts/ch1.txt Target");
    // Comparing addresses shows that the lookup by this id leads to the restored main parser
    // itself and not to another object with the same id.
    EXPECT_EQ(CParserMgr::GetInstance().GetParserWithCustomId_Optional(L"/scripts/ch1.txt Target").get(),
              &game.Main());
}

}  // namespace
}  // namespace zav
