// The two records a script line travels in (the raw line record ParseHandler::ParseInfo and the
// command record ParseInfo handed to command handlers), the text functions that cut a line into
// commands and tokens, and the line runner that turns one line into executed commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/90.Utility/ScriptPattern.h"

namespace zav {

class Parser;

// Where a line comes from; the numbers are written into saves.
enum class ParseType : int32_t {
    normal = 0,      // read by a parser's line loop from its script
    non_script = 1,  // any other source: branch bodies, scene objects, events, temporaries
    backlog_replay = 2,  // the backlog's voice replay, run outside any script: it cannot wait for a fetch
};

struct ParseInfo {
    // The command as its handler sees it: the tokens joined with single spaces.
    std::wstring line;
    // The same command with only its double-brace expressions evaluated.
    std::wstring line_non_parsed;
    // The command word first.
    std::vector<std::wstring> tokens;
    ParseType parse_type = ParseType::normal;
    // The parser on whose behalf the command runs; -1 for none.
    int32_t source_parser_unique_id = -1;
    bool is_skippable_line = false;
    // What the command before this one answered.
    CommandResult previous_result = CommandResult::success;

    // A record for code that calls a handler directly: the line without its leading blanks, its
    // tokens, and the current parser as source (-1 without a parser). Nothing is evaluated.
    static ParseInfo CreateFromLine(const std::wstring& line);
};

namespace ParseHandler {

// One raw line on its way from its source to the line runner.
struct ParseInfo {
    // Where a non-script line comes from, for reports; empty for script lines.
    std::wstring source;
    // The script line that made what runs this one, as its messages name it: "/scripts/start.txt:12
    // (the timer 'clock' made here)". Empty when no script line did.
    std::wstring made_at;
    // The line exactly as read or built.
    std::wstring line;
    ParseType parse_type = ParseType::non_script;
    // The line lies in the already-read part of its script.
    bool is_skippable_line = false;
    // Used by the manager's temporaries only.
    bool suspend_parsers_until_started = false;
    // The command at which the line's next run starts; only for lines that are not script lines
    // (a script line keeps this in its parser).
    std::optional<int32_t> continue_parsing_command_index;

    static ParseInfo CreateFromLine(std::wstring line, ParseType type = ParseType::non_script);
    // A command line owned by a scene object.
    static ParseInfo CreateFromLine(const std::wstring& objName, std::wstring line);
};

struct TokenizeOptions {
    // A "//" token and the rest of the text become the last token instead of being dropped.
    bool keep_comment = false;
    // Quoted parts become tokens of their own.
    bool split_quotes = false;
};

// The text's tokens: split at white space (never at line breaks), quoted parts kept whole with
// their quotes, a token starting with "//" ends the text. An unterminated quote runs to the end.
std::vector<std::wstring> Line2ZavTokens(std::wstring_view text, TokenizeOptions options = {});
// The line's commands in order, split at a '|' with white space on both sides (or at the end).
// An if, elseif or else line is one command, never split.
std::vector<std::wstring> commands_from_line(std::wstring_view line);
// The tokens from index first on, joined with single spaces; empty at or past the end.
std::wstring JoinTokensFrom(const std::vector<std::wstring>& tokens, size_t first);
// The characters before the first white space; nothing is trimmed.
std::wstring FirstWord(std::wstring_view text);

// ---- The line runner ----
// Every run strips the byte-order mark, block and line comments and the trailing carriage return,
// turns scenario lines into text, applies the line macros, splits the line at " | " and runs its
// commands in order. A line that must wait or run a command again keeps a resume index (in its
// parser for a script line, in the record otherwise) and starts there on its next run.

// A script line read by the line loop of the parser with this unique id; previousResult is the
// result of the line before (4 while a block comment is open).
CommandResult ParseLine(int32_t uniqueId, ParseInfo& info, CommandResult previousResult);
// Runs a command line at once for the current parser, or for the parser with this unique id (the
// current parser stands in when none has it). Never a text line; the record's resume index is
// read and updated.
CommandResult ParseCmdLine(ParseInfo& info);
CommandResult ParseCmdLine(ParseInfo&& info);
CommandResult ParseCmdLine(int32_t uniqueId, ParseInfo& info);
CommandResult ParseCmdLine(int32_t uniqueId, ParseInfo&& info);
// Queues the line as a temporary of the parser manager on behalf of a source parser (-1: the base
// parser of the current screen space); block makes that parser wait until the line has run to its
// end. The temporary's id, or none when nothing stays queued (it already ran through, or was
// refused).
std::optional<int32_t> PushParseCmdLine(int32_t sourceParserUniqueId, ParseInfo info, bool block);
std::optional<int32_t> PushParseCmdLine(ParseInfo info);
// The queueing form the rest of the engine calls.
std::optional<int32_t> RunAsTemporary(ParseInfo info, int32_t sourceParserUniqueId = -1, bool block = false);
// The common body: is_cmd_line is false for the line loop's lines only.
CommandResult ParseLine_Actual(ParseInfo& info, int32_t uniqueId, bool is_cmd_line, CommandResult previousResult);

// The longest text the macros may make of a line or a shown text.
inline constexpr size_t kMaxMacroTextLength = 1'000'000;

// One regular-expression macro applied to the text in place, its pattern compiled once (core thread
// only). A refused pattern and a result longer than kMaxMacroTextLength are logged, naming `who` and
// the pattern; a match too costly for the text is the caller's to log. The text changes only when
// the answer is match.
CoreUtility::ScriptPattern::Result ApplyTextMacro(std::wstring_view who, const std::wstring& pattern,
                                                  const std::wstring& replacement, std::wstring& text);
// The line with every line macro applied, in the order they were defined. Macro definitions and
// the lines of a script that switched macros off come back unchanged. A macro too costly for the
// line is logged once per line and left out; none when a macro made the line longer than
// kMaxMacroTextLength (logged): such a line is not run.
std::optional<std::wstring> ParseScriptLine_withMacros(const std::wstring& line);
// The tokens with the command macro of their first token applied.
std::vector<std::wstring> ApplyCommandMacros(std::vector<std::wstring> tokens);
// Whether the text starts with the lua command's name or token, bare or behind '~'. A plain prefix
// comparison: "luafoo" counts too.
bool IsLuaLine(std::wstring_view text);
// Cuts a "//" comment off the line; slashes inside quotes or right after ':' start none.
void CutLineComment(std::wstring& line);
void CutLineComment();
// Whether the line closes a block comment: trimmed, at least two characters, ending in "*/".
bool EndsCommentBlock(std::wstring_view line);
// After command index of count ran with result: true when the line stops here (a rerun, a fetch,
// or a script line whose parser now waits with commands left). Sets or clears the resume index.
bool HandleCommandResult(ParseInfo& info, CommandResult result, int32_t index, int32_t count, Parser* parser);

// The command line being parsed right now, its source and the place that made it; written by the
// line runner only (a line run inside another's command puts the outer one's back when done).
extern std::wstring cur_parse_line;
extern std::wstring cur_parse_source;
extern std::wstring cur_parse_made_at;

std::wstring GetCurParseLine();
// "cur parse line: …\nscript index: …" and the source when there is one; for the stack dump.
std::wstring GetCurParseLineReport();
// "line: …" and the source when there is one.
std::wstring GetCurParseLineBrief();

}  // namespace ParseHandler

}  // namespace zav
