// The backlog on a box of DejaVu Sans in the player's host: recording display lines with the
// speaker and prefix, voices and jump points per line, the view and its scroll fraction, and the
// save form of its button resources.
#include "Code/80.Obj/Text/Backlog/NBacklog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Support/CheckCapture.h"
#include "Support/FontGame.h"
#include "Support/ScriptHost.h"
#include "TextboxFontHost.h"

namespace zav {
namespace {

// Each test starts its own script host on a game of one font and one script line, and takes the
// backlog from the shared entities, so tests, script commands and host updates work on the same
// object. Fresh and TwelveLines clear the backlog first, set the system variables recording
// depends on, and then bind a new box, because clearing also drops the binding. Tests push texts
// and compare display lines, voices and jump points; the last two are keyed by the zero-based
// index of their display line. The save tests write the backlog to an XML node, load a second
// backlog from it and compare the two.
class BacklogTest : public ::testing::Test {
protected:
    // The font goes in before the start so that boxes made later can load it. A failed ASSERT here
    // ends SetUp, and gtest then skips the test body, so tests may use backlog without a null
    // check.
    void SetUp() override
    {
        Testing::ScriptHost::Options options;
        options.appType = 1;
        host.emplace(options);
        host->WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        ASSERT_TRUE(host->Start("SystemLog \"start\"\n"));
        host->Step();
        backlog = CoreHelper::Entities().pBacklog;
        ASSERT_TRUE(backlog);
    }

    // A box of DejaVu Sans at size px in the scene, bound to the backlog.
    std::shared_ptr<NTextbox> Bind(int32_t width, int32_t height, int32_t size, std::optional<int32_t> lineSize)
    {
        auto box = Testing::MakeDejaVuBox(*host, NType::textbox, width, height, [&](sTextbox& s) {
            s.getCurFaceInfo().setCharacterSize(size);
            // Without a line size the box keeps the one it was made with. TwelveLines passes 36 to
            // get a known row count.
            if (lineSize)
                s.formatSettings.textLineSize = *lineSize;
        });
        // A name of its own: the boxes of earlier cases are still in the scene.
        box->setName(L"tb" + std::to_wstring(++boxes));
        // EXPECT is used because ASSERT macros need a function returning void. The box goes into
        // the scene under its name since a loaded backlog finds it again from the name alone.
        EXPECT_TRUE(CObjMgr::GetInstance().AddToEntities(box));
        EXPECT_TRUE(backlog->init_with_textbox(box));
        return box;
    }

    // The backlog as it starts, bound to a fresh 1120 x 420 box at 28 px.
    std::shared_ptr<NTextbox> Fresh(const std::wstring& prefix, const std::wstring& speaker)
    {
        // Clear comes first: it drops the lines and the binding of the case before, and Bind then
        // attaches the new box to an empty backlog.
        backlog->Clear();
        // Cases switch recording off, leave play mode or mark the backlog as shown. These settings
        // undo that, or the next case would record nothing.
        backlog->SetAddLines(true);
        CoreHelper::CoreVars().gameplaymode = true;
        SysVars& sys = host->Sys();
        sys.backlog_showing.setCurVal(false);
        sys.backlog_jump_active.setCurVal(true);
        sys.backlog_new_page_prefix.setCurVal(prefix);
        sys.backlog_current_speaker.setCurVal(speaker);
        return Bind(1120, 420, 28, std::nullopt);
    }

    // Twelve lines L0 … L11 on a box of 5 rows, with voices before the lines given.
    std::shared_ptr<NTextbox> TwelveLines(const std::vector<int>& voiced = {})
    {
        // Height 200 at a line size of 36 gives 200 / 36 = 5 whole rows, with 20 px left over. The
        // speaker variable is not set here; callers need it empty, or the lines would read as
        // speaker plus L0.
        backlog->Clear();
        // The prefix is a backslash and an n, two characters and not a line break character. With
        // it each new entry begins a display line of its own; with an empty prefix all twelve
        // would run together on one.
        host->Sys().backlog_new_page_prefix.setCurVal(L"\\n");
        auto box = Bind(400, 200, 28, 36);
        EXPECT_EQ(backlog->GetRowsInView(), 5);
        for (int i = 0; i < 12; ++i) {
            if (std::find(voiced.begin(), voiced.end(), i) != voiced.end())
                backlog->SetVoiceToInsert({L"v" + std::to_wstring(i) + L".ogg", L"", L""});
            EXPECT_TRUE(backlog->pushNewLine(L"L" + std::to_wstring(i), true));
        }
        EXPECT_EQ(backlog->GetLines().size(), 12u);
        return box;
    }

