// One running script: its lines, the position of the line read last, its state and waits, its
// script-local variables and the per-script settings the commands change. The parser manager keeps
// every parser on its stack and gives each one turn per frame through Continue. Core thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Code/00.Core/LineTrackVar.h"
#include "Code/80.Obj/UI/ui_structs.h"
#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/ParserMgr/ParserState.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

// What the manager, the line runner, the temporaries and saves read and keep of a parser.
struct ParserData {
    // How the script was started (command word, path, bookmark, values); shown by the stack dump.
    std::wstring starting_point;
    // Reading is allowed in gameplay mode.
    LineTrackVar<bool> allow_parse{true};
    // Command macros apply to this script's lines.
    LineTrackVar<bool> using_macros{true};
    // Every object the script creates is put on the camera.
    LineTrackVar<bool> auto_on_camera{false};
    // The origin new objects of this script place themselves from.
    LineTrackVar<CoreMath::Vector3f> obj_create_origin;
    // The line at which the text-line handler last tried its wait on a blank line.
    LineTrackVar<int32_t> last_line_tried_blank_autowait{-2};
    // The default images and sounds of buttons.
    LineTrackVar<UIBasicRes> touchable_res;
    // The index on the manager's stack; 0 is the main parser, -1 before the first push.
    int32_t parserIdx = -1;
    // Given by the manager; -1 until then.
    int32_t unique_id = -1;
    // The parser that started this one; -1 for none (and for parallel scripts).
    int32_t source_script_id = -1;
    // Script position at which the parser was made.
    std::wstring created_at;
    // The script line read last (1-based); 0 before the first.
    int32_t readlineno = 0;
    // The command of the current line at which its next run starts; kept by the line runner.
    std::optional<int32_t> continue_parsing_command_index;
    // Unique ids of started main-stack scripts this parser waits for.
    std::unordered_set<int32_t> waiting_for_branch_script_ids;
    // Ids of the temporaries this parser waits for.
    std::unordered_set<int32_t> waiting_for_temp_parse_ids;
    // Read lines as half-open ranges [first, end).
    std::map<int32_t, int32_t> read_ranges;
    // "Mod/", "Patch/" or empty: the overlay the script file came from.
    std::wstring stream_source;
    // The parser runs the message-box dialog's script.
    bool is_dialog_script = false;
};

class Parser : public ParserData, public std::enable_shared_from_this<Parser> {
public:
    // The script's TEMP_LOCAL variables, by exact name.
    using Vars = std::unordered_map<std::wstring, VNVar>;
    // A read range [first, end).
    using ReadRange = std::pair<int32_t, int32_t>;

    // An id containing a '.' is stored as a normalised path; any other id as given. Scripts are
    // made through Create or CreateWithContent.
    explicit Parser(const std::wstring& customId = {});
    Parser(const Parser&) = default;
    Parser& operator=(const Parser&) = default;
    // Logs the parser's end and frees the dialog for a new script when this one ran it.
    ~Parser();

    // Opens a script file (under the data folder). Empty, with one logged error, when the file is
    // missing or is not valid UTF-8.
    static std::shared_ptr<Parser> Create(const std::wstring& customId, const NFilepath& filepath, ScriptType type);
    static std::shared_ptr<Parser> CreateWithContent(const std::wstring& customId, const std::wstring& content,
                                                     ScriptType type);
    // New text, split at line feeds; the position, state and end-of-file flag stay.
    void create_content_from_text(const std::wstring& content);

    // The parser's turn of the frame: ends the waits it checks itself and reads while it may.
    bool Continue(double ms);
    // Reads lines until a stop; with destination >= 1 the main parser reads up to that line whatever
    // it waits for. -1 is no destination. False when reading is forbidden or the engine is closing.
    bool ReadScript(int32_t destination_line_number);
    // The line loop.
    void ReadScript_Parse();
    // Whether the line loop must stop before the next line.
    bool ReadScriptBreak();
    bool IsWaiting();
    // Starts a timed wait of ms milliseconds; a negative ms changes nothing.
    void PauseParserForTime(double ms);
    bool ResetForJump(bool full);
    void ResetLineTracking();
    // The id as a parser stores it: a script path given as id in path form, so every spelling of it
    // names one script; any other id as given.
    static std::wstring StoredCustomId(const std::wstring& customId);
    // word, then target and tokens each after a blank (an empty target adds nothing).
    static std::wstring JoinCommandLine(const std::wstring& word, const std::wstring& target,
                                        const std::vector<std::wstring>& tokens);

    ParserState getParserState() const { return _ParserState; }
    // The only way other code changes the state. Refuses a wait on a parallel script, one wait
    // straight into another and any change after PARSE_SCRIPT_FIN; outside gameplay mode stops and
    // waits are accepted but not applied. True when the request was accepted.
    bool setParserState(ParserState state);

