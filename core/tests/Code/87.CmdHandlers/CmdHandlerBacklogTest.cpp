// The backlog commands as script lines in the player's host: binding its box, its buttons, the
// settings its recording and buttons read, scrolling it shut, and their refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/80.Obj/UI/Button/NButton.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ObjMgr/LocationLock.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Support/CheckCapture.h"
#include "Support/PointerHost.h"

namespace zav {
namespace {

using Testing::PointerHost;

// Only with this app type does the host have a backlog; the last test leaves it out and finds
// none.
PointerHost::Options Player()
{
    PointerHost::Options options;
    options.appType = 1;
    return options;
}

void WriteBacklogGame(PointerHost& host)
{
    host.WriteImage("up.png", 64, 32, {255, 0, 0, 255});
    host.WriteImage("over.png", 64, 32, {0, 255, 0, 255});
    host.WriteImage("down.png", 64, 32, {0, 0, 255, 255});
    host.WriteFont();
}

// Gives null both when no object has the name and when the object isn't a text box.
std::shared_ptr<NTextbox> Box(const std::wstring& name)
{
    return std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(name));
}

// Builds the name that the backlog gives its buttons: type 1, row 0 is "~vn_backlog_btn_type_1_0".
// Type 1 is the voice button and type 2 the jump button. Null means that no such button is in the
// scene.
std::shared_ptr<NButton> Button(int type, int row)
{
    return std::dynamic_pointer_cast<NButton>(
        CObjHelper::getObjWithName(L"~vn_backlog_btn_type_" + std::to_wstring(type) + L"_" + std::to_wstring(row)));
}

// Only for tests with a backlog, since the pointer is dereferenced unchecked. It is looked up on
// each call, so after a test puts in a loaded backlog this returns the new one.
NBacklog& Backlog() { return *CoreHelper::Entities().pBacklog; }

// The player's host with the game's images and font and the boxes of the script made.
bool StartWithBoxes(PointerHost& host, const std::string& script)
{
    // The files must be there before the script starts, as its textbox lines name the font.
    WriteBacklogGame(host);
    if (!host.StartSized(script + "SystemLog \"boxes ready\"\n", {1280, 720}))
        return false;
    // The log line comes last in the script, so once it appears all the boxes before it have been
    // made. The newline in the search text keeps other mentions of the words, such as the quoted
    // script line, from counting.
    return host.StepUntil([&host] { return host.LogCount("boxes ready\n") == 1; });
}

// Adds the lines L0, L1 and so on; voiced holds zero-based indexes into them.
void PushLines(int count, const std::vector<int>& voiced = {})
{
    // A backslash and an n as two characters, the same form in which the backlogNewPagePrefix
    // command stores it.
    CoreHelper::SysVars().backlog_new_page_prefix.setCurVal(L"\\n");
    for (int i = 0; i < count; ++i) {
        // The voice has to be set before its line is pushed, because the push attaches the waiting
        // voice to the new line.
        if (std::find(voiced.begin(), voiced.end(), i) != voiced.end())
            Backlog().SetVoiceToInsert({L"v.ogg", L"", L""});
        EXPECT_TRUE(Backlog().pushNewLine(L"L" + std::to_wstring(i), true));
    }
}

TEST(CmdHandlerBacklog, ConfigBindsATextBoxAndTakesItFromTheTextLines)
{
    PointerHost host(Player());
    ASSERT_TRUE(StartWithBoxes(host, "textbox msg 40 520 81 1200 180 DejaVuSans.ttf 32\nuseTextbox msg\n"
                                     "textbox indent 40 40 81 400 200 DejaVuSans.ttf 28\n"
                                     "textbox log 80 40 95 1120 420 DejaVuSans.ttf 28\n"));
    SysVars& sys = host.Sys();

    // Binding turns the text box into another kind of object, type 39, and hides it until the
    // backlog is shown.
    EXPECT_EQ(host.Run(L"backlogConfig log"), CommandResult::success);
    const std::shared_ptr<NTextbox> log = Box(L"log");
    EXPECT_EQ(log->getNType(), NType::sysBacklogTextbox);
    EXPECT_EQ(static_cast<int>(log->getNType()), 39);
    EXPECT_FALSE(log->GetState().drawEnabled);
    EXPECT_EQ(Backlog().GetTargetTextbox(), log);
    // At this font size a row is 42 high, so a box height of 420 holds 10 rows.
    EXPECT_EQ(Backlog().GetRowsInView(), 10);
    EXPECT_EQ(sys.curBacklogUseTextboxName.getCurVal(), L"log");
    EXPECT_EQ(sys.curUseTextboxName.getCurVal(), L"msg");

    // The box in use for text lines stops being used for them; a bound box is accepted again.
    sys.curUseTextboxName.setCurVal(L"log");
    EXPECT_EQ(host.Run(L"backlogConfig \"log\""), CommandResult::success);
    EXPECT_EQ(sys.curUseTextboxName.getCurVal(), L"");

    struct Case {
        const wchar_t* line;
        CommandResult result;
        const char* logged;
    };
    // A box put together in code, without the font settings that the textbox command takes.
    auto bare = std::make_shared<NTextbox>(NType::textbox, L"bare", 100, 100);
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(bare));
    // One character in this set is enough for auto indent to count as used, which a backlog box
    // must not have.
    Box(L"indent")->GetState().formatSettings.auto_indent_chars.insert(L'\u300c');
    // Refusals for a box with auto indent, a name that doesn't exist and the bare box. After each
    // the earlier binding must be untouched, both the box and its stored name.
    const Case cases[] = {
        {L"backlogConfig indent", CommandResult::failure_error_handled,
         "(error) cannot apply auto indent on backlog textbox"},
        {L"backlogConfig nothing", CommandResult::failure_no_error, nullptr},
        {L"backlogConfig bare", CommandResult::failure_no_error, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
        host.ClearLog();
        EXPECT_EQ(host.Run(c.line), c.result);
        if (c.logged) {
            EXPECT_EQ(host.LogCount(c.logged), 1) << host.Log();
        }
        EXPECT_EQ(Backlog().GetTargetTextbox(), log);
        EXPECT_EQ(sys.curBacklogUseTextboxName.getCurVal(), L"log");
    }
    // The refused box has kept its type, so it still works as a plain text box.
    EXPECT_EQ(Box(L"indent")->getNType(), NType::textbox);

    // The bound box ending empties the backlog and forgets its name.
    PushLines(2);
    log->Destroy();
    // The backlog's state is checked after one step, which gives it an update in which to see that
    // its box is gone.
    host.Step();
    EXPECT_FALSE(Backlog().GetTargetTextbox());
    EXPECT_TRUE(Backlog().GetLines().empty());
    EXPECT_EQ(sys.curBacklogUseTextboxName.getCurVal(), L"");
}

TEST(CmdHandlerBacklog, ButtonsAreMadeForEveryRowAndStandBesideTheirEntries)
{
    PointerHost host(Player());
    ASSERT_TRUE(StartWithBoxes(host, "textbox log 80 40 95 600 210 DejaVuSans.ttf 28\n"));

    host.ClearLog();
    // Without a bound box there is no row count and no place for the buttons, so the command is
    // refused and makes none.
    EXPECT_EQ(host.RunFetched(L"backlogVoiceRes up.png over.png down.png"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("(error) backlog textbox not defined. likely forgot backlogConfig"), 1) << host.Log();
    EXPECT_FALSE(Button(1, 0));

    ASSERT_EQ(host.Run(L"backlogConfig log"), CommandResult::success);
    // 210 / 42 = 5 rows, which means five buttons, numbered 0 to 4.
    ASSERT_EQ(Backlog().GetRowsInView(), 5);
    EXPECT_EQ(host.RunFetched(L"backlogVoiceRes up.png over.png down.png"), CommandResult::success);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const std::shared_ptr<NButton> button = Button(1, k);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->GetBacklogId(), k);
        EXPECT_EQ(button->triggerType, BtnTriggerType::backlog_voice);
        // One above the box's own 95, so that the buttons are drawn over it.
        EXPECT_FLOAT_EQ(button->GetState().GetComponent<CTransform>().GetR(), 96.0f);
    }
    EXPECT_FALSE(Button(1, 5));
    EXPECT_EQ(Backlog().GetVoiceRes().image_untouched, L"up.png");

