/*
 * Builds a script from a file or from text, then reads it line by line until a wait, a yield, a
 * limit or its end. Continue is the timed entry: it ends waits whose cause is gone and calls
 * ReadScript, whose loop in ReadScript_Parse asks ReadScriptBreak before each line and hands the
 * line to ParseHandler::ParseLine. _ParserState ties these together: commands change it through
 * setParserState, which may refuse, while the reader also writes it directly. Between reads
 * readlineno is the 1-based number of the last line finished.
 */
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/80.Obj/Text/Textbox/sTextbox.h"
#include "Code/80.Obj/UI/Dialog/NDialog.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Os.h"
#include "Platform/Utf8.h"

namespace zav {

namespace {

// States are compared by number, so the order of the enumerators matters: moving one in or out of
// a range changes which states count as waits in the tests below.
bool InRange(ParserState state, int lo, int hi)
{
    const int v = static_cast<int>(state);
    return v >= lo && v <= hi;
}

bool IsGameplayMode() { return CoreHelper::CoreVars().gameplaymode.load(); }

// The headless host reads a script through in one go. The shell and the core variables both carry
// the application type.
bool IsHeadlessHost()
{
    return CoreHelper::App().GetAppType() == 3 || CoreHelper::CoreVars().app_type.load() == 3;
}

TextReadMethod CurTextReadMethod()
{
    return CoreHelper::SysVars_Exists() ? CoreHelper::SysVars().sysTextReadMethod : TextReadMethod::normal;
}

void SetTextReadMethod(TextReadMethod method)
{
    if (CoreHelper::SysVars_Exists())
        CoreHelper::SysVars().sysTextReadMethod = method;
}

const wchar_t* const kSkipOnVar = L"vn_sysTextSkipOn";

// Empty while the variable does not exist.
std::optional<bool> CurSkipOn()
{
    if (!CoreHelper::SysVars_Exists())
        return std::nullopt;
    const auto& vars = CoreHelper::SysVars().user_vars.getCurVal().el;
    const auto found = vars.find(kSkipOnVar);
    if (found == vars.end())
        return std::nullopt;
    return found->second.GetBool();
}

void RestoreSkipOn(std::optional<bool> remembered)
{
    // Only a change is written back, so reading a line leaves no history entry behind.
    if (!remembered || CurSkipOn() == remembered)
        return;
    auto& vars = CoreHelper::SysVars().user_vars.getCurValMod().el;
    if (auto found = vars.find(kSkipOnVar); found != vars.end())
        found->second.SetFromBool(*remembered);
}

}  // namespace

std::wstring Parser::StoredCustomId(const std::wstring& customId)
{
    // An id with a dot is taken as a file path and stored in the form NFilepath gives it; an id
    // such as `menu` stays as it is.
    return customId.find(L'.') != std::wstring::npos ? NFilepath(customId).GetFilepathFromTop() : customId;
}

Parser::Parser(const std::wstring& customId)
{
    _custom_id.reset(StoredCustomId(customId));
    created_at = CLocation().GetCreatedAt();
    obj_create_origin.reset(CoreHelper::CoreVars().origin_default);
}

Parser::~Parser()
{
    // No trim here: the parser may go while the manager itself is being destroyed.
    const auto& history = _custom_id.getMap();
    // The last entry of the history is the newest value; without any entry the default stands.
    const std::wstring& id = history.empty() ? _custom_id.getDefaultVal() : history.rbegin()->second;
    ZAV_LOG(L"Parser destroyed. filename: '{}'. id: '{}'", _filepath_from_zav_top.GetFilepathFromTop(), id);
    ZAV_LOG(L"--------------------------------------\n\n");
    if (is_dialog_script && NDialog::Exists())
        NDialog::GetInstance()._active = false;
}

std::shared_ptr<Parser> Parser::Create(const std::wstring& customId, const NFilepath& filepath, ScriptType type)
{
    const std::wstring& path = filepath.GetFilepathFromTop();
    LogClockPassed clock(fmt::format(L"Parser::Create: {}", path), 0.5f);

    std::shared_ptr<NStream> stream;
    if (CStreamLoadMgr::Exists())
        stream = CStreamLoadMgr::GetInstance().get_stream_createIfNone(filepath, StreamLifetime::temporary,
                                                                      CStreamLoadMgr::GetPath::data_dir);
    // The possible reasons are tried from the most specific to the least, so that an empty file is
    // not logged as a missing one. The caller gets an empty pointer in each case.
    if (!stream) {
        if (!CStreamLoadMgr::LoadRefusal().empty())
            ZAV_LOG_ERROR(L"script: {} refused: {}", path, CStreamLoadMgr::LoadRefusal());
        else if (CStreamLoadMgr::Exists() &&
                 CStreamLoadMgr::GetInstance().IsEmptyFile(filepath, CStreamLoadMgr::GetPath::data_dir))
            ZAV_LOG_ERROR(L"script: {} is empty", path);
        else
            ZAV_LOG_ERROR(L"script: {} does not exist", path);
        return {};
    }
    // A script that is not UTF-8 would run as some placeholder text; refuse it like a missing one.
    if (const size_t bad = stream->FirstInvalidUtf8(); bad != std::string_view::npos) {
        ZAV_LOG_ERROR(L"script: {} is not valid UTF-8 text (byte offset: {})", path, bad);
        return {};
    }
    const std::shared_ptr<const std::wstring> text = stream->GetWideText();

    // Comes before the check value, the path and the source are filled in, because it clears the
    // check value and sets a placeholder path of its own.
    std::shared_ptr<Parser> parser = CreateWithContent(customId, text ? *text : std::wstring(), type);
    // A load has checked this text against the save already: its next save need not hash it again.
    if (const std::wstring* check = stream->FindTextCheck())
        parser->_content_check = *check;
    parser->_filepath_from_zav_top = filepath;
    parser->stream_source = stream->GetSource();
    ZAV_LOG(L"\n\n--------------------------------------\n");
    ZAV_LOG(L"Parser created. filepath: {}", path);
    return parser;
}

std::shared_ptr<Parser> Parser::CreateWithContent(const std::wstring& customId, const std::wstring& content,
                                                  ScriptType type)
{
    // Shared ownership is needed from the start: ReadScript locks a pointer to itself to stay
    // alive during a read.
    auto parser = std::make_shared<Parser>(customId);
    parser->_filepath_from_zav_top = NFilepath(L"Parser::CreateWithContent");
    // Written directly, because setParserState would refuse PARSE_FIN for a script that is not on
    // the main stack. The new script stands still until its state becomes PARSE_CONT, the one
    // state in which Continue starts reading without a timer.
    parser->_ParserState = ParserState::PARSE_FIN;
    parser->_script_type = type;
    parser->parsing_scenario.setCurVal(false);
    parser->create_content_from_text(content);
    return parser;
}

void Parser::create_content_from_text(const std::wstring& content)
{
    LogClockPassed clock(L"Parser::create_content_from_text", 0.1f);
    _content = content;
    // The check value and the checked bookmarks describe the old text, so they go whenever the
    // text is replaced.
    _content_check.reset();
    _lines = SplitLines(_content);
    _bookmarks_checked.clear();
}

std::vector<std::wstring> Parser::SplitLines(const std::wstring& content)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    // `a\n\nb` gives the three lines `a`, an empty one and `b`, while `a\n` gives one, since a
    // final line feed opens no further line. Empty content gives no lines. A carriage return stays
    // at the end of its line.
    while (start < content.size()) {
        const size_t end = content.find(L'\n', start);
        if (end == std::wstring::npos) {
            lines.emplace_back(content, start);
            break;
        }
        lines.emplace_back(content, start, end - start);
        start = end + 1;
    }
    return lines;
}

