/*
 * Cuts script text into commands and tokens, builds the records a line travels in, and words the
 * reports about the line being parsed. commands_from_line splits a line at its separating bars,
 * and Line2ZavTokens splits text at white space; both scan once from left to right and remember
 * whether they are inside quotes. The report functions only read the cur_parse globals, so what
 * they say is as current as the last write to those.
 */
#include "Code/88.Managers/ParserMgr/ParseHandler.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

ParseInfo ParseInfo::CreateFromLine(const std::wstring& line)
{
    ParseInfo info;
    info.line = NHelper::trim_lhs(line);
    info.line_non_parsed = info.line;
    // Tokens are cut from the line as given; leading blanks yield none.
    info.tokens = ParseHandler::Line2ZavTokens(line);
    info.parse_type = ParseType::normal;
    if (CParserMgr::Exists()) {
        const Parser* parser = CParserMgr::GetInstance().CurParser();
        if (parser)
            info.source_parser_unique_id = parser->unique_id;
    }
    return info;
}

namespace ParseHandler {

std::wstring cur_parse_line;
std::wstring cur_parse_source;
std::wstring cur_parse_made_at;

namespace {

// A line break is not blank here, so it neither ends a token nor lets a '|' beside it split
// commands.
bool IsBlank(wchar_t c) { return NHelper::isSpaceNotNewline(c); }

// Whether the word names one of the branch commands, whose lines carry their own '|' and are
// never split. Without the command registry only the built-in names count.
bool IsBranchCommandWord(const std::wstring& word)
{
    if (word.empty())
        return false;
    if (!CCommandMgr::Exists())
        return word == L"if" || word == L"elseif" || word == L"else";
    CommandList& commands = CCommandMgr::GetInstance().Commands();
    // Once the registry exists, its commands alone decide and the literal names above are not
    // tried. An empty slot is passed over.
    for (const auto* command : {&commands.vif, &commands.velseif, &commands.velse})
        if (*command && (*command)->tokenMatches(word))
            return true;
    return false;
}

// Removes one tilde at most: "~~x" becomes "~x".
void DropLeadingTilde(std::wstring& text)
{
    if (!text.empty() && text.front() == L'~')
        text.erase(0, 1);
}

}  // namespace

ParseInfo ParseInfo::CreateFromLine(std::wstring line, ParseType type)
{
    ParseInfo info;
    info.line = std::move(line);
    info.parse_type = type;
    return info;
}

ParseInfo ParseInfo::CreateFromLine(const std::wstring& objName, std::wstring line)
{
    ParseInfo info = CreateFromLine(std::move(line), ParseType::non_script);
    info.source = fmt::format(L"obj: '{}'", objName);
    return info;
}

// With split_quotes off, the text `say "a b"c //x` gives `say` and `"a b"c`; with it on, `say`,
// `"a b"` and `c`. The comment is dropped in both cases unless keep_comment is set.
std::vector<std::wstring> Line2ZavTokens(std::wstring_view text, TokenizeOptions options)
{
    std::vector<std::wstring> tokens;
    const size_t n = text.size();
    size_t start = 0;
    bool inQuotes = false;
    // Runs one step past the last character, so the end of the text closes the last token just as
    // a blank would, even inside an open quote.
    for (size_t i = 0; i <= n; ++i) {
        if (inQuotes && i < n) {
            // A quote closes only when the single character before it is not a backslash.
            if (text[i] != L'"' || (i > 0 && text[i - 1] == L'\\'))
                continue;
            inQuotes = false;
            if (options.split_quotes) {
                tokens.emplace_back(text.substr(start, i + 1 - start));
                start = i + 1;
            }
            continue;
        }
        if (i < n && !IsBlank(text[i])) {
            if (text[i] == L'"') {
                inQuotes = true;
                if (options.split_quotes) {
                    if (i > start)
                        tokens.emplace_back(text.substr(start, i - start));
                    // What stood before the quote has been stored, so the next token starts at the
                    // quote itself.
                    start = i;
                }
            }
            continue;
        }
        // White space or the end of the text ends the gathered token.
        if (i > start) {
            const std::wstring_view token = text.substr(start, i - start);
            // Tested on a finished token's first two characters only, so slashes further in, as in
            // `a//b`, start no comment.
            if (token.size() >= 2 && token.substr(0, 2) == L"//") {
                if (options.keep_comment)
                    tokens.emplace_back(text.substr(start));
                return tokens;
            }
            tokens.emplace_back(token);
        }
        // In a run of blanks start moves along with i, so no empty token is stored.
        start = i + 1;
    }
    return tokens;
}

std::vector<std::wstring> commands_from_line(std::wstring_view line)
{
    std::vector<std::wstring> commands;
    std::wstring text = NHelper::trim_lhs(line);
    if (text.empty())
        return commands;
    // Must come before the branch test, or "~if" would not be recognised and its line would be
    // split.
    DropLeadingTilde(text);
    if (IsBranchCommandWord(FirstWord(text))) {
        commands.push_back(std::move(text));
        return commands;
    }

    // Takes the gathered text with its closing '|' still on it. For `a  | b` it gets "a  |", drops
    // the bar and one blank, and stores "a "; the rest, " b", is stored as "b".
    auto finish = [&commands](std::wstring& command) {
        if (command.empty())
            return;
        if (command.back() == L'|') {
            command.pop_back();
            // One blank belongs to the separator; the rest of the trailing white space stays.
            if (!command.empty() && IsBlank(command.back()))
                command.pop_back();
        }
        std::wstring cleaned = NHelper::trim_lhs(command);
        DropLeadingTilde(cleaned);
        // Nothing is stored for an empty stretch, so `a | | b` gives just two commands.
        if (!cleaned.empty())
            commands.push_back(std::move(cleaned));
        command.clear();
    };

    std::wstring current;
    bool inQuotes = false;
    // No depth is counted: the first ')' clears it.
    bool inParens = false;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const wchar_t c = text[i];
        // Added before the tests below, because finish expects the separator at the end of the
        // text.
        current += c;
        if (c == L'"') {
            // Parentheses inside quotes are ignored, so an unpaired '(' in a quoted text does not
            // keep a later '|' from splitting.
            inQuotes = !inQuotes;
        } else if (!inQuotes && c == L'(') {
            inParens = true;
        } else if (!inQuotes && c == L')') {
            inParens = false;
        } else if (c == L'|' && i > 0 && IsBlank(text[i - 1]) && (i + 1 == n || IsBlank(text[i + 1])) && !inQuotes
                   && !inParens) {
            finish(current);
        }
    }
    // The last command has no separator after it; when the line ended with one, current is empty
    // and nothing is added.
    finish(current);
    return commands;
}