    // Voices on lines 8 and 9 of twelve: on the last page the first two buttons stand beside rows 1
    // and 2, one line apart, at the box's left edge; the others have no entry.
    PushLines(12, {8, 9});
    ASSERT_EQ(host.Run(L"fadein backlog"), CommandResult::success);
    host.Step();
    const CoreMath::Vector2f first = Button(1, 0)->GetState().GetComponent<CTransform>().getZavPositionTLXY();
    const CoreMath::Vector2f second = Button(1, 1)->GetState().GetComponent<CTransform>().getZavPositionTLXY();
    EXPECT_FLOAT_EQ(second.y() - first.y(), 42.0f);
    EXPECT_FLOAT_EQ(first.x(), second.x());
    // A row of -1 marks a button that has no voice to stand beside.
    for (int k = 2; k < 5; ++k)
        EXPECT_EQ(Backlog().GetVoicesInView(k).row, -1) << k;

    // A row's name held by a sprite: refused there, the earlier rows keep their buttons.
    ASSERT_EQ(host.RunFetched(L"bg ~vn_backlog_btn_type_2_2 up.png"), CommandResult::success) << host.Log();
    EXPECT_EQ(host.RunFetched(L"backlogJumpRes up.png over.png down.png"), CommandResult::failure_error_handled);
    EXPECT_TRUE(Button(2, 0) && Button(2, 1));
    // The work stops at the refused row, so row 3 gets no button even though its name is free.
    EXPECT_FALSE(Button(2, 3));
    CObjHelper::getObjWithName(L"~vn_backlog_btn_type_2_2")->Destroy();
    host.Step();

