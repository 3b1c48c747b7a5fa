// Parsers reading their scripts frame by frame in a headless game: waits, yields, the line limit,
// a termination request, sub-scripts whose last line waits, reading to a destination line, and
// opening script files.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/80.Obj/Text/Textbox/sTextbox.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/ReadBound.h"
#include "Support/LogCapture.h"
#include "Support/ParserGame.h"
#include "Support/PeakMemory.h"
#include "Support/TerminationRequests.h"

namespace zav {
namespace {

using Logged = std::vector<std::wstring>;

// Every test gets a game of its own. The main script has to be written before Init(), which opens
// it; commands can be added or swapped afterwards.
class ParserReadTest : public ::testing::Test {
protected:
    Testing::ParserGame game;

    // The parser last on the stack. The reference is good only while the stack holds that parser,
    // and a finished sub-script leaves the stack, so tests that look at a parser after its end
    // keep a shared pointer instead.
    Parser& Top() { return *game.Mgr().GetParsers().back(); }
};

TEST_F(ParserReadTest, ScriptWithoutWaitsReadsToItsEndInOneFrame)
{
    game.WriteScript("main.txt", "log a\nlog b\nlog c\n");
    ASSERT_TRUE(game.Init());
    Testing::LogCapture log;
    game.Frame(16.0);

    Parser& main = game.Main();
    EXPECT_EQ(game.logged, (Logged{L"a", L"b", L"c"}));
    // readlineno counts the lines already read, so 3 means the whole script. The PARSE_FIN state
    // alone does not prove the end, as a text line can set it too; IsFinished() does.
    EXPECT_EQ(main.readlineno, 3);
    EXPECT_EQ(main.getParserState(), ParserState::PARSE_FIN);
    EXPECT_TRUE(main._eof_flag);
    EXPECT_TRUE(main.IsFinished());
    EXPECT_EQ(log.Count("[Parser::ReadScriptBreak] end of file"), 1);
}

TEST_F(ParserReadTest, ParallelScriptReadsOneWorkingLinePerFrame)
{
    game.WriteScript("main.txt", "parallel_script par.txt\n");
    game.WriteScript("par.txt", "log p1\n\n// only a comment\nlog p2\n");
    ASSERT_TRUE(game.Init());

    game.Frame();
    ASSERT_EQ(game.Mgr().getParserCount(), 2);
    // The shared pointer keeps the parser readable after its last line, when the stack may have
    // let go of it. The script was started and read its first line within the same frame.
    const std::shared_ptr<Parser> par = game.Mgr().GetParsers().back();
    EXPECT_EQ(game.logged, Logged{L"p1"});
    EXPECT_EQ(par->getParserState(), ParserState::PARALLEL_SCRIPT_YIELD);

    // The blank and comment lines go with the next working line.
    game.Frame();
    EXPECT_EQ(game.logged, (Logged{L"p1", L"p2"}));
    EXPECT_EQ(par->readlineno, 4);
    EXPECT_TRUE(par->IsFinished());
}

TEST_F(ParserReadTest, MainScriptYieldsWhenFrameWorkIsDue)
{
    game.WriteScript("main.txt", "// comment\n\nlog a\nlog b\n");
    ASSERT_TRUE(game.Init());
    game.Time().frameWorkDue = true;

    game.Frame();
    EXPECT_EQ(game.logged, Logged{L"a"});
    EXPECT_EQ(game.Main().getParserState(), ParserState::WAIT_CORE_UPDATE);
    EXPECT_EQ(game.Main().readlineno, 3);

    game.Frame();
    EXPECT_EQ(game.logged, (Logged{L"a", L"b"}));
}

TEST_F(ParserReadTest, HeadlessHostNeverYields)
{
    game.WriteScript("main.txt", "log a\nlog b\n");
    ASSERT_TRUE(game.Init());
    // The flag below is set as in the test before. The app_type is what differs, and with it both
    // lines run in one frame.
    CoreHelper::CoreVars().app_type = 3;
    game.Time().frameWorkDue = true;

    game.Frame();
    EXPECT_EQ(game.logged, (Logged{L"a", L"b"}));
    EXPECT_TRUE(game.Main().IsFinished());
}

// An editor host brings the main script to a line: reading passes over every wait and stops with
// the destination as the current line, so the next read begins after it.
TEST(ParserDestinationReadTest, ReadingToADestinationLineReadsThroughWaitsUpToItAndNoFurther)
{
    struct Case {
        const char* name;
        std::vector<int32_t> destinations;  // one read after another
        bool forbidden;
        Logged logged;
        int32_t readlineno;
    };
    // The second line waits 300 ms and the fourth for a click.
    const Case cases[] = {
        {"to 3, across a timed wait", {3}, false, {L"1", L"3"}, 3},
        {"to 0: nothing", {0}, false, {}, 0},
        {"to 1: the first line and not the second", {1}, false, {L"1"}, 1},
        {"to 2: the wait line is the last read", {2}, false, {L"1"}, 2},
        {"to 3 and to 3 again: the second reads nothing", {3, 3}, false, {L"1", L"3"}, 3},
        {"to 3, then to 5: line 3 is not read twice", {3, 5}, false, {L"1", L"3", L"5"}, 5},
        {"past the end: to the last line", {9}, false, {L"1", L"3", L"5"}, 5},
        {"a parser that may not read", {3}, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A game per case, because the reading position and the logged lines would otherwise carry
        // over to the next row.
        Testing::ParserGame local;
        local.WriteScript("main.txt", "log 1\nwait 300\nlog 3\nwait\nlog 5\n");
        ASSERT_TRUE(local.Init());
        // Gameplay mode is off, so that the read passes over the waits and does not stop at them.
        CoreHelper::CoreVars().gameplaymode = false;
        Parser& main = local.Main();
        if (c.forbidden)
            main._ParserState = ParserState::FORBID_READ;
        for (const int32_t destination : c.destinations)
            EXPECT_EQ(main.ReadScript(destination), !c.forbidden) << "to " << destination;
        EXPECT_EQ(local.logged, c.logged);
        EXPECT_EQ(main.readlineno, c.readlineno);
        if (c.forbidden) {
            EXPECT_EQ(main.getParserState(), ParserState::FORBID_READ);
        }
    }
}

TEST_F(ParserReadTest, ScriptThatNeverWaitsStopsAtTheLineLimit)
{
    std::string text;
    // 6000 lines are 1000 more than the limit, so the script must be cut off before its own end.
    for (int i = 0; i < 6000; ++i)
        text += "log " + std::to_string(i) + "\n";
    game.WriteScript("main.txt", text);
    ASSERT_TRUE(game.Init());
    Testing::LogCapture log;

    game.Frame();
    // A state of its own keeps this stop apart from a normal end. Exactly 5000 lines were run, and
    // the position stands at the last one run.
    EXPECT_EQ(game.Main().getParserState(), ParserState::PARSE_FIN_MAYBE_INFINITE_LOOP);
    EXPECT_EQ(game.logged.size(), 5000u);
    EXPECT_EQ(game.Main().readlineno, 5000);
    EXPECT_EQ(log.Count("potential infinite loop: read more than limited line count: 5000"), 1);
}

// The system's request to end is honoured before the next line; the line that was running ends as
// it would. Without the request the script reads on from there.
TEST_F(ParserReadTest, ATerminationRequestStopsTheScriptBeforeItsNextLine)
{
    game.WriteScript("main.txt", "log a\nrequest_end\nlog b\nlog c\n");
    ASSERT_TRUE(game.Init());
    {
        // The request lasts as long as this object. It ends with the block, which is why the frame
        // after the block reads on.
        Testing::TerminationRequests requests;
        game.AddCommand(L"request_end", [&](const ParseInfo&) {
            requests.Request();
            return CommandResult::success;
        });
        game.Frame();
        // A second frame shows that the script stays stopped while the request is open, and does
        // not just skip one turn.
        game.Frame();
        EXPECT_EQ(game.logged, Logged{L"a"});
        EXPECT_EQ(game.Main().getParserState(), ParserState::ENGINE_STATE_YIELD);
    }
    game.Frame();
    EXPECT_EQ(game.logged, (Logged{L"a", L"b", L"c"}));
}

// Lines that run nothing cannot loop, so any number of them passes; command lines among them count.
TEST_F(ParserReadTest, BlankAndCommentLinesDoNotCountTowardsTheLineLimit)
{
    // Blank lines, line comments and lines inside a block comment come in groups of 6000, so any
    // one group would pass the limit of 5000 if its lines counted. Only the two log lines do.
    std::string text = "log first\n";
    for (int i = 0; i < 6000; ++i)
        text += "\n";
    for (int i = 0; i < 6000; ++i)
        text += "// comment " + std::to_string(i) + "\n";
    text += "/*\n";
    for (int i = 0; i < 6000; ++i)
        text += "log hidden " + std::to_string(i) + "\n";
    // The last command stands after the end of the block comment. That it runs shows the block was
    // closed and the reader got through all the lines before.
    text += "*/\nlog last\n";
    game.WriteScript("main.txt", text);
    ASSERT_TRUE(game.Init());
    Testing::LogCapture log;

    game.Frame();
    EXPECT_EQ(game.logged, (Logged{L"first", L"last"}));
    EXPECT_EQ(game.Main().getParserState(), ParserState::PARSE_FIN);
    EXPECT_EQ(log.Count("potential infinite loop"), 0);
}

TEST_F(ParserReadTest, CommandLinesAmongBlankLinesStillCountTowardsTheLineLimit)
{
    std::string text;
    // Each turn adds one command and one blank line. If blank lines counted, the limit of 5000
    // would be reached after 2500 commands; the test expects 5000. A comment after a command does
    // not exempt its line.
    for (int i = 0; i < 6000; ++i)
        text += "log " + std::to_string(i) + " // counted\n\n";
    game.WriteScript("main.txt", text);
    ASSERT_TRUE(game.Init());

    game.Frame();
    EXPECT_EQ(game.logged.size(), 5000u);
    EXPECT_EQ(game.Main().getParserState(), ParserState::PARSE_FIN_MAYBE_INFINITE_LOOP);
}

TEST_F(ParserReadTest, OutsideGameplayACommandThatAlwaysRunsAgainEndsAtTheLineLimit)
{
    game.WriteScript("main.txt", "spin\nlog never\n");
    ASSERT_TRUE(game.Init());
    int runs = 0;
    // The command asks to be run again each time. Outside gameplay mode the read does not wait for
    // a frame but runs it again at once, so the line limit is what ends the loop.
    game.AddCommand(L"spin", [&](const ParseInfo&) {
        ++runs;
        return CommandResult::rerun_next_frame;
    });
    CoreHelper::CoreVars().gameplaymode = false;
    Testing::LogCapture log;

    game.Main().ReadScript(2);

    EXPECT_EQ(game.Main().getParserState(), ParserState::PARSE_FIN_MAYBE_INFINITE_LOOP);
    // The number of runs is held to 5000 with one either way, so the test does not depend on
    // whether a run is counted before or after the limit is asked for.
    EXPECT_GE(runs, 4999);
    EXPECT_LE(runs, 5001);
    EXPECT_TRUE(game.logged.empty());
    EXPECT_EQ(log.Count("potential infinite loop: read more than limited line count: 5000"), 1);
}

// The last line of a sub-script starts a wait: the sub-script stays until the wait is over and its
// caller goes on only after it.
TEST_F(ParserReadTest, SubScriptEndingWithATimedWaitHoldsItsCaller)
{
    game.WriteScript("main.txt", "script sub.txt\nlog after\n");
    game.WriteScript("sub.txt", "log in sub\nwait 300\n");
    ASSERT_TRUE(game.Init());

    game.Frame(16.0);
    // The first frame starts the sub-script and reads both its lines, while log after in the
    // caller stays unread.
    ASSERT_EQ(game.logged, Logged{L"in sub"});
    ASSERT_EQ(game.Mgr().getParserCount(), 2);
    EXPECT_EQ(Top().getParserState(), ParserState::WAIT_TIME);
    // All lines of the sub-script have been read, yet it must not count as finished while its wait
    // is open. Otherwise it would be removed and the caller would go on too early.
    EXPECT_FALSE(Top().IsFinished());

    // Two frames bring 200 of the 300 ms, so the caller is still held.
    game.Frame(100.0);
    game.Frame(100.0);
    EXPECT_EQ(game.logged, Logged{L"in sub"});
    EXPECT_EQ(game.Mgr().getParserCount(), 2);

    // Up to three more frames are allowed, which leaves open in which one the wait ends. The loop
    // stops as soon as the caller has logged its line.
    for (int frame = 0; frame < 3 && game.logged.size() < 2; ++frame)
        game.Frame(100.0);
    EXPECT_EQ(game.logged, (Logged{L"in sub", L"after"}));
    EXPECT_EQ(game.Mgr().getParserCount(), 1);
}

TEST_F(ParserReadTest, SubScriptEndingWithATextLineHoldsItsCallerUntilContinued)
{
    // This handler takes the place of the one that shows text: it only puts the parser that ran
    // the line into PARSE_FIN, as a stop for the reader. The parser is found by the source id in
    // the record, so the sub-script is the one stopped and not its caller.
    game.SwapHandler(CCommandMgr::GetInstance().Commands().line, [](const ParseInfo& info) {
        CParserMgr::GetInstance().GetParserWithUniqueIdOrCur(info.source_parser_unique_id)->setParserState(
            ParserState::PARSE_FIN);
        return CommandResult::success;
    });
    game.WriteScript("main.txt", "script sub.txt\nlog after\n");
    game.WriteScript("sub.txt", "log in sub\n\"Hello.\"\n");
    ASSERT_TRUE(game.Init());

    // Several frames pass to show that time alone does not end this stop.
    game.Frames(5);
    ASSERT_EQ(game.Mgr().getParserCount(), 2);
    const std::shared_ptr<Parser> sub = game.Mgr().GetParsers().back();
    // PARSE_FIN without IsFinished() means that the script waits for the reader. Code that took
    // the state alone for the end would drop the sub-script here.
    EXPECT_EQ(sub->getParserState(), ParserState::PARSE_FIN);
    EXPECT_FALSE(sub->IsFinished());
    EXPECT_EQ(game.logged, Logged{L"in sub"});

    // The reader clicks on.
    sub->setParserState(ParserState::PARSE_CONT);
    game.Frames(2);
    EXPECT_EQ(game.logged, (Logged{L"in sub", L"after"}));
    EXPECT_EQ(game.Mgr().getParserCount(), 1);
}

TEST_F(ParserReadTest, ScriptFilesThatCannotRun)
{
    // The bad byte is at offset 10: "log a" with its line break takes 6 bytes and "log " 4 more.
    // \xC3 opens a two-byte character, but \x28 is a plain '(' and cannot continue it.
    game.WriteScript("bad.txt", std::string("log a\nlog \xC3\x28 b\n"));
    game.WriteScript("empty.txt", "");
    Testing::LogCapture log;

    EXPECT_EQ(Parser::Create(L"nope", NFilepath(L"Scripts/nope.txt"), ScriptType::MAIN_STACK_SCRIPT), nullptr);
    EXPECT_EQ(log.Count("script: /scripts/nope.txt does not exist"), 1);

    EXPECT_EQ(Parser::Create(L"empty", NFilepath(L"Scripts/empty.txt"), ScriptType::MAIN_STACK_SCRIPT), nullptr);
    EXPECT_EQ(log.Count("script: /scripts/empty.txt is empty"), 1);
    // An empty file must not be reported as a missing one as well.
    EXPECT_EQ(log.Count("empty.txt does not exist"), 0);

    EXPECT_EQ(Parser::Create(L"bad", NFilepath(L"Scripts/bad.txt"), ScriptType::MAIN_STACK_SCRIPT), nullptr);
    EXPECT_EQ(log.Count("/scripts/bad.txt is not valid UTF-8 text (byte offset: 10)"), 1);
    EXPECT_EQ(log.Count("invalid_string"), 0);

    // Judged by its size before a byte is read (sparse files).
    for (const auto& [size, said] : {std::pair{std::uint64_t{40} << 30, "42949672960"},
                                     std::pair{ReadBound::kScriptBytes + 1, "33554433"}}) {
        // The file starts with a proper script line, so nothing but its size can be the reason for
        // the refusal.
        game.game.WriteSparse("Data/Scripts/huge.txt", "log a\n", size);
        const std::int64_t peakBefore = Testing::PeakResidentKb();
        EXPECT_EQ(Parser::Create(L"huge", NFilepath(L"Scripts/huge.txt"), ScriptType::MAIN_STACK_SCRIPT), nullptr);
        // Peak memory can only rise, so the difference shows the most this call can have added.
        // The values are in KB, which makes the bound 64 MiB.
        EXPECT_LT(Testing::PeakResidentKb() - peakBefore, 64 * 1024) << "the file was read";
        // The log collects over both rounds. Each message carries its own size, so each is still
        // found exactly once.
        EXPECT_EQ(log.Count(std::string("script: /scripts/huge.txt refused: it holds ") + said +
                            " bytes, past the 32 MiB a script may be"),
                  1)
            << log.Text();
    }
}

TEST_F(ParserReadTest, ScriptFileOpensWithItsPathAndSource)
{
    game.WriteScript("Ch1.txt", "log a\n");
    auto parser = Parser::Create(L"Scripts/Ch1.txt", NFilepath(L"Scripts/Ch1.txt"), ScriptType::MAIN_STACK_SCRIPT);
    ASSERT_NE(parser, nullptr);
    // The path and the custom id are brought to one form, lower case with a leading slash,
    // whatever way the file was named.
    EXPECT_EQ(parser->getCurScriptFilepath(), NFilepath(L"/scripts/ch1.txt"));
    EXPECT_EQ(parser->getCustomId(), L"/scripts/ch1.txt");
    // The line break that ends the file does not add an empty line.
    EXPECT_EQ(parser->GetLines(), std::vector<std::wstring>{L"log a"});
    EXPECT_TRUE(parser->stream_source.empty());
    // Opening a file does not start the reading: the new parser rests in PARSE_FIN.
    EXPECT_EQ(parser->getParserState(), ParserState::PARSE_FIN);
}

TEST_F(ParserReadTest, StopsAndTextWaitsMarkTheShownTextAsWaitedOn)
{
    CObjMgr::Create();
    struct Case {
        bool gameplay;
        ParserState requested;
        bool marked;
    };
    // Stops and waits that concern the reader mark the text, with gameplay mode on or off. A
    // resource fetch, a core update, a parallel script's yield and a read ban leave it unmarked.
    const Case cases[] = {
        {true, ParserState::PARSE_FIN, true},
        {false, ParserState::PARSE_FIN, true},
        {true, ParserState::WAIT_BTNSEL, true},
        {true, ParserState::WAIT_TEXTDISPLAYFIN, true},
        {false, ParserState::WAIT_TEXTINPUT, true},
        {true, ParserState::WAIT_TIME, true},
        {true, ParserState::WAIT_THREADED_RESOURCE_FETCH, false},
        {true, ParserState::WAIT_CORE_UPDATE, false},
        {true, ParserState::PARALLEL_SCRIPT_YIELD, false},
        {true, ParserState::FORBID_READ, false},
    };
    int made = 0;
    for (const Case& c : cases) {
        CoreHelper::CoreVars().gameplaymode = c.gameplay;
        // The counter gives each box a name of its own, tb0, tb1 and so on, so a box from an
        // earlier case cannot clash with it.
        auto box = std::make_shared<StateObj<sTextbox>>(NType::textbox, L"tb" + std::to_wstring(made++));
        ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(box));
        // The flag starts out false, so a true value afterwards must come from setParserState().
        box->GetState(NStateGetMethod::PUSH).formatSettings.wait_called_for_text = false;
        Parser parser(L"id");
        // The start state is written directly, which makes the requested state the only call to
        // setParserState() in the case.
        parser._ParserState = ParserState::PARSE_CONT;
        EXPECT_TRUE(parser.setParserState(c.requested));
        EXPECT_EQ(box->GetState().formatSettings.wait_called_for_text, c.marked)
            << ParserStateToString(c.requested) << " gameplay " << c.gameplay;
        box->Destroy();
    }
    // The table leaves gameplay mode as its last row set it, so it is set back here, and the
    // object manager created above is taken down.
    CoreHelper::CoreVars().gameplaymode = true;
    CObjMgr::Destroy();
}

// The smallest state that carries an animation. The component has to be added in the constructor,
// because the test fetches it right after creating the object.
class sAnimated : public NState_Abstract {
public:
    sAnimated() { AddComponent<CSpriteAnimationCtrl>(); }
};

TEST_F(ParserReadTest, ObjectWaitsEndWhenTheirObjectsAreDone)
{
    CObjMgr::Create();
    struct Case {
        ParserState wait;
        bool withObject;
        int frames;
        int32_t repsDest;
        int32_t repsDone;
        bool released;
    };
    // An animation holds the script while repetitions are missing: 1 of 2 holds, 2 of 2 releases.
    // It also releases with no frames at all, even at 0 of 2, with a target of -1, and when no
    // such object exists. The destruction wait is simpler: it holds as long as the object is
    // there.
    const Case cases[] = {
        {ParserState::WAIT_ANIMATION_FINISH, true, 2, 2, 1, false},
        {ParserState::WAIT_ANIMATION_FINISH, true, 2, 2, 2, true},
        {ParserState::WAIT_ANIMATION_FINISH, true, 0, 2, 0, true},
        {ParserState::WAIT_ANIMATION_FINISH, true, 2, -1, 0, true},
        {ParserState::WAIT_ANIMATION_FINISH, false, 0, 0, 0, true},
        {ParserState::WAIT_OBJECT_DESTRUCTION, true, 0, 0, 0, false},
        {ParserState::WAIT_OBJECT_DESTRUCTION, false, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        std::shared_ptr<StateObj<sAnimated>> obj;
        if (c.withObject) {
            obj = std::make_shared<StateObj<sAnimated>>(NType::cg, L"anim");
            ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(obj));
            SpriteAnimationData& data =
                obj->GetState(NStateGetMethod::PUSH).GetComponent<CSpriteAnimationCtrl>().GetData();
            // Only the number of frames matters here, so the entries are left at their defaults.
            data.anim_vec.resize(static_cast<size_t>(c.frames));
            data.anim_reps_dest = c.repsDest;
            data.anim_reps_done = c.repsDone;
        }
        auto parser = Parser::CreateWithContent(L"id", L"log a\n", ScriptType::MAIN_STACK_SCRIPT);
        parser->_ParserState = c.wait;
        // No object named "other" is made, so a missing name must not hold up the wait; "anim"
        // decides the outcome. On release the whole list is emptied, not just the names that are
        // done.
        parser->_wait_obj_names.setCurVal({L"other", L"anim"});
        // Reading is not what this is about.
        parser->allow_parse.setCurVal(false);

        EXPECT_TRUE(parser->Continue(16.0));
        SCOPED_TRACE(testing::Message() << ParserStateToString(c.wait) << " object " << c.withObject << " frames "
                                        << c.frames << " reps " << c.repsDone << "/" << c.repsDest);
        EXPECT_EQ(parser->getParserState(), c.released ? ParserState::PARSE_CONT : c.wait);
        EXPECT_EQ(parser->_wait_obj_names.getCurVal().empty(), c.released);
        if (obj)
            obj->Destroy();
        // Each case uses the name "anim" again, and some expect it to be gone. The destroyed
        // object is therefore cleared out before the next case looks for it.
        CObjMgr::GetInstance().RemoveDead();
    }
    CObjMgr::Destroy();
}

// While the engine is not in its normal state a reading script yields, but a wait its line just set
// is kept.
TEST_F(ParserReadTest, EngineStateYieldKeepsAWaitJustSet)
{
    // Only a script that would read on is turned into a yield. If a timed wait or a stop were
    // overwritten too, it would be lost once the engine is back to normal.
    const std::pair<ParserState, ParserState> cases[] = {
        {ParserState::PARSE_CONT, ParserState::ENGINE_STATE_YIELD},
        {ParserState::WAIT_TIME, ParserState::WAIT_TIME},
        {ParserState::PARSE_FIN, ParserState::PARSE_FIN},
    };
    for (const auto& [before, after] : cases) {
        auto parser = Parser::CreateWithContent(L"id", L"log a\n", ScriptType::MAIN_STACK_SCRIPT);
        parser->_ParserState = before;
        CoreHelper::CoreVars().engineState = EngineState::saving;
        // Reading breaks off in all three cases, whether or not the state changes.
        EXPECT_TRUE(parser->ReadScriptBreak());
        EXPECT_EQ(parser->getParserState(), after) << ParserStateToString(before);
    }
    // Back in the normal state the next turn goes on reading.
    auto parser = Parser::CreateWithContent(L"id", L"log a\n", ScriptType::MAIN_STACK_SCRIPT);
    // The parser is put into the yield by hand, and the engine is set back to normal before its
    // turn. Continue() then has to leave the yield and read in the same call: the single line is
    // read, so the position is 1 and the state PARSE_FIN.
    parser->_ParserState = ParserState::ENGINE_STATE_YIELD;
    CoreHelper::CoreVars().engineState = EngineState::normal;
    parser->Continue(16.0);
    EXPECT_EQ(parser->getParserState(), ParserState::PARSE_FIN);
    EXPECT_EQ(parser->readlineno, 1);
}

}  // namespace
}  // namespace zav
