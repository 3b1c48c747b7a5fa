// The backlog's text box, its view (scrolling, the page of lines, showing and hiding) and its
// voice-replay and jump buttons.
#include <algorithm>
#include <map>
#include <utility>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/80.Obj/UI/Button/NButton.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/LogMgr/LogClockPassed.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/LocationLock.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// A script waiting for the reader's choice or input must not be let go by closing the backlog.
bool KeepsWaitingAtClose(ParserState state)
{
    return state == ParserState::PARSE_FIN || state == ParserState::WAIT_BTNSEL ||
           state == ParserState::WAIT_MSGBOXSEL || state == ParserState::WAIT_TEXTINPUT;
}

std::wstring ConfigCommandName()
{
    if (!CCommandMgr::Exists())
        return L"backlogConfig";
    return CCommandMgr::GetInstance().Commands().backlogConfig->getCommandToken();
}

// The k-th entry from the first line of the view on, with its row, while it lies in the view.
template <typename Value>
std::pair<int32_t, const Value*> EntryInView(const std::map<int32_t, Value>& entries, int32_t k, int32_t first,
                                             int32_t rows)
{
    if (k < 0 || rows < 0)
        return {-1, nullptr};
    auto entry = entries.lower_bound(first);
    for (int32_t i = 0; i < k && entry != entries.end(); ++i)
        ++entry;
    if (entry == entries.end() || entry->first >= first + rows)
        return {-1, nullptr};
    return {entry->first - first, &entry->second};
}

}  // namespace

bool NBacklog::init_with_textbox(const std::shared_ptr<NTextbox>& box)
{
    if (!box) {
        CHECK_FAILED("pTargetTextbox");
        return false;
    }
    sTextbox& state = box->GetState();
    const TextboxFormatSettings& settings = state.formatSettings;
    if (!settings.auto_indent_chars.empty() || settings.auto_indent_offset != 0) {
        ZAV_LOG_ERROR(L"cannot apply auto indent on backlog textbox");
        return false;
    }
    box->setNType(NType::sysBacklogTextbox);
    box->SetDrawEnabled(false);
    if (CoreHelper::SysVars_Exists())
        CoreHelper::SysVars().curBacklogUseTextboxName.setCurVal(box->getName());
    _target_textbox.setCurVal(box);

    // Read again: the calls above may have moved the box to a new record.
    sTextbox& bound = box->GetState();
    if (!bound.getCurFaceInfo().getFont()) {
        CHECK_FAILED("cur_font");
        return false;
    }
    // Line sizes are whole pixels; a fractional one would count as its whole part here too.
    const int32_t lineHeight = bound.getTextLineSize();
    _max_lines_to_display_in_view = lineHeight > 0 ? bound.formatSettings.height / lineHeight : 0;
    if (_max_lines_to_display_in_view <= 0) {
        CHECK_FAILED("_max_lines_to_display_in_view > 0");
        return false;
    }
    return true;
}

bool NBacklog::create_buttons(BtnTriggerType type, const UIBasicRes& resources)
{
    const std::shared_ptr<NTextbox> box = _target_textbox.getCurVal();
    if (!box) {
        ZAV_LOG_ERROR(L"backlog textbox not defined. likely forgot {}", ConfigCommandName());
        return false;
    }
    sTextbox& boxState = box->GetState();
    const float r = boxState.GetComponent<CTransform>().GetR();
    const CameraRelationship camera = boxState.GetComponent<CRenderable>()._camera_relationship;
    const CLocation& location = boxState.GetComponent<CLocation>();

    if (type == BtnTriggerType::backlog_voice) {
        _voice_res = resources;
    } else if (type == BtnTriggerType::backlog_jump) {
        _jump_res = resources;
    } else {
        CHECK_FAILED("false");
        return false;
    }

    for (int32_t k = 0; k < _max_lines_to_display_in_view; ++k) {
        const std::wstring name = fmt::format(L"{}btn_type_{}_{}", L"~vn_backlog_", static_cast<int>(type), k);
        const CObjHelper::ObjSearchResult older = CObjHelper::getObjWithName_andOfType(name, {NType::button}, true);
        if (!older.is_valid_search)
            return false;
        const std::shared_ptr<NButton> button = NButton::LoadImages(name, resources);
        if (!button)
            return false;
        sButton& record = button->GetState();
        CLocation& buttonLocation = record.GetComponent<CLocation>();
        buttonLocation.screenspace_name = location.screenspace_name;
        buttonLocation.screenspace_index = location.screenspace_index;
        record.GetComponent<CRenderable>()._camera_relationship = camera;
        record.GetComponent<CTransform>().SetR(r + 1.0f);
        button->triggerType = type;
        button->SetBacklogId(k);
        button->Init_BtnState();
        if (older.foundEntity)
            older.foundEntity->Destroy();
        if (LocationLock::IsFree()) {
            if (!CObjMgr::GetInstance().AddToEntities(button))
                return false;
        } else if (CoreMgr::Exists()) {
            // An object pass is running: the scene takes the button once the pass is over.
            CoreMgr::GetInstance().PushEventFunction(EventFunction::Persistent(L"NBacklog::create_buttons",
                                                                               [button] {
                                                                                   if (CObjMgr::Exists())
                                                                                       CObjMgr::GetInstance()
                                                                                           .AddToEntities(button);
                                                                               }),
                                                     EventFunctionPushMode::unique_id);
        }
    }
    return true;
}