    // Made during an object pass: the scene takes them once the event queue runs.
    {
        // Holding this lock puts the scene in the state of an object pass, during which new
        // objects can't be added directly.
        std::optional<LocationLock::Handle> lock = LocationLock::Create(L"test pass");
        ASSERT_TRUE(lock);
        // Reports success although the buttons are not in the scene yet; they wait in the event
        // queue until it is run after the lock has gone.
        EXPECT_TRUE(Backlog().create_buttons(BtnTriggerType::backlog_jump, Backlog().GetJumpRes()));
    }
    EXPECT_FALSE(Button(2, 3));
    CoreMgr::GetInstance().RunEventFunctions(true);
    EXPECT_TRUE(Button(2, 3));
    EXPECT_TRUE(Button(2, 4));

    // A loaded backlog binds its box by name in its first update, during the object pass, and its
    // buttons are made again once that pass is over.
    const std::shared_ptr<NButton> before = Button(1, 0);
    pugi::xml_document doc;
    pugi::xml_node obj = doc.append_child("obj");
    ASSERT_TRUE(Backlog().SaveObjToData(obj));
    const std::shared_ptr<NBacklog> loaded = NBacklog::CreateFromData(obj);
    ASSERT_TRUE(loaded);
    // Puts the loaded backlog in place of the running one. It knows its box only by name at this
    // point, and a single step has to do both the binding and the making of the buttons.
    CoreHelper::Entities().pBacklog = loaded;
    host.Step();
    EXPECT_EQ(loaded->GetTargetTextbox(), Box(L"log"));
    ASSERT_TRUE(Button(1, 0));
    EXPECT_NE(Button(1, 0), before);
    EXPECT_TRUE(Button(1, 4));
    EXPECT_TRUE(Button(2, 4));
}

