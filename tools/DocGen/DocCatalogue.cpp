#include "DocCatalogue.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace zav::Docs {
namespace {

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool StartsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

const char* KindWord(DocCatalogue::Kind kind)
{
    return kind == DocCatalogue::Kind::command ? "command" : "function";
}

// A family's heading as a link target, as Markdown viewers make it.
std::string Anchor(std::string_view heading)
{
    std::string anchor;
    for (char c : heading) {
        if (c == ' ')
            anchor += '-';
        else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
            anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return anchor;
}

}  // namespace

DocCatalogue DocCatalogue::Parse(std::string_view text)
{
    DocCatalogue catalogue;
    Entry* entry = nullptr;
    // Inside an example block: its lines are indented.
    bool inExample = false;
    // A blank line ends a paragraph of the description.
    bool newParagraph = true;
    int lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (StartsWith(line, "#"))
            continue;
        if (inExample && StartsWith(line, "  ")) {
            entry->example.emplace_back(line.substr(2));
            continue;
        }
        inExample = false;
        const std::string_view trimmed = Trim(line);
        if (trimmed.empty()) {
            newParagraph = true;
            continue;
        }
        const bool isCommand = StartsWith(line, "command ");
        if (isCommand || StartsWith(line, "function ")) {
            std::string_view rest = line.substr(isCommand ? 8 : 9);
            const size_t bar = rest.rfind(" | ");
            Entry next;
            next.kind = isCommand ? Kind::command : Kind::function;
            next.name = std::string(Trim(rest.substr(0, bar)));
            if (bar != std::string_view::npos)
                next.family = std::string(Trim(rest.substr(bar + 3)));
            catalogue._entries.push_back(std::move(next));
            entry = &catalogue._entries.back();
            newParagraph = true;
            continue;
        }
        if (!entry) {
            catalogue._problems.push_back("line " + std::to_string(lineNumber) + " stands before the first entry");
            continue;
        }
        if (StartsWith(line, "form:")) {
            entry->forms.emplace_back(Trim(line.substr(5)));
        } else if (trimmed == "example:" || trimmed == "fragment:") {
            if (!entry->example.empty())
                catalogue._problems.push_back(std::string(KindWord(entry->kind)) + " '" + entry->name +
                                              "' has more than one example");
            entry->example.clear();
            entry->wholeScript = trimmed == "example:";
            inExample = true;
        } else if (newParagraph || entry->text.empty()) {
            entry->text.emplace_back(trimmed);
            newParagraph = false;
        } else {
            entry->text.back() += ' ';
            entry->text.back() += trimmed;
        }
    }
    return catalogue;
}

std::vector<std::string> DocCatalogue::Check(const Names& names) const
{
    std::vector<std::string> problems = _problems;
    std::map<std::pair<Kind, std::string>, int> described;
    for (const Entry& entry : _entries) {
        const std::string what = std::string(KindWord(entry.kind)) + " '" + entry.name + "'";
        if (++described[{entry.kind, entry.name}] == 2)
            problems.push_back(what + " is described twice");
        const std::vector<std::string>& known = entry.kind == Kind::command ? names.commands : names.functions;
        if (std::find(known.begin(), known.end(), entry.name) == known.end())
            problems.push_back("the description of " + what + " names no " + KindWord(entry.kind) +
                               " the engine has");
        if (entry.family.empty())
            problems.push_back(what + " has no family");
        if (entry.forms.empty())
            problems.push_back(what + " has no form");
        if (entry.text.empty())
            problems.push_back(what + " has no description");
        if (entry.example.empty())
            problems.push_back(what + " has no example");
        // A command that still answers "not implemented" would make a whole script fail.
        if (entry.kind == Kind::command && entry.wholeScript && !names.builtCommands.count(entry.name))
            problems.push_back(what + " is not built yet: its example must be a fragment");
    }
    for (const auto& [kind, list] : {std::pair{Kind::command, &names.commands}, std::pair{Kind::function, &names.functions}})
        for (const std::string& name : *list)
            if (!described.count({kind, name}))
                problems.push_back(std::string(KindWord(kind)) + " '" + name + "' has no description");
    return problems;
}