int32_t NBacklog::FirstLineInView() const
{
    return std::max(_scroll_line - _max_lines_to_display_in_view + 1, 0);
}

void NBacklog::scrollBacklog(int32_t lines, bool closeAtEnd)
{
    if (!_target_textbox.getCurVal()) {
        ZAV_LOG_ERROR(L"attempting to scroll backlog when not initialised");
        return;
    }
    if (lines == 0)
        return;
    const LogClockPassed clock(L"scrollBacklog", 0.0f);
    if (_max_lines_to_display_in_view == -1)
        return;

    SysVars& sys = CoreHelper::SysVars();
    int32_t target = _scroll_line + lines;
    const int32_t last = LastLineIndex();
    if (lines < 0 && (!sys.backlog_showing.getCurVal() || _lines.empty())) {
        SetShowing(true);
        target = last;
    }
    if (lines > 0 && target > last && closeAtEnd) {
        SetShowing(false);
        if (CParserMgr::Exists())
            if (Parser* top = CParserMgr::GetInstance().TopMostParser();
                top && !KeepsWaitingAtClose(top->getParserState()))
                top->setParserState(ParserState::PARSE_CONT);
    }
    _scroll_line = std::max(target, _max_lines_to_display_in_view - 1);

    _view_text.clear();
    const int32_t first = FirstLineInView();
    const int32_t end = std::min(first + _max_lines_to_display_in_view, static_cast<int32_t>(_lines.size()));
    for (int32_t i = first; i < end; ++i) {
        if (i != first)
            _view_text += L'\n';
        _view_text += _lines[static_cast<size_t>(i)];
    }
}

void NBacklog::ScrollToFraction(float fraction)
{
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    const auto count = static_cast<int32_t>(_lines.size());
    const int32_t rows = _max_lines_to_display_in_view;
    const int32_t target =
        rows == -1 ? 0 : rows - 1 + static_cast<int32_t>(fraction * static_cast<float>(count - rows));
    scrollBacklog(target - _scroll_line, false);
}

float NBacklog::GetScrollFraction()
{
    const auto count = static_cast<int32_t>(_lines.size());
    const int32_t rows = _max_lines_to_display_in_view;
    const int32_t scroll = std::max(_scroll_line, 0);
    if (!CoreHelper::SysVars_Exists() || !CoreHelper::SysVars().backlog_showing.getCurVal() || count - 1 == scroll ||
        rows == -1)
        return 1.0f;
    if (count - 1 <= rows)
        return 1.0f;
    const float fraction = static_cast<float>(scroll - rows + 1) / static_cast<float>(count - rows);
    return std::clamp(fraction, 0.0f, 1.0f);
}

void NBacklog::RedrawView()
{
    if (_view_text.empty())
        return;
    const std::shared_ptr<NTextbox> box = _target_textbox.getCurVal();
    if (!box) {
        ZAV_LOG_ERROR(L"attempting to scroll backlog when not initialised");
        return;
    }
    // The lines are laid out already: the box takes them as they are, unbounded.
    sTextbox& state = box->GetState();
    const int32_t width = state.formatSettings.width;
    const int32_t height = state.formatSettings.height;
    state.SetSize(0, 0);
    box->PushText(_view_text, true, false, false);
    box->ClearWait();
    box->GetState().SetSize(width, height);
    _view_text.clear();
}

void NBacklog::SetShowing(bool show)
{
    if (const std::shared_ptr<NTextbox> box = _target_textbox.getCurVal())
        box->SetDrawEnabled(show);
    CoreHelper::SysVars().backlog_showing.setCurVal(show);
}

NBacklog::VoiceInView NBacklog::GetVoicesInView(int32_t k)
{
    const auto entry = EntryInView(_voice_infos, k, FirstLineInView(), _max_lines_to_display_in_view);
    if (!entry.second)
        return {};
    return {entry.first, *entry.second};
}

NBacklog::JumpInView NBacklog::GetJumpsInView(int32_t k)
{
    const auto entry = EntryInView(_jump_points, k, FirstLineInView(), _max_lines_to_display_in_view);
    if (!entry.second)
        return {};
    return {entry.first, *entry.second};
}

}  // namespace zav
