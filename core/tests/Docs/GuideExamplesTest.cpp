// The guide's examples hold: every whole-script example runs in the engine without an error line,
// each on its own as the main script of a game that holds the sample game's files, played as the
// player plays it; and the tutorial quotes the whole of the sample's script as it stands.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DocCatalogue.h"
#include "GuideFiles.h"
#include "Support/FontGame.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Support/ScriptHost.h"

namespace zav::Docs {
namespace {

namespace fs = std::filesystem;


// The log's error entries, each with the line after it (where the report names its place).
std::string ErrorEntries(const std::string& log)
{
    std::string errors;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.find("(error)") == std::string::npos && line.find("not implemented") == std::string::npos)
            continue;
        errors += line + "\n";
        if (std::getline(in, line))
            errors += line + "\n";
    }
    return errors;
}

TEST(Guide, EveryWholeScriptExampleRunsWithoutAnErrorLine)
{
    const fs::path docs = fs::path(ZAVREN_SOURCE_DIR) / "docs";
    const fs::path sampleData = fs::path(ZAVREN_SAMPLE_GAME_DIR) / "Data";
    ASSERT_TRUE(fs::is_directory(docs));
    // The sample's files, read once: each example's game gets those its script names.
    std::vector<std::pair<std::string, std::string>> files;
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(sampleData))
        if (file.is_regular_file() && file.path().parent_path().filename() != "Scripts")
            files.emplace_back(fs::relative(file.path(), sampleData).generic_string(), ReadFileBytes(file.path()));
    int examples = 0;
    for (const fs::directory_entry& page : fs::directory_iterator(docs)) {
        if (page.path().extension() != ".md")
            continue;
        for (const std::string& script : WholeScriptExamples(ReadFileBytes(page.path()))) {
            ++examples;
            SCOPED_TRACE(page.path().filename().string() + ":\n" + script);
            Testing::ScriptHost::Options options;
            // As the player plays it: text, shaders and the backlog need its managers.
            options.appType = 1;
            Testing::ScriptHost host(options);
            for (const auto& [path, bytes] : files)
                if (script.find(fs::path(path).filename().string()) != std::string::npos)
                    host.WriteFile("Data/" + path, bytes);
            host.WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
            ASSERT_TRUE(host.Start(script));
            // Up to two seconds of game time, each step once the files the loader fetches on its own
            // thread have arrived; a script that has ended gets a few steps more for what it started.
            int after_end = 0;
            for (int step = 0; step != 120 && after_end != 8; ++step) {
                host.Step(16.0);
                const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (CStreamLoadMgr::Exists() && !CStreamLoadMgr::GetInstance().IsIdle() &&
                       std::chrono::steady_clock::now() < patience)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (host.Main() == nullptr || host.Main()->getParserState() == ParserState::PARSE_FIN)
                    ++after_end;
            }
            EXPECT_EQ(ErrorEntries(host.Log()), "");
        }
    }
    EXPECT_GT(examples, 0);
}

// The tutorial walks through the sample's whole script by quoting it: each quoted line must still
// stand in the script, and each line of the script but its comments must be quoted, so that the
// walk-through stays true and skips nothing when the sample changes.
TEST(Guide, TheTutorialQuotesTheWholeSampleScriptAsItStands)
{
    const std::string script = ReadFileBytes(fs::path(ZAVREN_SAMPLE_GAME_DIR) / "Data/Scripts/start.txt");
    std::set<std::string> scriptLines;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);)
        scriptLines.insert(line.substr(0, line.find_last_not_of('\r') + 1));
    const std::vector<std::string> excerpts =
        FencedBlocks(ReadFileBytes(fs::path(ZAVREN_SOURCE_DIR) / "docs/tutorial.md"), "zavren-sample");
    EXPECT_FALSE(excerpts.empty());
    std::set<std::string> quoted;
    for (const std::string& excerpt : excerpts) {
        std::istringstream lines(excerpt);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_TRUE(line.empty() || scriptLines.count(line)) << "not in the sample's script: " << line;
            quoted.insert(line);
        }
    }
    for (const std::string& line : scriptLines)
        EXPECT_TRUE(line.empty() || line.starts_with("//") || quoted.count(line))
            << "the tutorial skips the sample's line: " << line;
}

}  // namespace
}  // namespace zav::Docs