size_t Parser::CountLines(std::wstring_view content)
{
    const auto feeds = static_cast<size_t>(std::count(content.begin(), content.end(), L'\n'));
    // Has to agree with SplitLines: `a\nb` has one feed and an open last line, which makes 2,
    // `a\n` makes 1 and empty content 0.
    return feeds + (!content.empty() && content.back() != L'\n' ? 1 : 0);
}

// The tests run from refusals to effects, so a refused request leaves the text boxes, the line
// count and the state alone. A true result does not prove that the state changed: outside gameplay
// mode a stop or wait is accepted and then passed over.
bool Parser::setParserState(ParserState state)
{
    const ParserState cur = _ParserState;

    if (state == ParserState::PARSE_FIN && _script_type != ScriptType::MAIN_STACK_SCRIPT) {
        ZAV_LOG_ERROR(L"cannot wait on non main stack script. parserIdx: {}", parserIdx);
        return false;
    }
    // A parser never moves from one wait straight into another; a timed pause after the text is
    // shown is the one exception.
    if (InRange(state, 8, 31) && InRange(cur, 8, 31)
        && !(cur == ParserState::WAIT_TEXTDISPLAYFIN && state == ParserState::WAIT_TIME)) {
        ZAV_LOG_ERROR(L"invalid operation. trying to set parser state: {} from state: {}", ParserStateToString(state),
                      ParserStateToString(cur));
        return false;
    }
    if (state != ParserState::PARSE_CONT && state != ParserState::PARSE_FIN && state != ParserState::PARSE_SCRIPT_FIN
        && state != ParserState::TRY_WAIT_CMDFIN)
        ZAV_LOG(L"setting parser idx: {} to new state: {}", parserIdx, ParserStateToString(state));
    // PARSE_SCRIPT_FIN is final through this function.
    if (cur == ParserState::PARSE_SCRIPT_FIN) {
        ZAV_LOG_WARNING(L"[Parser::setParserState] parser state currently: PARSE_SCRIPT_FIN. preventing state change");
        return false;
    }

    const CoreVariables& vars = CoreHelper::CoreVars();
    // The main parser has three outcomes: refused for application type 1, accepted without effect
    // outside gameplay mode, and otherwise turned into PARSE_FIN, which then passes through the
    // steps below like any other stop.
    if (state == ParserState::PARSE_SCRIPT_FIN && parserIdx == 0) {
        if (vars.app_type.load() == 1) {
            ZAV_LOG_ERROR(L"script_fin should not be used in script index 0.");
            return false;
        }
        if (!vars.gameplaymode.load())
            return true;
        // The main script of an editor host stops instead of ending.
        state = ParserState::PARSE_FIN;
    }

    // Whatever the text boxes show now has been waited on by the reader.
    if (state == ParserState::PARSE_FIN || InRange(state, 9, 22))
        MarkAllTextboxesWaitedOn();

    if (state == ParserState::PARSE_FIN || InRange(state, 8, 29)) {
        // A stop or wait breaks up a run of lines, so the count behind the line limit starts
        // again. This comes before the return for non-gameplay hosts, so their counts restart as
        // well.
        if (CParserMgr::Exists())
            CParserMgr::GetInstance().ResetReadLinesSinceWait();
        // Outside gameplay mode a script never stops or waits: it runs through.
        if (!vars.gameplaymode.load())
            return true;
    }

    _ParserState = state;
    return true;
}