std::wstring JoinTokensFrom(const std::vector<std::wstring>& tokens, size_t first)
{
    std::wstring joined;
    for (size_t i = first; i < tokens.size(); ++i) {
        if (i > first)
            joined += L' ';
        joined += tokens[i];
    }
    return joined;
}

// A text that starts with a blank gives an empty word, which IsBranchCommandWord answers with
// false, so callers trim first.
std::wstring FirstWord(std::wstring_view text)
{
    size_t end = 0;
    while (end < text.size() && !IsBlank(text[end]))
        ++end;
    return std::wstring(text.substr(0, end));
}

// Returns a copy, which stays as it is when another line overwrites the global.
std::wstring GetCurParseLine() { return cur_parse_line; }

std::wstring GetCurParseLineReport()
{
    // The report goes into failed-check reports, so it asks no lookup that could fail a check.
    int32_t index = -1;
    if (CParserMgr::Exists()) {
        const CParserMgr& mgr = CParserMgr::GetInstance();
        // The current index may briefly point past the top while a caller pops and restores it.
        if (const std::shared_ptr<Parser> parser = mgr.GetParserAtIndex_Optional(mgr.GetCurParserIndex()))
            index = parser->parserIdx;
    }
    // The index stays -1 without a parser manager or when no parser stands at the current index.
    std::wstring report = fmt::format(L"cur parse line: {}\nscript index: {}", cur_parse_line, index);
    if (!cur_parse_source.empty())
        report += fmt::format(L"\nsource: {}", cur_parse_source);
    return report;
}

// Reads the globals alone and needs no parser manager.
std::wstring GetCurParseLineBrief()
{
    std::wstring brief = fmt::format(L"line: {}", cur_parse_line);
    if (!cur_parse_source.empty())
        brief += fmt::format(L", source: {}", cur_parse_source);
    return brief;
}

}  // namespace ParseHandler

}  // namespace zav
