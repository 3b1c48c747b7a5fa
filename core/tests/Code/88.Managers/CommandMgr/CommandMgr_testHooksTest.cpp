/*
 * Checks the two hooks that let a test change the command manager for a while: one swaps the
 * handler of a table command, the other files an extra command. Lines run through the real
 * tokenizer and ExecuteLine, so the returned result shows which handler answered. Both hooks
 * return a handle that undoes the change when it goes, and the handles are declared after the
 * game, so they go before the manager is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "CommandMgrGame.h"
#include "Support/LogCapture.h"

namespace zav {
namespace {

// A table command whose answer never changes: it is deprecated.
const std::wstring kDeprecated = L"createDummyCG a b c d e";

CommandResult RunLine(const std::wstring& line)
{
    ParseInfo info;
    info.line = line;
    // The tokens come from the script tokenizer, so only the line text has to be given.
    info.tokens = ParseHandler::Line2ZavTokens(line);
    return CCommandHelper::ExecuteLine(info);
}

TEST(CommandMgrTestHooksTest, ASwappedHandlerIsPutBackByItsHandle)
{
    Testing::CommandMgrGame game;
    ASSERT_TRUE(game.Init());
    Testing::LogCapture log;
    CommandList& commands = CCommandMgr::GetInstance().Commands();
    ASSERT_EQ(RunLine(kDeprecated), CommandResult::error_deprecated);
    {
        auto swap = CCommandMgr::SwapHandlerForTest(commands.createDummyCG,
                                                    [](const ParseInfo&) { return CommandResult::success; });
        EXPECT_EQ(RunLine(kDeprecated), CommandResult::success);
        // Moved, the handle still puts the handler back once.
        std::vector<CCommandMgr::HandlerSwap> kept;
        // At the end of the block kept is destroyed before swap. It restores the handler, and the
        // moved-from swap must then have nothing left to do.
        kept.push_back(std::move(swap));
        EXPECT_EQ(RunLine(kDeprecated), CommandResult::success);
    }
    EXPECT_EQ(RunLine(kDeprecated), CommandResult::error_deprecated);

    auto swap = CCommandMgr::SwapHandlerForTest(commands.createDummyCG,
                                                [](const ParseInfo&) { return CommandResult::success; });
    // Restores at once instead of at the end of scope. The destructor of the handle still runs
    // later.
    swap.Restore();
    EXPECT_EQ(RunLine(kDeprecated), CommandResult::error_deprecated);

    // The handler alone runs without tokens: the text-line commands are reached that way. With no
    // script reading a line, the text line refuses.
    ParseInfo text;
    text.line = L"\"hello\"";
    EXPECT_EQ(commands.line->RunHandler(text), CommandResult::failure_script_only);
}

TEST(CommandMgrTestHooksTest, ARegisteredCommandIsFiledAheadOfTheTableUntilItsHandleGoes)
{
    Testing::CommandMgrGame game;
    ASSERT_TRUE(game.Init());
    Testing::LogCapture log;
    CCommandMgr& mgr = CCommandMgr::GetInstance();
    // Declared before the handles because the handlers write into it by reference and must not
    // outlive it.
    std::vector<std::wstring> seen;
    // The word is copied into the handler, as the parameter is gone by the time a line runs. The
    // bounds 1 and -1 let through both "log a" and the longer createDummyCG line.
    auto make = [&seen](const std::wstring& word, int32_t symbol) {
        return std::make_shared<NCommand>(
            word,
            [&seen, word](const ParseInfo& info) {
                seen.push_back(word + L": " + info.line);
                return CommandResult::success;
            },
            std::vector<std::wstring>{}, 1, -1, symbol);
    };
    {
        auto added = mgr.RegisterCommandForTest(make(L"log", 0));
        auto overTable = mgr.RegisterCommandForTest(make(L"createDummyCG", 0));
        auto symbol = mgr.RegisterCommandForTest(make(L"/", 1));
        EXPECT_EQ(RunLine(L"log a"), CommandResult::success);
        EXPECT_EQ(RunLine(kDeprecated), CommandResult::success);
        // A symbol command is offered lines before the table's symbol commands.
        EXPECT_EQ(RunLine(L"/* x"), CommandResult::success);
        EXPECT_EQ(seen, (std::vector<std::wstring>{L"log: log a", L"createDummyCG: createDummyCG a b c d e", L"/: /* x"}));
    }
    // With the handles gone, log is unknown again and the other two lines return to the table's
    // own commands. The list still has three entries, so no test handler ran here.
    EXPECT_EQ(RunLine(L"log a"), CommandResult::error_unmatched_line);
    EXPECT_EQ(RunLine(kDeprecated), CommandResult::error_deprecated);
    EXPECT_EQ(RunLine(L"/* x"), CommandResult::success_no_action);
    EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
}  // namespace zav