void Parser::MarkAllTextboxesWaitedOn()
{
    for (const std::shared_ptr<NObj>& obj : CObjHelper::getObjsWithNTypes({NType::text, NType::textbox})) {
        // Objects of these types that are not sTextbox state objects fail the cast and are passed
        // over.
        if (auto* box = dynamic_cast<StateObj<sTextbox>*>(obj.get()))
            box->GetState(NStateGetMethod::PUSH).formatSettings.wait_called_for_text = true;
    }
}

void Parser::PauseParserForTime(double ms)
{
    // A negative time does nothing. Zero does enter the wait, which the next Continue that gets to
    // the timer ends at once, but it does not mark the text box below. The new times are stored
    // first and put back if the wait is refused.
    if (ms >= 0) {
        const double prevTotal = _script_delay_ms_total;
        const double prevPassed = _script_delay_ms_passed;
        _script_delay_ms_total = ms;
        _script_delay_ms_passed = 0;
        // A refused wait must not restart the running one with the new length.
        if (!setParserState(ParserState::WAIT_TIME)) {
            _script_delay_ms_total = prevTotal;
            _script_delay_ms_passed = prevPassed;
        }
    }
    if (ms > 0 && CoreHelper::SysVars_Exists()) {
        if (auto* box = dynamic_cast<StateObj<sTextbox>*>(CoreHelper::SysVars().GetCurrentScreenspaceObj().get()))
            box->GetState(NStateGetMethod::PUSH).formatSettings.wait_called_for_text = true;
    }
}

