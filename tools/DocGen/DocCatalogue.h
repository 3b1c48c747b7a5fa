// The author's guide's reference pages: the hand-written description of every script command and
// function, read from one text file, checked against the names the engine registers, and rendered
// as the Markdown pages docs/commands.md and docs/functions.md.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zav::Docs {

class DocCatalogue {
public:
    enum class Kind { command, function };

    struct Entry {
        Kind kind = Kind::command;
        std::string name;
        std::string family;
        std::vector<std::string> forms;
        std::vector<std::string> text;
        // The example's lines; a whole script runs on its own, a fragment needs a game around it.
        std::vector<std::string> example;
        bool wholeScript = false;
    };

    // What the engine registers: command words (with whether each is built) and function names.
    struct Names {
        std::vector<std::string> commands;
        std::set<std::string> builtCommands;
        std::vector<std::string> functions;
    };

    // Reads the description file's text; a line it cannot place is kept as a problem.
    static DocCatalogue Parse(std::string_view text);

    // Every way the descriptions and the registered names disagree, one sentence each; empty when
    // they agree.
    std::vector<std::string> Check(const Names& names) const;

    // The Markdown page of one kind, entries grouped by family in the file's order.
    std::string Render(Kind kind) const;

private:
    std::vector<Entry> _entries;
    std::vector<std::string> _problems;
};

// The text of each fenced block of a Markdown page whose info string is exactly `info`.
std::vector<std::string> FencedBlocks(std::string_view markdown, std::string_view info);

// The whole-script examples of a page: its "zavren" blocks.
inline std::vector<std::string> WholeScriptExamples(std::string_view markdown)
{
    return FencedBlocks(markdown, "zavren");
}

}  // namespace zav::Docs
