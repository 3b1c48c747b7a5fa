// The lines the player has read: ranges kept by the main parser, the skip ranges' choice of the text
// read method, and their form in the global data.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Support/LogCapture.h"
#include "Support/ParserGame.h"

namespace zav {
namespace {

using Ranges = std::map<int32_t, int32_t>;

class ReadTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tracker loads from and saves to this manager's global data, so it has to exist
        // before a script runs. TearDown destroys it while game is still alive.
        CGameStateMgr::Create();
        // Records, per run, the running parser's ranges and whether its line counted as read.
        game.AddCommand(L"snap", [this](const ParseInfo& info) {
            Parser* parser = CParserMgr::GetInstance().GetParserWithUniqueIdOrCur(info.source_parser_unique_id);
            // A copy is stored, because the parser's ranges go on growing after the command.
            snaps.push_back(parser->read_ranges);
            skippable.push_back(info.is_skippable_line);
            return CommandResult::success;
        });
    }
    void TearDown() override { CGameStateMgr::Destroy(); }

    static std::string GlobalDocument()
    {
        std::ostringstream out;
        // The raw format leaves out indentation and line breaks, so the document can be compared
        // with a one-line string.
        CGameStateMgr::GetInstance().getGlobalData().print(out, "", pugi::format_raw);
        return out.str();
    }

    static void SetUserVar(const wchar_t* name, VNVar var)
    {
        // insert_or_assign replaces the value left by an earlier table row, where a plain insert
        // would keep it.
        CoreHelper::SysVars().user_vars.getCurValMod().el.insert_or_assign(name, std::move(var));
    }

    Testing::ParserGame game;
    std::vector<Ranges> snaps;
    std::vector<bool> skippable;
};

TEST_F(ReadTrackerTest, RangesGrowBehindTheReaderAndAreSaved)
{
    game.WriteScript("main.txt", "snap\nsnap\nsnap\n");
    ASSERT_TRUE(game.Init());
    game.Frame();
    EXPECT_EQ(snaps, (std::vector<Ranges>{{{1, 1}}, {{1, 2}}, {{1, 3}}}));
    EXPECT_EQ(skippable, (std::vector<bool>{false, false, false}));

    // Saved twice: the script's element is replaced, not repeated.
    ASSERT_TRUE(game.Main().SaveCurReadlineTracker());
    ASSERT_TRUE(game.Main().SaveCurReadlineTracker());
    EXPECT_EQ(GlobalDocument(),
              "<ReadTracker><Script name=\"/scripts/main.txt\"><start-end start=\"1\" end=\"3\"/></Script>"
              "</ReadTracker>");
}