// Continue runs this before it looks at waits and reading, so a new line-tracked field belongs in
// this list too.
void Parser::TrimLineTracked()
{
    _custom_id.trim();
    _previous_command_result.trim();
    parsing_scenario.trim();
    wait_btn_prefix.trim();
    _wait_obj_names.trim();
    _script_vars.trim();
    filepath_prefix.trim();
    allow_parse.trim();
    using_macros.trim();
    auto_on_camera.trim();
    obj_create_origin.trim();
    last_line_tried_blank_autowait.trim();
    touchable_res.trim();
}

void Parser::ReleaseObjectWait()
{
    // The names are cleared along with the wait, so the next object wait starts without them.
    _wait_obj_names.setCurVal({});
    setParserState(ParserState::PARSE_CONT);
}

void Parser::ContinueObjectWaits()
{
    switch (_ParserState) {
    case ParserState::WAIT_OBJECT_DESTRUCTION:
        // One object that still exists keeps the wait. When none is left, or the list is empty,
        // the wait ends in this same call.
        for (const std::wstring& name : _wait_obj_names.getCurVal()) {
            if (CObjHelper::getObjWithName(name))
                return;
        }
        ReleaseObjectWait();
        return;
    case ParserState::WAIT_ANIMATION_FINISH:
        for (const std::wstring& name : _wait_obj_names.getCurVal()) {
            const std::shared_ptr<NObj> obj = CObjHelper::getObjWithName(name);
            // A missing object, or one without an animation component, counts as finished;
            // otherwise a deleted object would hold the script for good.
            if (!obj)
                continue;
            const auto* anim = obj->GetAbstractState().TryGetComponent<CSpriteAnimationCtrl>();
            if (anim && anim->IsAnimationRunning())
                return;
        }
        ReleaseObjectWait();
        return;
    case ParserState::WAIT_TWEEN_FINISH:
        if (CObjHelper::have_objs_finished_tweening(_wait_obj_names.getCurVal()))
            ReleaseObjectWait();
        return;
    default:
        // Names can be left over when a wait ended by another way than ReleaseObjectWait. The test
        // for empty spares a write on each call.
        if (!_wait_obj_names.getCurVal().empty())
            _wait_obj_names.setCurVal({});
        return;
    }
}

// Each wait is first checked against its cause and lifted if that is gone, so a script can be
// released and read on within the same call. False means a parser without id or path, or a read
// that failed; a script that is waiting or finished returns true.
bool Parser::Continue(double ms)
{
    if (_custom_id.getCurVal().empty() || _filepath_from_zav_top.IsUndefined()) {
        ReportFailedCheck("!_custom_id.getCurVal().empty() && !_filepath_from_zav_top.empty()", __FILE__, __LINE__,
                          "Continue", {});
        return false;
    }
    if (IsFinished())
        return true;

    TrimLineTracked();
    if (_ParserState != ParserState::WAIT_BTNSEL && !wait_btn_prefix.getCurVal().empty())
        wait_btn_prefix.setCurVal(std::wstring());

    ContinueObjectWaits();

    if (_ParserState == ParserState::WAIT_ASYNC_RESOURCE_FETCH
        || _ParserState == ParserState::WAIT_THREADED_RESOURCE_FETCH) {
        // The wait lasts until the stream loader is idle as a whole, not until one given resource
        // is in. Without a loader it ends at once.
        if (CStreamLoadMgr::Exists() && !CStreamLoadMgr::GetInstance().IsIdle())
            return true;
        setParserState(ParserState::PARSE_CONT);
    }
    if (_ParserState == ParserState::WAIT_PARSE_EVENT
        && !(CoreMgr::Exists() && CoreMgr::GetInstance().HasQueuedEventOfKind(EventFunctionKind::parse_event)))
        setParserState(ParserState::PARSE_CONT);
    if (_ParserState == ParserState::ENGINE_STATE_YIELD && CoreHelper::CoreVars().engineState == EngineState::normal)
        setParserState(ParserState::PARSE_CONT);
    // These two yields have no cause to check: lasting until the next Continue is their whole
    // purpose, which gives the frame back.
    if (_ParserState == ParserState::PARALLEL_SCRIPT_YIELD || _ParserState == ParserState::WAIT_CORE_UPDATE)
        setParserState(ParserState::PARSE_CONT);

    if (!IsGameplayMode()) {
        // An editor host reads through ReadScript only.
        allow_parse.setCurVal(true);
        waiting_for_branch_script_ids.clear();
        waiting_for_temp_parse_ids.clear();
        return true;
    }

    // While a branch script or a queued line is awaited, nothing is read and the timer does not
    // advance either, so a timed pause keeps its remaining length.
    if (allow_parse.getCurVal() && waiting_for_branch_script_ids.empty() && waiting_for_temp_parse_ids.empty()) {
        if (_ParserState == ParserState::WAIT_TIME) {
            _script_delay_ms_passed += ms;
            // With a total of 100 and calls of 40 each, the sum reaches 120 on the third call and
            // reading goes on in that call; the extra 20 are dropped. Read-skip mode ends the
            // pause on the first call that gets here.
            if (_script_delay_ms_passed >= _script_delay_ms_total || CurTextReadMethod() == TextReadMethod::read_skip) {
                ZAV_LOG(L"[Parser:Continue] WAIT TIME COMPLETE. duration:{}ms (actual:{}ms)", _script_delay_ms_total,
                        _script_delay_ms_passed);
                _ParserState = ParserState::PARSE_CONT;
                _script_delay_ms_total = 0;
                _script_delay_ms_passed = 0;
                return ReadScript(-1);
            }
        }
        else if (_ParserState == ParserState::PARSE_CONT)
            return ReadScript(-1);
    }
    return true;
}