TEST(CmdHandlerBacklog, SettingsCommandsWriteWhatTheBacklogReads)
{
    PointerHost host(Player());
    ASSERT_TRUE(StartWithBoxes(host, "textbox log 80 40 95 1120 420 DejaVuSans.ttf 28\nbacklogConfig log\n"
                                     "var name = \"Alice\"\n"));
    SysVars& sys = host.Sys();
    // The condition is tested right after its line has run. For a refused line it describes the
    // value that must have stayed.
    struct Case {
        const wchar_t* line;
        CommandResult result;
        std::function<bool()> holds;
    };
    // The rows run in order on the same host and build on each other. Offsets are cut towards
    // zero, 12.9 to 12 and 4.5 to 4. "True" with a capital is not a valid switch. Text for
    // backlogAddLineCont must be quoted; the first one starts a line in the empty backlog, and the
    // second is joined to it without anything in between, so its own leading space gives "more
    // Alice".
    const Case cases[] = {
        {L"backlogVoiceOffset 12.9 -3", CommandResult::success,
         [&sys] { return sys.backlog_button_offset_voice.getCurVal() == CoreMath::Vector2<int>{12, -3}; }},
        {L"backlogVoiceOffset x 3", CommandResult::error_invalid_input,
         [&sys] { return sys.backlog_button_offset_voice.getCurVal() == CoreMath::Vector2<int>{12, -3}; }},
        {L"backlogJumpOffset -7 4.5", CommandResult::success,
         [&sys] { return sys.backlog_button_offset_jump.getCurVal() == CoreMath::Vector2<int>{-7, 4}; }},
        {L"backlogJumpActive True", CommandResult::error_invalid_input,
         [&sys] { return sys.backlog_jump_active.getCurVal(); }},
        {L"backlogJumpActive false", CommandResult::success, [&sys] { return !sys.backlog_jump_active.getCurVal(); }},
        {L"backlogVoiceOverwrite false", CommandResult::success,
         [&sys] { return !sys.backlog_overwrite_playing_voices.getCurVal(); }},
        {L"backlogCurSpeaker \"{{name}}: \"", CommandResult::success,
         [&sys, &host] {
             // The variable is replaced before the speaker is stored, and the finished text goes
             // to the clipboard too.
             return sys.backlog_current_speaker.getCurVal() == L"Alice: " && !host.Shell().clipboard.empty() &&
                    host.Shell().clipboard.back() == "Alice: ";
         }},
        {L"backlogNewPagePrefix \\n", CommandResult::success,
         [&sys] { return sys.backlog_new_page_prefix.getCurVal() == L"\\n"; }},
        {L"backlogAddLines maybe", CommandResult::error_invalid_input, [] { return Backlog().GetAddLines(); }},
        {L"backlogAddLines false", CommandResult::success, [] { return !Backlog().GetAddLines(); }},
        {L"backlogAddLines true", CommandResult::success, [] { return Backlog().GetAddLines(); }},
        {L"backlogAddLineCont more", CommandResult::error_invalid_input, [] { return Backlog().GetLines().empty(); }},
        {L"backlogAddLineCont \"more\"", CommandResult::success,
         [] { return Backlog().GetLines() == std::vector<std::wstring>{L"more"}; }},
        {L"backlogAddLineCont \" {{name}}\"", CommandResult::success,
         [] { return Backlog().GetLines() == std::vector<std::wstring>{L"more Alice"}; }},
        {L"backlogReset", CommandResult::success, [] { return Backlog().GetLines().empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
        EXPECT_EQ(host.Run(c.line), c.result);
        EXPECT_TRUE(c.holds());
    }

    // In the editor the history commands refuse and keep the lines.
    PushLines(2);
    // Clearing this flag stands for the editor. The two lines pushed before must survive all three
    // refused commands.
    host.Core().gameplaymode = false;
    for (const wchar_t* line : {L"backlogReset", L"backlogAddLines false", L"backlogAddLineCont \"x\""})
        EXPECT_EQ(host.Run(line), CommandResult::failure_play_mode_only) << testing::PrintToString(std::wstring(line));
    EXPECT_EQ(Backlog().GetLines().size(), 2u);
    // Back to play mode, since the checks that follow need it.
    host.Core().gameplaymode = true;

    // While shown nothing is recorded by hand.
    ASSERT_EQ(host.Run(L"fadein backlog"), CommandResult::success);
    EXPECT_EQ(host.Run(L"backlogAddLineCont \"x\""), CommandResult::failure_error_handled);
    // Scrolling by 0 while the backlog is shown is valid and moves nothing.
    EXPECT_EQ(host.Run(L"backlog_scroll 0"), CommandResult::success);
    EXPECT_EQ(host.Run(L"backlog_scroll x"), CommandResult::error_invalid_input);
}

TEST(CmdHandlerBacklog, ScrollingPastTheLastLineClosesItAndLetsAnIdleScriptGoOn)
{
    PointerHost host(Player());
    ASSERT_TRUE(StartWithBoxes(host, "textbox log 80 40 95 600 210 DejaVuSans.ttf 28\nbacklogConfig log\n"));
    PushLines(12);
    const std::shared_ptr<NTextbox> log = Box(L"log");

    // Hidden, a scroll is refused and does not open it.
    EXPECT_EQ(host.Run(L"backlog_scroll -5"), CommandResult::failure_no_error);
    EXPECT_FALSE(host.Sys().backlog_showing.getCurVal());

    // The state the script is in while the backlog is open, and the state expected once scrolling
    // has closed it.
    struct Case {
        ParserState waiting;
        ParserState after;
    };
    // A script waiting for the reader, a choice or an input keeps waiting.
    const Case cases[] = {
        {ParserState::WAIT_TIME, ParserState::PARSE_CONT},
        {ParserState::PARSE_FIN, ParserState::PARSE_FIN},
        {ParserState::WAIT_BTNSEL, ParserState::WAIT_BTNSEL},
        {ParserState::WAIT_MSGBOXSEL, ParserState::WAIT_MSGBOXSEL},
        {ParserState::WAIT_TEXTINPUT, ParserState::WAIT_TEXTINPUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.waiting));
        ASSERT_EQ(host.Run(L"fadein backlog"), CommandResult::success);
        ASSERT_TRUE(host.Sys().backlog_showing.getCurVal());
        // Showing the backlog puts it at the last of the twelve lines, index 11, so scrolling on
        // by a single line already goes past the end and closes it.
        EXPECT_EQ(Backlog().GetScrollLine(), 11);
        // Goes through PARSE_CONT first, so that every case enters its waiting state from the same
        // one and not from what the case before left behind. The ASSERT below makes sure that the
        // state was taken.
        host.Top()->setParserState(ParserState::PARSE_CONT);
        host.Top()->setParserState(c.waiting);
        ASSERT_EQ(host.Top()->getParserState(), c.waiting);
        EXPECT_EQ(host.Run(L"backlog_scroll 1"), CommandResult::success);
        EXPECT_FALSE(host.Sys().backlog_showing.getCurVal());
        EXPECT_FALSE(log->GetState().drawEnabled);
        EXPECT_EQ(host.Top()->getParserState(), c.after);
    }
    // The last case leaves the parser waiting for text input, so it is set going again before the
    // host is taken down.
    host.Top()->setParserState(ParserState::PARSE_CONT);
}

TEST(CmdHandlerBacklog, WithoutABacklogTheCommandsRefuseInsteadOfFailing)
{
    // Default options, not those of Player, so the host comes up without a backlog.
    PointerHost host;
    WriteBacklogGame(host);
    ASSERT_TRUE(host.StartSized("SystemLog \"start\"\n"));
    ASSERT_FALSE(CoreHelper::Entities().pBacklog);
    // A scroll while hidden ends in failure_no_error, as the test above shows. With the flag on,
    // backlog_scroll has to deal with the missing backlog like the other commands.
    host.Sys().backlog_showing.setCurVal(true);
    host.ClearLog();
    for (const wchar_t* line : {L"backlogVoiceRes up.png over.png down.png", L"backlogJumpRes up.png over.png down.png",
                                L"backlogConfig log", L"backlog_scroll 1", L"backlogReset", L"backlogAddLines true",
                                L"backlogAddLineCont \"x\""}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(line)));
        // A new capture for each line, so the count of exactly one check belongs to that command
        // alone.
        Testing::CheckCapture capture;
        EXPECT_EQ(host.RunFetched(line), CommandResult::failure_error_handled);
        EXPECT_EQ(capture.Checks(), 1);
    }
    // Takes back the flag that was set by hand, so the host doesn't shut down with a backlog
    // marked as showing that doesn't exist.
    host.Sys().backlog_showing.setCurVal(false);
}

}  // namespace
}  // namespace zav