    // ---- Accessors.
    const ParserData& GetData() const { return *this; }
    ParserData& GetData() { return *this; }
    std::wstring getCustomId();
    const NFilepath& getCurScriptFilepath() const { return _filepath_from_zav_top; }
    const std::wstring& getCurline() const { return _curline; }
    // At or past the end of the lines.
    bool isEOF() const;
    // At the end, or (above the main parser) ended by PARSE_SCRIPT_FIN.
    bool IsFinished() const;
    // Makes line n - 1 the current line, so line n is read next.
    bool setNextReadLine(int32_t n);
    // The line after the current one, trimmed; empty at or past the end.
    std::wstring getNextLine() const;
    std::wstring getContent() const { return _content; }
    std::wstring GetWaitBtnPrefix();
    // Replaces the script in place; the position and the state stay.
    void reset_with_content(const NFilepath& filepath, const std::wstring& content);
    const std::vector<std::wstring>& GetLines() const { return _lines; }

    // ---- Jumps.
    // Makes line n the current line (0 is before the first line).
    bool jump_to_line(int32_t n);
    // Makes the first bookmark of that name (from the top, outside comment blocks and text) the
    // current line. False, with the position unchanged, when there is none.
    bool warp_to_bookmark(const std::wstring& bookmark);
    // Whether a script of that text holds the bookmark where a jump would find it. Logs nothing.
    static bool TextHoldsBookmark(const std::wstring& content, const std::wstring& bookmark);
    // Creates the current bookmark line's variables (TEMP_LOCAL) from the jump's values; names
    // without a value are undefined. True when every name was created (or no value was given).
    bool PushScriptVarValues(const std::vector<std::wstring>& values);
    // Replaces the script by another file, at the bookmark when one is given (else before line 1).
    // False, with the parser unchanged, when the file cannot be read, is not UTF-8 or lacks the
    // bookmark.
    bool warp_to_script(const NFilepath& filepath, const std::wstring& bookmark);

    // ---- Read-line tracker.
    // The range nearest the current line and whether the current line counts as read.
    std::pair<std::optional<ReadRange>, bool> GetReadRange();
    // Extends the read ranges for the current line and chooses the text read method.
    void UpdateSkipRange();
    // Replaces the ranges by those stored for this script in the global data; true when found.
    bool LoadCurReadlineTracker();
    // Writes the ranges into the global data; true when written or outside gameplay mode, false
    // for a parser other than the main one.
    bool SaveCurReadlineTracker();

    // ---- Save slots.
    // Appends one "Parser" element to parsersNode. False when a script variable could not be written
    // (the rest of them are then left out).
    bool SaveToData(pugi::xml_node& parsersNode);
    // The parser made again from its script file and moved to its saved line, with its saved ids,
    // waits and variables; empty, after one logged failure, when the element cannot be restored.
    static std::shared_ptr<Parser> CreateFromData(const pugi::xml_node& parser_node);

    // Members in the order the script data is laid out; line-tracked ones keep a per-line history.
    int32_t _readDestLine = 0;
    LineTrackVar<std::wstring> _custom_id;
    NFilepath _filepath_from_zav_top;
    std::wstring _curline;
    std::wstring _content;
    // The check of _content a save writes, made by the first save after the text was set.
    std::optional<std::wstring> _content_check;
    std::vector<std::wstring> _lines;
    // Bookmark names a jump has looked for a second definition of; no part of the script data.
    std::unordered_set<std::wstring> _bookmarks_checked;
    bool _eof_flag = false;
    LineTrackVar<CommandResult> _previous_command_result{CommandResult::success};
    LineTrackVar<bool> parsing_scenario{false};
    LineTrackVar<std::wstring> wait_btn_prefix;
    LineTrackVar<std::unordered_set<std::wstring>> _wait_obj_names;
    ParserState _ParserState = ParserState::FORBID_READ;
    ScriptType _script_type = ScriptType::MAIN_STACK_SCRIPT;
    double _script_delay_ms_total = 0;
    double _script_delay_ms_passed = 0;
    LineTrackVar<Vars> _script_vars;
    LineTrackVar<std::wstring> filepath_prefix;
    std::vector<int32_t> lines_read_this_pass;

    // The script's lines: a line feed ends a line; one at the very end starts no further line.
    static std::vector<std::wstring> SplitLines(const std::wstring& content);
    // SplitLines(content).size(), without making the lines.
    static size_t CountLines(std::wstring_view content);

private:
    // Trims every line-tracked member.
    void TrimLineTracked();
    // Marks the text shown in every text box as waited on.
    static void MarkAllTextboxesWaitedOn();
    // The waits Continue ends itself once their objects are done.
    void ContinueObjectWaits();
    void ReleaseObjectWait();
};

}  // namespace zav