bool Parser::ReadScript(int32_t destination_line_number)
{
    if (CoreHelper::CoreVars().gameover.load() || _ParserState == ParserState::FORBID_READ)
        return false;
    // A command of the line may drop this parser from the stack; it must live to the end of the read.
    const std::shared_ptr<Parser> keepAlive = weak_from_this().lock();

    const auto start = std::chrono::steady_clock::now();
    const int32_t from = readlineno;
    // Kept in a member because ReadScriptBreak tests it before each line; -1 means no destination.
    // The check after the read finds out whether it was changed on the way.
    _readDestLine = destination_line_number;
    // Outside gameplay mode whatever stopped the last read is overridden, so each call reads on.
    if (!IsGameplayMode())
        _ParserState = ParserState::PARSE_CONT;

    ReadScript_Parse();

    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    int32_t mainLine = -1;
    if (CParserMgr::Exists()) {
        if (const std::shared_ptr<Parser> mainParser = CParserMgr::GetInstance().GetParserAtIndex_Optional(0))
            mainLine = mainParser->readlineno;
    }
    ZAV_LOG(L"[Parser::ReadScript] duration:{}ms. script:'{}'(idx:{}) read until line:{} (from:{}) (main:{}) "
            L"(read mode:{}) \n\n",
            static_cast<float>(micros) / 1000.0f, _filepath_from_zav_top.GetFilepathFromTop(), parserIdx, readlineno,
            from, mainLine, static_cast<int>(CurTextReadMethod()));

    if (destination_line_number >= 1 && !isEOF() && _readDestLine != destination_line_number) {
        ReportFailedCheck("destination_line_number == _readDestLine", __FILE__, __LINE__, "ReadScript", {});
        return false;
    }
    return true;
}

// True ends the reading loop. The order of the tests matters: a finished script comes first,
// requests from outside come before the script's own state, and the end of the text is found
// before a line is fetched. Several branches also set the state that tells Continue how to go on.
bool Parser::ReadScriptBreak()
{
    if (_ParserState == ParserState::PARSE_SCRIPT_FIN)
        return true;
    const CoreVariables& vars = CoreHelper::CoreVars();
    // A request from the system is honoured between two lines: a loop of lines that each wait for
    // another thread (saves) would otherwise hold the player for thousands of them.
    if (vars.gameover.load() || vars.engineState != EngineState::normal || Os::TerminationRequested()) {
        // A wait the last line just set is kept; only reading gives way.
        if (_ParserState == ParserState::PARSE_CONT)
            _ParserState = ParserState::ENGINE_STATE_YIELD;
        return true;
    }
    if (vars.IsParseHaltRequested()) {
        _ParserState = ParserState::PARSE_FIN;
        return true;
    }
    if (isEOF()) {
        // When the last line started a wait, the script has not ended yet: the end is recorded by
        // the first read after the wait, so a waiting caller keeps waiting until then.
        if (_ParserState != ParserState::PARSE_CONT || IsWaiting())
            return true;
        ZAV_LOG(L"[Parser::ReadScriptBreak] end of file");
        _ParserState = ParserState::PARSE_FIN;
        _eof_flag = true;
        return true;
    }
    if (parserIdx == 0 && _readDestLine != -1) {
        // The destination line itself is still read: for destination 10 the loop stops when
        // readlineno is 11, and the step back at the end of ReadScript_Parse leaves it at 10.
        if (readlineno > _readDestLine)
            return true;
        // Reading towards a destination line passes over every wait and yield.
        _ParserState = ParserState::PARSE_CONT;
        return false;
    }
    // Asked before the state is compared, because a parser can wait for a branch script or a
    // queued line while its state is still PARSE_CONT.
    if (IsWaiting())
        return true;
    if (_ParserState == ParserState::PARSE_CONT)
        return false;
    ZAV_LOG(L"[Parser::ReadScriptBreak] _ParserState != PARSE_CONT. _ParserState:{}",
            ParserStateToString(_ParserState));
    return true;
}