std::string DocCatalogue::Render(Kind kind) const
{
    std::vector<std::string> families;
    std::map<std::string, std::vector<const Entry*>> byFamily;
    for (const Entry& entry : _entries) {
        if (entry.kind != kind)
            continue;
        if (!byFamily.count(entry.family))
            families.push_back(entry.family);
        byFamily[entry.family].push_back(&entry);
    }

    std::string out;
    if (kind == Kind::command) {
        out += "# Script commands\n\n"
               "Every command a script line can start with, grouped by what it is for. A form shows the words "
               "of a line: words in capitals are yours to fill in, words in square brackets may be left out, "
               "and `A|B` means one of the words. Object names in most commands may be a pattern that matches "
               "several objects (see [scripts.md](scripts.md)). A command that fails writes one error line to "
               "`debug.txt` and the script goes on (see [errors.md](errors.md)).\n\n"
               "Examples in a `zavren` block are whole scripts: each runs on its own in a game that holds the "
               "sample game's files. Examples marked *Fragment* show lines from the middle of a game, for "
               "commands that need more around them.\n\n"
               "This page is generated from the engine's command table and the descriptions in "
               "`tools/DocGen/descriptions.txt`; edit those, not this page.\n\n";
    } else {
        out += "# Script functions\n\n"
               "Functions are called inside expressions: in `var`, `if` and the other commands that evaluate, "
               "and inside `{{ }}` anywhere on a line (see [scripts.md](scripts.md)). A form shows the "
               "arguments: words in capitals are yours to fill in, words in square brackets may be left out. "
               "A call with wrong arguments fails with one error line in `debug.txt`, and the expression "
               "gives no value.\n\n"
               "Examples in a `zavren` block are whole scripts that run on their own. This page is generated "
               "from the engine's function table and the descriptions in `tools/DocGen/descriptions.txt`; "
               "edit those, not this page.\n\n";
    }
    out += "## Contents\n\n";
    for (const std::string& family : families)
        out += "- [" + family + "](#" + Anchor(family) + ")\n";
    for (const std::string& family : families) {
        out += "\n## " + family + "\n";
        for (const Entry* entry : byFamily[family]) {
            out += "\n### `" + entry->name + "`\n\n";
            for (const std::string& form : entry->forms)
                out += "    " + form + "\n";
            for (const std::string& paragraph : entry->text)
                out += "\n" + paragraph + "\n";
            if (entry->example.empty())
                continue;
            out += entry->wholeScript ? "\n```zavren\n" : "\n*Fragment:*\n\n```zavren-fragment\n";
            for (const std::string& line : entry->example)
                out += line + "\n";
            out += "```\n";
        }
    }
    return out;
}

std::vector<std::string> FencedBlocks(std::string_view markdown, std::string_view info)
{
    std::vector<std::string> examples;
    std::string* current = nullptr;
    bool inOtherFence = false;
    while (!markdown.empty()) {
        const size_t end = markdown.find('\n');
        const std::string_view line = markdown.substr(0, end);
        markdown.remove_prefix(end == std::string_view::npos ? markdown.size() : end + 1);
        if (StartsWith(line, "```")) {
            // Only a bare fence closes one: a fence line with words inside a block is its text.
            const std::string_view lineInfo = Trim(line.substr(3));
            if (current || inOtherFence) {
                if (!lineInfo.empty()) {
                    if (current) {
                        *current += line;
                        *current += '\n';
                    }
                    continue;
                }
                current = nullptr;
                inOtherFence = false;
            } else if (lineInfo == info) {
                current = &examples.emplace_back();
            } else {
                inOtherFence = true;
            }
            continue;
        }
        if (current) {
            *current += line;
            *current += '\n';
        }
    }
    return examples;
}

}  // namespace zav::Docs