TEST_F(ReadTrackerTest, StoredRangesMarkLinesAsReadOnTheFirstQuery)
{
    pugi::xml_document& doc = CGameStateMgr::GetInstance().getGlobalData();
    // Start 4 comes twice: 4 to 6 stays and 4 to 5 is ignored. The last element has no start and
    // an end that is no number, so both become 0.
    doc.load_string("<ReadTracker><Script name=\"/scripts/other.txt\"><start-end start=\"1\" end=\"9\"/></Script>"
                    "<Script name=\"/scripts/main.txt\"><start-end start=\"4\" end=\"6\"/><x start=\"1\" end=\"3\"/>"
                    "<start-end start=\"4\" end=\"5\"/><start-end end=\"oops\"/></Script></ReadTracker>");
    game.WriteScript("main.txt", "snap\nsnap\nsnap\nsnap\n");
    ASSERT_TRUE(game.Init());
    // Opened after Init, so the load message counted below must come from the frame itself, when
    // the ranges are first asked for.
    Testing::LogCapture log;
    game.Frame();
    // Every child counts whatever its name; a repeated first line changes nothing; missing is 0.
    EXPECT_EQ(snaps.front(), (Ranges{{0, 0}, {1, 3}, {4, 6}}));
    // Line 3 lies alone between two read ranges: it bridges them and counts as read.
    EXPECT_EQ(skippable, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(game.Main().read_ranges, (Ranges{{0, 0}, {1, 6}}));
    EXPECT_EQ(log.Count("[Parser::LoadCurReadlineTracker] loaded. filename: /scripts/main.txt"), 1);
}

TEST_F(ReadTrackerTest, QueryBridgesOneUnreadLineAndJumpsOpenNewRanges)
{
    game.WriteScript("main.txt", std::string(12, '\n'));
    ASSERT_TRUE(game.Init());
    Parser& main = game.Main();
    ASSERT_EQ(main.parserIdx, 0);

    main.read_ranges = {{1, 5}, {6, 9}};
    main.readlineno = 5;
    const auto [range, read] = main.GetReadRange();
    EXPECT_EQ(range, (Parser::ReadRange{1, 9}));
    EXPECT_TRUE(read);
    EXPECT_EQ(main.read_ranges, (Ranges{{1, 9}}));

    // Lines 1 to 5 read in turn, then a jump to line 10.
    main.read_ranges.clear();
    for (int32_t line = 1; line <= 5; ++line) {
        main.readlineno = line;
        main.UpdateSkipRange();
    }
    main.readlineno = 10;
    main.UpdateSkipRange();
    EXPECT_EQ(main.read_ranges, (Ranges{{1, 5}, {10, 10}}));
    main.readlineno = 5;
    EXPECT_FALSE(main.GetReadRange().second);
    // Before every range: the first range answers.
    main.readlineno = 0;
    EXPECT_EQ(main.GetReadRange(), std::make_pair(std::optional<Parser::ReadRange>({1, 5}), false));
}

TEST_F(ReadTrackerTest, SkipRangeChoosesTheTextReadMethod)
{
    using M = TextReadMethod;
    struct Case {
        const char* what;
        bool lineRead;
        bool skipOn, autoOn, normalForce;
        float readVersion;
        // On an unread line, 0 lets a running skip go on and 1 ends it.
        int8_t skipMode;
        M before;
        M after;
        bool skipOnAfter;
        bool skipEndLogged;
    };
    // Forced normal wins over the skip and auto switches and leaves the skip switch on. A skip
    // that ends on an unread line turns its switch off, unless the read version is 1; 257 must act
    // the same, being 1 when cut to a byte (257 - 256). In the last row no skip was running, so
    // the switch goes off without a message.
    const Case cases[] = {
        {"read, skipping", true, true, false, false, 0, 1, M::normal, M::read_skip, true, false},
        {"read, auto", true, false, true, false, 0, 1, M::read_skip, M::read_continue, false, false},
        {"read, neither", true, false, false, false, 0, 1, M::read_skip, M::normal, false, false},
        {"read, forced normal", true, true, true, true, 0, 1, M::read_skip, M::normal, true, false},
        {"unread, forced normal", false, true, true, true, 0, 1, M::read_skip, M::normal, true, false},
        {"unread, skip runs on", false, true, false, false, 0, 0, M::read_skip, M::read_skip, true, false},
        {"unread, skip ends", false, true, false, false, 0, 1, M::read_skip, M::normal, false, true},
        {"unread, skip ends into auto", false, true, true, false, 0, 1, M::read_skip, M::read_continue, false, true},
        {"unread, read version 1 keeps skip on", false, true, false, false, 1, 1, M::read_skip, M::normal, true, true},
        {"unread, read version 257 is 1", false, true, false, false, 257, 1, M::read_skip, M::normal, true, true},
        {"unread, skip on but not skipping", false, true, false, false, 0, 0, M::normal, M::normal, false, false},
    };
    game.WriteScript("main.txt", std::string(12, '\n'));
    ASSERT_TRUE(game.Init());
    Parser& main = game.Main();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUserVar(L"vn_sysTextSkipOn", VNVar(c.skipOn, VNVarRange::SYSTEM));
        SetUserVar(L"vn_sysTextAutoOn", VNVar(c.autoOn, VNVarRange::SYSTEM));
        SetUserVar(L"vn_sysTextNormalForce", VNVar(c.normalForce, VNVarRange::SYSTEM));
        SetUserVar(L"vn_sysTextReadVersion", VNVar(c.readVersion, VNVarRange::SYSTEM));
        SysVars& sys = CoreHelper::SysVars();
        sys.sysTextSkipMethod = c.skipMode;
        sys.sysTextReadMethod = c.before;
        // Set anew for each row, because a row with an unread line adds 8 to 8.
        main.read_ranges = {{1, 5}};
        main.readlineno = c.lineRead ? 3 : 8;

        Testing::LogCapture log;
        main.UpdateSkipRange();
        EXPECT_EQ(sys.sysTextReadMethod, c.after);
        EXPECT_EQ(sys.user_vars.getCurVal().el.at(L"vn_sysTextSkipOn").GetBool(), c.skipOnAfter);
        EXPECT_EQ(log.Count("\n...skip fin. out of range (skipmode:1, s:/scripts/main.txt, l:8) (skiprange:1~5)"),
                  c.skipEndLogged ? 1 : 0);
        // The ranges grow whatever the method.
        EXPECT_EQ(main.read_ranges, c.lineRead ? (Ranges{{1, 5}}) : (Ranges{{1, 5}, {8, 8}}));
    }
}