bool Parser::IsWaiting()
{
    // Waiting does not depend on the state alone: ids in either of these sets hold the parser in
    // any state.
    if (!waiting_for_branch_script_ids.empty() || !waiting_for_temp_parse_ids.empty())
        return true;
    if (_ParserState == ParserState::WAIT_PARSE_EVENT && CoreMgr::Exists()
        && CoreMgr::GetInstance().HasQueuedEventOfKind(EventFunctionKind::parse_event))
        return true;
    // The range ends at 29, while setParserState bars wait-to-wait moves up to 31. States 30 and
    // 31 therefore do not count as waiting here, but they still stop ReadScriptBreak, as they are
    // not PARSE_CONT.
    if (InRange(_ParserState, 8, 29)) {
        ZAV_LOG(L"parser wait event. _ParserState:{}", ParserStateToString(_ParserState));
        return true;
    }
    return false;
}

namespace {

// Counts a line towards the limit; true when the limit is reached, after reporting it once.
bool CountLineAndCheckLimit()
{
    if (!CParserMgr::Exists())
        return false;
    CParserMgr& mgr = CParserMgr::GetInstance();
    mgr.CountReadLine();
    if (!mgr.ReadLineLimitReached())
        return false;
    // The limit keeps returning true once it is reached; the flag only holds back a repeated
    // message.
    if (!mgr.IsLineLimitReported()) {
        const std::wstring text = fmt::format(
            L"Parser::ReadScript_Parse breaking. potential infinite loop: read more than limited line count: {}\n"
            L"script may be left in undefined state.",
            CParserMgr::GetReadLineLimit());
        const CoreVariables& vars = CoreHelper::CoreVars();
        if (vars.app_type.load() == 2 && !vars.gameplaymode.load())
            ReportFailedCheck("false", __FILE__, __LINE__, "ReadScript_Parse", CheckDetail::InfoText(text));
        else
            ZAV_LOG_ERROR(L"{}", text);
        mgr.SetLineLimitReported();
    }
    return true;
}

}  // namespace