    // Optional because the host needs its options at construction. It is declared before backlog,
    // so the fixture lets go of its backlog pointer before the host is destroyed.
    std::optional<Testing::ScriptHost> host;
    std::shared_ptr<NBacklog> backlog;
    // Numbers the box names within one test: tb1, tb2 and so on.
    int boxes = 0;
};

using Lines = std::vector<std::wstring>;

// Runs a table of push sequences against a fresh backlog each, then covers wrapping and empty text
// on a box of its own.
TEST_F(BacklogTest, ShownTextsBecomeDisplayLinesWithTheirSpeaker)
{
    struct Push {
        std::wstring text;
        bool newLine;
    };
    struct Case {
        const char* name;
        std::wstring prefix;
        // Runs after Fresh, so it can break one of the conditions Fresh has just set up. Null
        // leaves them as they are.
        std::function<void(NBacklog&)> before;
        std::vector<Push> pushes;
        // The answer of the last push; earlier answers are overwritten.
        bool result;
        Lines lines;
        const char* logged;
    };
    // A push with newLine false adds neither prefix nor speaker: "Bye" and " more" give "Alice:
    // Bye more". With an empty prefix the speaker is still written, so the second entry joins the
    // first line as "Alice: HelloAlice: Bye". Being unbound, switched off or outside play mode
    // counts as success with nothing recorded; pushing while the backlog is shown answers false.
    const Case cases[] = {
        {"new entries", L"\\n", nullptr, {{L"Hello", true}, {L"Bye", true}}, true, {L"Alice: Hello", L"Alice: Bye"},
         nullptr},
        {"a continuation",
         L"\\n",
         nullptr,
         {{L"Hello", true}, {L"Bye", true}, {L" more", false}},
         true,
         {L"Alice: Hello", L"Alice: Bye more"},
         nullptr},
        {"the default empty prefix", L"", nullptr, {{L"Hello", true}, {L"Bye", true}}, true,
         {L"Alice: HelloAlice: Bye"}, nullptr},
        {"unbound", L"\\n", [](NBacklog& b) { b.Clear(); }, {{L"Hello", true}}, true, {}, nullptr},
        {"recording off", L"\\n", [](NBacklog& b) { b.SetAddLines(false); }, {{L"Hello", true}}, true, {}, nullptr},
        {"in the editor",
         L"\\n",
         [](NBacklog& b) {
             // "Hello" is recorded while play mode is still on. The case expects no lines after
             // "Bye", so a push outside play mode must also leave nothing of what was recorded
             // before.
             EXPECT_TRUE(b.pushNewLine(L"Hello", true));
             CoreHelper::CoreVars().gameplaymode = false;
         },
         {{L"Bye", true}},
         true,
         {},
         nullptr},
        {"while shown", L"\\n", [](NBacklog&) { CoreHelper::SysVars().backlog_showing.setCurVal(true); },
         {{L"Hello", true}}, false, {},
         "(error) attempting to log to backlog when backlog showing. likely you faded it out."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh(c.prefix, L"Alice: ");
        if (c.before)
            c.before(*backlog);
        // Cleared after the before step, so the count below covers the pushes alone.
        host->ClearLog();
        bool result = true;
        for (const Push& push : c.pushes)
            result = backlog->pushNewLine(push.text, push.newLine);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(backlog->GetLines(), c.lines);
        if (c.logged) {
            EXPECT_EQ(host->LogCount(c.logged), 1) << host->Log();
        }
    }

    // Wider than the box: the box's own wrapped lines.
    Fresh(L"\\n", L"Alice: ");
    // Sixty wide letters at 28 px do not fit into 1120 px, so one entry takes two display lines.
    const std::wstring wide(60, L'W');
    EXPECT_TRUE(backlog->pushNewLine(wide, true));
    ASSERT_EQ(backlog->GetLines().size(), 2u);
    // Joining both lines must give back the speaker and all sixty letters: the wrap neither drops
    // nor adds a character.
    EXPECT_EQ(backlog->GetLines()[0] + backlog->GetLines()[1], L"Alice: " + wide);

    // An empty text records nothing and leaves a pending voice for the next one.
    backlog->SetVoiceToInsert({L"a.ogg", L"", L""});
    EXPECT_TRUE(backlog->pushNewLine(L"", true));
    EXPECT_EQ(backlog->GetLines().size(), 2u);
    EXPECT_TRUE(backlog->GetVoiceToInsert().has_value());
    CoreHelper::CoreVars().gameplaymode = true;
}

// Follows one backlog through a series of pushes. Later steps build on the lines of earlier ones,
// so the order of the blocks matters.
TEST_F(BacklogTest, VoicesAndJumpPointsGoToTheirDisplayLineOncePerLine)
{
    // An empty speaker keeps the display lines equal to the pushed texts.
    Fresh(L"\\n", L"");
    ASSERT_TRUE(backlog->pushNewLine(L"A", true));
    backlog->SetVoiceToInsert({L"b.ogg", L"vol", L"on"});
    EXPECT_TRUE(backlog->pushNewLine(L"B", true));
    EXPECT_TRUE(backlog->pushNewLine(L"C", false));
    EXPECT_EQ(backlog->GetLines(), (Lines{L"A", L"BC"}));
    ASSERT_EQ(backlog->GetVoiceInfos().size(), 1u);
    EXPECT_EQ(backlog->GetVoiceInfos().at(1).voice_file, L"b.ogg");
    EXPECT_EQ(backlog->GetVoiceInfos().at(1).volume_var, L"vol");

    // A second voice for line 1: the text still goes in, the voice does not.
    host->ClearLog();
    backlog->SetVoiceToInsert({L"d.ogg", L"", L""});
    EXPECT_FALSE(backlog->pushNewLine(L"D", false));
    EXPECT_EQ(host->LogCount("(warning) backlog voice already exists at line: 1"), 1) << host->Log();
    EXPECT_EQ(backlog->GetLines(), (Lines{L"A", L"BCD"}));
    EXPECT_EQ(backlog->GetVoiceInfos().at(1).voice_file, L"b.ogg");
    // The refused voice is dropped and not kept for the next line, where it would play with the
    // wrong text.
    EXPECT_FALSE(backlog->GetVoiceToInsert().has_value());

    // A pending voice replaced says so.
    host->ClearLog();
    backlog->SetVoiceToInsert({L"x.ogg", L"", L""});
    backlog->SetVoiceToInsert({L"e.ogg", L"", L""});
    EXPECT_EQ(host->LogCount("_voice_to_insert: overwriting existing"), 1) << host->Log();

    // A jump point on a new entry, then a second one for the same line (no prefix): an error with
    // its place.
    backlog->SetJumpToInsert(L"p1");
    EXPECT_TRUE(backlog->pushNewLine(L"E", true));
    EXPECT_EQ(backlog->GetJumpPoints().at(2), L"p1");
    EXPECT_EQ(backlog->GetVoiceInfos().at(2).voice_file, L"e.ogg");
    host->Sys().backlog_new_page_prefix.setCurVal(L"");
    host->ClearLog();
    backlog->SetJumpToInsert(L"p2");
    EXPECT_FALSE(backlog->pushNewLine(L"F", true));
    const std::string log = host->Log();
    // The line break and the bracket after the message open the source position that is logged
    // with an error. The voice warning above is matched without one.
    EXPECT_NE(log.find("(error) backlog jump already exists at line: 2\n("), std::string::npos) << log;
    EXPECT_NE(log.find("NBacklog.cpp:"), std::string::npos) << log;
    // As with a second voice, the text goes in although the push answers false.
    EXPECT_EQ(backlog->GetLines(), (Lines{L"A", L"BCD", L"EF"}));
    EXPECT_EQ(backlog->GetJumpPoints().at(2), L"p1");

    // While jumps are off a pending point outlives the push but not the next update.
    host->Sys().backlog_jump_active.setCurVal(false);
    backlog->SetJumpToInsert(L"p3");
    EXPECT_TRUE(backlog->pushNewLine(L"G", true));
    EXPECT_TRUE(backlog->HasJumpToInsert());
    host->Step();
    EXPECT_FALSE(backlog->HasJumpToInsert());

    // Reset empties everything but keeps the binding.
    backlog->SetVoiceToInsert({L"y.ogg", L"", L""});
    // Unlike Clear, which leaves the backlog unbound, Reset allows recording to go on with the
    // same box.
    backlog->Reset();
    EXPECT_TRUE(backlog->GetLines().empty());
    EXPECT_TRUE(backlog->GetVoiceInfos().empty());
    EXPECT_TRUE(backlog->GetJumpPoints().empty());
    EXPECT_FALSE(backlog->GetVoiceToInsert().has_value());
    EXPECT_TRUE(backlog->GetTargetTextbox());
}

// The font is taken away after "A" is recorded, so the box fails on "B" alone. The refused push
// must leave the earlier lines as they were, with no part of "B" added.
TEST_F(BacklogTest, APushTheBoxRefusesAnswersFalse)
{
    auto box = Fresh(L"\\n", L"");
    ASSERT_TRUE(backlog->pushNewLine(L"A", true));
    box->GetState().getCurFaceInfo().setFont(nullptr);
    EXPECT_FALSE(backlog->pushNewLine(L"B", true));
    EXPECT_EQ(backlog->GetLines(), (Lines{L"A"}));
}

// The scroll line is the index of the bottom row in view. With 12 lines and 5 rows it runs from 4,
// the oldest page, to 11, the newest, and the fraction is (line - 4) / 7.
TEST_F(BacklogTest, TheViewShowsAPageOfRowsAndReportsItsPlace)
{
    auto box = TwelveLines({3, 8, 9});
    // Redraws first, as the page is written into the box as its text, and then reads that text
    // back.
    const auto shown = [&box] {
        CoreHelper::Entities().pBacklog->RedrawView();
        return box->GetState().getString();
    };
    // Answers -1 when the variable does not exist, which no real fraction between 0 and 1 can be
    // mistaken for.
    const auto position = [] {
        const auto value = CVarParserMgr::GetInstance().getVariableValue(L"vn_backlog_pos", false);
        return value ? value->number : -1.0;
    };
    // Before the backlog has been shown the fraction already reads as the newest page.
    EXPECT_FLOAT_EQ(backlog->GetScrollFraction(), 1.0f);

    EXPECT_EQ(host->Run(L"fadein backlog"), CommandResult::success);
    EXPECT_TRUE(host->Sys().backlog_showing.getCurVal());
    EXPECT_TRUE(box->GetState().drawEnabled);
    EXPECT_EQ(backlog->GetScrollLine(), 11);
    EXPECT_EQ(shown(), L"L7\nL8\nL9\nL10\nL11");
    EXPECT_FLOAT_EQ(backlog->GetScrollFraction(), 1.0f);

    // Voices on 3, 8 and 9: the first two in view at rows 1 and 2, none further.
    EXPECT_EQ(backlog->GetVoicesInView(0).row, 1);
    EXPECT_EQ(backlog->GetVoicesInView(0).voice.voice_file, L"v8.ogg");
    EXPECT_EQ(backlog->GetVoicesInView(1).row, 2);
    EXPECT_EQ(backlog->GetVoicesInView(2).row, -1);
    EXPECT_EQ(backlog->GetVoicesInView(-1).row, -1);
    EXPECT_EQ(backlog->GetJumpsInView(0).row, -1);

    backlog->scrollBacklog(-100, true);
    EXPECT_EQ(backlog->GetScrollLine(), 4);
    EXPECT_EQ(shown(), L"L0\nL1\nL2\nL3\nL4");
    EXPECT_FLOAT_EQ(backlog->GetScrollFraction(), 0.0f);
    EXPECT_DOUBLE_EQ(position(), 0.0);
    EXPECT_EQ(backlog->GetVoicesInView(0).row, 3);

    backlog->scrollBacklog(4, true);
    EXPECT_EQ(backlog->GetScrollLine(), 8);
    EXPECT_FLOAT_EQ(backlog->GetScrollFraction(), 4.0f / 7.0f);
    // A tolerance is needed because the float fraction is compared with a double 4/7. At the ends,
    // 0 and 1 are exact.
    EXPECT_NEAR(position(), 4.0 / 7.0, 1e-6);

    backlog->ScrollToFraction(0.5f);
    EXPECT_EQ(backlog->GetScrollLine(), 7);
    EXPECT_EQ(shown(), L"L3\nL4\nL5\nL6\nL7");
    backlog->ScrollToFraction(1.0f);
    EXPECT_EQ(backlog->GetScrollLine(), 11);

    // Hidden again the view reads as the newest page.
    backlog->SetShowing(false);
    EXPECT_FALSE(box->GetState().drawEnabled);
    EXPECT_FLOAT_EQ(backlog->GetScrollFraction(), 1.0f);
    EXPECT_DOUBLE_EQ(position(), 1.0);
}

// The row count is the box height divided by the line size, rounded down: 200 / 36 and 180 / 36
// both give 5, and 420 / 42 gives 10. A box lower than one line, or a line size of 0, gives no row
// and the binding is refused.
TEST_F(BacklogTest, BindingSizesTheViewInWholeRows)
{
    struct Case {
        int32_t height;
        int32_t lineSize;
        bool bound;
        int32_t rows;
    };
    // Line sizes are whole pixels.
    const Case cases[] = {{200, 36, true, 5}, {180, 36, true, 5}, {420, 42, true, 10}, {30, 36, false, 0},
                          {200, 0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        backlog->Clear();
        auto box = Testing::MakeDejaVuBox(*host, NType::textbox, 400, c.height,
                                          [&c](sTextbox& s) { s.formatSettings.textLineSize = c.lineSize; });
        host->ClearLog();
        EXPECT_EQ(backlog->init_with_textbox(box), c.bound);
        EXPECT_EQ(backlog->GetRowsInView(), c.rows);
        EXPECT_EQ(host->LogCount("FAILED CHECK: _max_lines_to_display_in_view > 0"), c.bound ? 0 : 1) << host->Log();
        // Checked for refused boxes too: the type changes even when the binding fails.
        EXPECT_EQ(box->getNType(), NType::sysBacklogTextbox);
    }

    // Scrolling or redrawing without a box says so and changes nothing.
    backlog->Clear();
    host->ClearLog();
    backlog->scrollBacklog(-1, true);
    EXPECT_FALSE(host->Sys().backlog_showing.getCurVal());
    EXPECT_EQ(host->LogCount("(error) attempting to scroll backlog when not initialised"), 1) << host->Log();
}

// Saves a backlog with recorded and pending history, compares the loaded copy, and then takes
// parts out of the same XML node step by step to see how loading copes.
TEST_F(BacklogTest, TheSaveKeepsTheButtonResourcesAndTheHistory)
{
    auto box = TwelveLines({8});
    backlog->SetJumpToInsert(L"p");
    ASSERT_TRUE(backlog->pushNewLine(L"last", true));
    // A voice and a jump point waiting for the next line are history too.
    backlog->SetVoiceToInsert({L"next.ogg", L"vol", L"vol_on"});
    backlog->SetJumpToInsert(L"q");
    // Each field of the voice set has a text of its own, so a mixed-up attribute would show. The
    // jump set leaves some empty to cover those as well.
    const UIBasicRes voice{L"v_up.png", L"v_over.png", L"v_down.png", L"v_t.ogg", L"v_c.ogg", L"v_hi.png", L"v_off.png"};
    const UIBasicRes jump{L"j_up.png", L"j_over.png", L"j_down.png", L"", L"", L"", L""};
    // The resources are stored before any image is loaded; the images are not there.
    backlog->create_buttons(static_cast<BtnTriggerType>(1), voice);
    backlog->create_buttons(static_cast<BtnTriggerType>(2), jump);

    pugi::xml_document doc;
    pugi::xml_node obj = NHelperXML::appendChild(doc, L"obj");
    ASSERT_TRUE(backlog->SaveObjToData(obj));
    EXPECT_EQ(NHelperXML::attributeText(obj, L"name"), L"vn_backlog");
    // The number is written out because it is part of the save form: a changed enum value would no
    // longer match existing saves.
    EXPECT_EQ(NHelperXML::attributeInt(obj, L"nType"), 38);
    pugi::xml_node properties = NHelperXML::childNamed(obj, L"properties");
    int resourceNodes = 0;
    for (const pugi::xml_node& child : properties.children())
        resourceNodes += NHelperXML::name(child) == L"UIBasicRes" ? 1 : 0;
    EXPECT_EQ(resourceNodes, 2);
    // The lookup finds the first node of the name, which holds the voice resources. Both sets use
    // the same node name, so their order tells them apart.
    EXPECT_EQ(NHelperXML::attributeText(NHelperXML::childNamed(properties, L"UIBasicRes"), L"image_untouched"),
              L"v_up.png");

    const std::shared_ptr<NBacklog> loaded = NBacklog::CreateFromData(obj);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetVoiceRes(), voice);
    EXPECT_EQ(loaded->GetJumpRes(), jump);
    EXPECT_TRUE(loaded->HasSavedHistory());
    EXPECT_EQ(loaded->GetLines(), backlog->GetLines());
    // Reduces the voices to line and file name. The volume variables are covered by the pending
    // voice below, which has them filled in.
    const auto voiceFiles = [](const NBacklog& b) {
        std::map<int32_t, std::wstring> files;
        for (const auto& [line, info] : b.GetVoiceInfos())
            files.emplace(line, info.voice_file);
        return files;
    };
    EXPECT_EQ(voiceFiles(*loaded), (std::map<int32_t, std::wstring>{{8, L"v8.ogg"}}));
    EXPECT_EQ(loaded->GetJumpPoints(), (std::map<int32_t, std::wstring>{{12, L"p"}}));
    ASSERT_TRUE(loaded->GetVoiceToInsert());
    EXPECT_EQ(loaded->GetVoiceToInsert()->voice_file, L"next.ogg");
    EXPECT_EQ(loaded->GetVoiceToInsert()->volume_var, L"vol");
    EXPECT_EQ(loaded->GetVoiceToInsert()->volume_on_var, L"vol_on");
    EXPECT_EQ(loaded->GetJumpToInsert(), std::optional<std::wstring>(L"q"));
    EXPECT_FALSE(loaded->GetTargetTextbox());
    // Here -1 means not bound yet, whereas a refused binding leaves 0.
    EXPECT_EQ(loaded->GetRowsInView(), -1);
    EXPECT_EQ(loaded->GetRunState(), NRunState::running);

    // A missing attribute reads as empty.
    properties.first_child().remove_attribute("sound_touched");
    // The first child is the voice set. It was saved with text in every field, so an empty one can
    // come only from the removed attribute.
    EXPECT_EQ(NBacklog::CreateFromData(obj)->GetVoiceRes().sound_touched, L"");

    // A document without the history gives an empty one, and says so.
    properties.remove_child("history");
    const std::shared_ptr<NBacklog> older = NBacklog::CreateFromData(obj);
    ASSERT_TRUE(older);
    EXPECT_FALSE(older->HasSavedHistory());
    EXPECT_TRUE(older->GetLines().empty());
    EXPECT_TRUE(older->GetJumpPoints().empty());
    EXPECT_FALSE(older->GetJumpToInsert());

    // Without both resource sets, or without a node: a failed check and nothing.
    pugi::xml_node second = properties.last_child();
    properties.remove_child(second);
    Testing::CheckCapture capture;
    EXPECT_FALSE(NBacklog::CreateFromData(obj));
    EXPECT_EQ(capture.Count("FAILED CHECK: resources"), 1) << capture.Text();
    EXPECT_FALSE(NBacklog::CreateFromData(pugi::xml_node()));
    EXPECT_EQ(capture.Count("FAILED CHECK: obj_node"), 1) << capture.Text();
}

// Loading leaves the backlog without a box. The test puts the loaded backlog in the place of the
// first one and lets a host update bind it.
TEST_F(BacklogTest, ALoadedBacklogBindsTheNamedBoxOnItsFirstUpdate)
{
    auto box = Fresh(L"\\n", L"");
    ASSERT_TRUE(backlog->pushNewLine(L"A", true));
    pugi::xml_document doc;
    pugi::xml_node obj = NHelperXML::appendChild(doc, L"obj");
    ASSERT_TRUE(backlog->SaveObjToData(obj));
    const std::shared_ptr<NBacklog> loaded = NBacklog::CreateFromData(obj);
    ASSERT_TRUE(loaded) << host->Log();
    // Host updates reach the backlog through this pointer. The fixture still holds the old one,
    // which stays bound to the same box for the comparison below.
    CoreHelper::Entities().pBacklog = loaded;
    EXPECT_EQ(host->Sys().curBacklogUseTextboxName.getCurVal(), box->getName());
    host->Step();
    EXPECT_EQ(loaded->GetTargetTextbox(), box);
    // The same count the box gives a directly bound backlog: the rows are worked out anew at
    // binding, not taken from the save.
    EXPECT_EQ(loaded->GetRowsInView(), 10);
    // It goes on from the saved lines as the saved backlog would.
    EXPECT_TRUE(loaded->pushNewLine(L"B", true));
    // Both backlogs continue from "A" with the same push, so equal lines show that the loaded one
    // also took over where its text ended.
    EXPECT_TRUE(backlog->pushNewLine(L"B", true));
    EXPECT_EQ(loaded->GetLines(), backlog->GetLines());
    EXPECT_EQ(loaded->GetLines().front(), L"A");

    // A bound box that ends releases the backlog and empties it.
    box->Destroy();
    // The backlog is checked after an update has run, by which time the lines and the stored box
    // name must be gone too.
    host->Step();
    EXPECT_FALSE(loaded->GetTargetTextbox());
    EXPECT_TRUE(loaded->GetLines().empty());
    EXPECT_EQ(host->Sys().curBacklogUseTextboxName.getCurVal(), L"");
}

}  // namespace
}  // namespace zav