TEST_F(ReadTrackerTest, OnlyTheMainParserInPlayModeTracks)
{
    game.WriteScript("main.txt", "snap\nscript sub.txt\n");
    game.WriteScript("sub.txt", "snap\nsnap\n");
    ASSERT_TRUE(game.Init());
    game.Frame();
    ASSERT_EQ(game.Mgr().getParserCount(), 2);
    Parser& sub = *game.Mgr().GetParsers().back();
    // The first entry is from main.txt. The two empty ones come from sub.txt, whose parser runs
    // its lines without recording them.
    EXPECT_EQ(snaps, (std::vector<Ranges>{{{1, 1}}, {}, {}}));
    EXPECT_EQ(skippable, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(sub.GetReadRange(), std::make_pair(std::optional<Parser::ReadRange>(), false));
    // The second parser's save is refused, while the main parser's save outside play mode, below,
    // succeeds without writing.
    EXPECT_FALSE(sub.SaveCurReadlineTracker());

    // Outside play mode nothing is tracked and a save writes nothing but succeeds.
    CoreHelper::CoreVars().gameplaymode = false;
    Parser& main = game.Main();
    main.read_ranges.clear();
    main.UpdateSkipRange();
    EXPECT_TRUE(main.read_ranges.empty());
    EXPECT_FALSE(main.GetReadRange().first.has_value());
    const std::string before = GlobalDocument();
    EXPECT_TRUE(main.SaveCurReadlineTracker());
    EXPECT_EQ(GlobalDocument(), before);
    CoreHelper::CoreVars().gameplaymode = true;
}

TEST_F(ReadTrackerTest, JumpToAnotherScriptSwapsTheTrackedRanges)
{
    CGameStateMgr::GetInstance().getGlobalData().load_string(
        "<ReadTracker><Script name=\"/scripts/other.txt\"><start-end start=\"1\" end=\"2\"/></Script></ReadTracker>");
    game.WriteScript("main.txt", "snap\nsnap\nwait\n");
    game.WriteScript("other.txt", "snap\nsnap\nsnap\n");
    ASSERT_TRUE(game.Init());
    game.Frame();
    Parser& main = game.Main();
    ASSERT_TRUE(main.warp_to_script(NFilepath(L"Scripts/other.txt"), L""));
    // Checked before a line of other.txt is read: the jump itself brings in the stored ranges and
    // drops those of main.txt.
    EXPECT_EQ(main.read_ranges, (Ranges{{1, 2}}));
    main.setParserState(ParserState::PARSE_CONT);
    game.Frame();
    EXPECT_EQ(skippable, (std::vector<bool>{false, false, true, false, false}));
    EXPECT_EQ(GlobalDocument(),
              "<ReadTracker><Script name=\"/scripts/other.txt\"><start-end start=\"1\" end=\"2\"/></Script>"
              "<Script name=\"/scripts/main.txt\"><start-end start=\"1\" end=\"3\"/></Script></ReadTracker>");
}

}  // namespace
}  // namespace zav