// The inner loop reads lines until something breaks it. The outer loop goes round again only
// outside gameplay mode, to finish a line that stopped at one of its commands; in gameplay mode
// the next Continue does that.
void Parser::ReadScript_Parse()
{
    bool did_work = false;
    bool left_partly = false;

    for (;;) {
        readlineno += 1;
        for (;;) {
            if (ReadScriptBreak())
                break;

            // Give the frame back after a line that did work.
            if (did_work && IsGameplayMode() && !IsHeadlessHost()) {
                // A parallel script gives way after each line that did work, the main stack only
                // when frame work is due. Both states are lifted by the next Continue.
                if (_script_type == ScriptType::PARALLEL_SCRIPT) {
                    _ParserState = ParserState::PARALLEL_SCRIPT_YIELD;
                    break;
                }
                if (CTimeMgr::Exists() && CTimeMgr::GetInstance().IsFrameWorkDue()) {
                    _ParserState = ParserState::WAIT_CORE_UPDATE;
                    break;
                }
            }

            // These values are remembered so that a jump can be noticed after the line, and so
            // that a skip change made by a line that is not finished can be undone.
            const NFilepath pathBefore = _filepath_from_zav_top;
            const std::optional<bool> skipOnBefore = CurSkipOn();
            const TextReadMethod readMethodBefore = CurTextReadMethod();
            const int32_t line_before = readlineno;

            UpdateSkipRange();
            _previous_command_result.trim();
            parsing_scenario.trim();

            if (isEOF()) {
                ReportFailedCheck("!isEOF()", __FILE__, __LINE__, "ReadScript_Parse", {});
                return;
            }
            _curline = _lines[static_cast<size_t>(readlineno - 1)];
            if (IsGameplayMode() || parserIdx > 0)
                lines_read_this_pass.push_back(readlineno);
            else
                lines_read_this_pass.clear();

            ParseHandler::ParseInfo record = ParseHandler::ParseInfo::CreateFromLine(std::wstring(_curline));
            record.parse_type = ParseType::normal;
            record.is_skippable_line = GetReadRange().second;

            // Taken before the call because the result is overwritten after it. Handing it on is
            // what carries a block comment from line to line: success_no_action goes in and comes
            // out until a line ends the comment.
            const CommandResult resultBefore = _previous_command_result.getCurVal();
            const CommandResult result = ParseHandler::ParseLine(unique_id, record, resultBefore);
            _previous_command_result.setCurVal(result);

            // The index is set when a command asked to run again or started a wait with commands
            // still behind it. Leaving before the increment is what makes the next pass read this
            // same line.
            if (continue_parsing_command_index) {
                // The line resumes at its stopping command on the next pass.
                RestoreSkipOn(skipOnBefore);
                SetTextReadMethod(readMethodBefore);
                left_partly = true;
                break;
            }

            if (parserIdx == 0 && (readlineno != line_before || _filepath_from_zav_top != pathBefore)) {
                // A jump: the skip state belongs to the new position.
                RestoreSkipOn(skipOnBefore);
                SetTextReadMethod(readMethodBefore);
                UpdateSkipRange();
            }
            readlineno += 1;
            const CommandResult last = _previous_command_result.getCurVal();
            if (!did_work && last != CommandResult::success_blank_command_line
                && last != CommandResult::success_no_action)
                did_work = true;
            // Blank lines, line comments and the inside of a block comment run nothing and cannot
            // loop: only lines that run a command count towards the limit.
            const bool ranNothing = resultBefore == CommandResult::success_no_action
                                    || result == CommandResult::success_blank_command_line;
            // The order of the two tests matters, since the second one also counts: a line that
            // ran nothing must not reach it.
            if (!ranNothing && CountLineAndCheckLimit()) {
                _ParserState = ParserState::PARSE_FIN_MAYBE_INFINITE_LOOP;
                break;
            }
        }
        readlineno -= 1;

        // An editor host runs a partly run line to its end within the call. Each run again counts
        // as a read line, so a command that always asks to run again ends at the line limit.
        if (IsGameplayMode() || !left_partly)
            return;
        left_partly = false;
        _eof_flag = false;
        if (CountLineAndCheckLimit()) {
            _ParserState = ParserState::PARSE_FIN_MAYBE_INFINITE_LOOP;
            return;
        }
    }
}

bool Parser::ResetForJump(bool full)
{
    // The index belongs to the line being left; kept, it would make the target line start at a
    // later command. A jump that is not full stops after this and the autowait mark, so the
    // script's variables and macro setting live on.
    continue_parsing_command_index.reset();
    last_line_tried_blank_autowait.setCurVal(last_line_tried_blank_autowait.getDefaultVal());
    if (!full)
        return true;
    _script_vars.setCurVal(_script_vars.getDefaultVal());
    using_macros.setCurVal(using_macros.getDefaultVal());
    lines_read_this_pass.clear();
    ResetLineTracking();
    return true;
}

void Parser::ResetLineTracking()
{
    auto_on_camera.setCurVal(auto_on_camera.getDefaultVal());
    obj_create_origin.setCurVal(obj_create_origin.getDefaultVal());
    touchable_res.setCurVal(touchable_res.getDefaultVal());
}

std::wstring Parser::JoinCommandLine(const std::wstring& word, const std::wstring& target,
                                     const std::vector<std::wstring>& tokens)
{
    std::wstring line = word;
    // An empty target is left out together with its blank: `go`, no target and the tokens `x`, `y`
    // give `go x y`. Tokens are joined as they are, without quotes, so one that contains a blank
    // can no longer be told from two.
    if (!target.empty()) {
        line += L' ';
        line += target;
    }
    for (const std::wstring& token : tokens) {
        line += L' ';
        line += token;
    }
    return line;
}

}  // namespace zav
