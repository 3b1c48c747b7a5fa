// The backlog's recording: pushed lines, pending voices and jump points, the per-frame update.
#include "Code/80.Obj/Text/Backlog/NBacklog.h"

#include <algorithm>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/80.Obj/UI/Button/NButton.h"
#include "Code/88.Managers/LogMgr/LogClockPassed.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

namespace {

// The host that collects shown text instead of drawing it.
constexpr int32_t kTranscriptAppType = 4;

int32_t CountLineFeeds(const std::wstring& text)
{
    return static_cast<int32_t>(std::count(text.begin(), text.end(), L'\n'));
}

int32_t CountLeadingLineFeeds(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L'\n');
    return static_cast<int32_t>(first == std::wstring::npos ? text.size() : first);
}

}  // namespace

NBacklog::NBacklog() : NObj(NType::sysBacklog, L"vn_backlog")
{
    // Lives as long as its entity set: no line revert may make it not yet created.
    _runState.reset(NRunState::running);
}

NBacklog::~NBacklog() = default;

int32_t NBacklog::LastLineIndex() const
{
    return _lines.size() < 2 ? 0 : static_cast<int32_t>(_lines.size()) - 1;
}

bool NBacklog::pushNewLine(const std::wstring& text, bool isNewLine)
{
    if (CoreHelper::CoreVars().app_type.load() != kTranscriptAppType) {
        if (!CoreHelper::CoreVars().gameplaymode.load()) {
            _lines.clear();
            return true;
        }
        if (CoreHelper::SysVars().backlog_showing.getCurVal()) {
            ZAV_LOG_ERROR(L"attempting to log to backlog when backlog showing. likely you faded it out.");
            return false;
        }
        if (!_target_textbox.getCurVal() || !_add_lines)
            return true;
    }
    if (text.empty())
        return true;

    SysVars& sys = CoreHelper::SysVars();
    std::wstring head;
    int32_t index = LastLineIndex();
    if (isNewLine) {
        head = _lines.empty() ? sys.backlog_current_speaker.getCurVal()
                              : sys.backlog_new_page_prefix.getCurVal() + sys.backlog_current_speaker.getCurVal();
        index += CountLineFeeds(NHelper::replaceAll(std::wstring_view(head), L"\\n", L"\n"));
    } else {
        index += CountLeadingLineFeeds(text);
    }

    // A second voice or jump point for one display line is dropped; the text is still recorded, or
    // a line the reader saw would be missing from the history.
    bool result = true;
    if (_voice_to_insert) {
        const BacklogVoiceInfo voice = std::move(*_voice_to_insert);
        _voice_to_insert.reset();
        if (_voice_infos.contains(index)) {
            if (isNewLine)
                ZAV_LOG_ERROR(L"backlog voice already exists at line: {}", index);
            else
                ZAV_LOG_WARNING(L"backlog voice already exists at line: {}", index);
            result = false;
        } else {
            _voice_infos.emplace(index, voice);
        }
    }
    if (_jump_to_insert && sys.backlog_jump_active.getCurVal()) {
        const std::wstring jump = std::move(*_jump_to_insert);
        _jump_to_insert.reset();
        if (_jump_points.contains(index)) {
            if (isNewLine)
                ZAV_LOG_ERROR(L"backlog jump already exists at line: {}", index);
            else
                ZAV_LOG_WARNING(L"backlog jump already exists at line: {}", index);
            result = false;
        } else {
            _jump_points.emplace(index, jump);
        }
    }

    if (isNewLine && !AppendText(head))
        return false;
    if (!AppendText(text))
        return false;
    return result;
}

bool NBacklog::AppendText(const std::wstring& written)
{
    if (written.empty())
        return true;
    const std::wstring text = NHelper::replaceAll(written, L"\\n", L"\n");
    if (CoreHelper::CoreVars().app_type.load() == kTranscriptAppType) {
        std::wstring& transcript = CoreHelper::App().HostTranscript();
        transcript += L'\n';
        transcript += text;
        return true;
    }
    RedrawView();
    const std::shared_ptr<NTextbox> box = _target_textbox.getCurVal();
    if (!box)
        return false;
    const std::wstring last = _lines.empty() ? std::wstring() : _lines.back();
    if (!box->SetText(last, false, false) || !box->PushText(text, false, false, false))
        return false;
    if (!_lines.empty())
        _lines.pop_back();
    const std::wstring& laidOut = box->GetState().getFormattedString();
    size_t start = 0;
    while (true) {
        const size_t end = laidOut.find(L'\n', start);
        if (end == std::wstring::npos) {
            _lines.push_back(laidOut.substr(start));
            break;
        }
        _lines.push_back(laidOut.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

void NBacklog::SetVoiceToInsert(const BacklogVoiceInfo& info)
{
    if (_voice_to_insert)
        ZAV_LOG(L"_voice_to_insert: overwriting existing");
    _voice_to_insert = info;
}

void NBacklog::SetJumpToInsert(const std::wstring& name) { _jump_to_insert = name; }

void NBacklog::Reset()
{
    _lines.clear();
    _voice_infos.clear();
    _voice_to_insert.reset();
    _jump_points.clear();
    _jump_to_insert.reset();
}

void NBacklog::Clear()
{
    if (CoreHelper::SysVars_Exists())
        CoreHelper::SysVars().curBacklogUseTextboxName.setCurVal(std::wstring());
    _target_textbox.reset(nullptr);
    Reset();
}

void NBacklog::Update(double ms)
{
    const LogClockPassed clock(L"NBacklog::Update", 500.0f);
    if (!CoreHelper::CoreVars().gameplaymode.load())
        Reset();
    const bool sys = CoreHelper::SysVars_Exists();

    // A load does not keep the binding: the box is found again by its name.
    if (sys && _target_textbox.getMap().empty()) {
        const std::wstring name = CoreHelper::SysVars().curBacklogUseTextboxName.getCurVal();
        if (!name.empty()) {
            const CObjHelper::ObjSearchResult found =
                CObjHelper::getObjWithName_andOfType(name, {NType::sysBacklogTextbox}, false);
            const auto box = std::dynamic_pointer_cast<NTextbox>(found.foundEntity);
            if (found.is_valid_search && box) {
                init_with_textbox(box);
                // Sets never given make no buttons.
                if (!_voice_res.image_untouched.empty())
                    create_buttons(BtnTriggerType::backlog_voice, _voice_res);
                if (!_jump_res.image_untouched.empty())
                    create_buttons(BtnTriggerType::backlog_jump, _jump_res);
            }
        }
    }

    if (sys && !CoreHelper::SysVars().backlog_jump_active.getCurVal())
        _jump_to_insert.reset();

    NObj::Update(ms);

    const std::shared_ptr<NTextbox> box = _target_textbox.getCurVal();
    if (!box)
        return;
    if (box->GetRunState() != NRunState::running) {
        if (sys)
            CoreHelper::SysVars().curBacklogUseTextboxName.setCurVal(std::wstring());
        Reset();
        _target_textbox.reset(nullptr);
        return;
    }
    box->SetDrawEnabled(sys && CoreHelper::SysVars().backlog_showing.getCurVal());
}

}  // namespace zav
