#include "Code/80.Obj/00/NObj.h"

#include <array>
#include <atomic>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/NonDestroyable.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjWorkList.h"
#include "Code/88.Managers/ObjMgr/SceneEdits.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// A failed check whose text names the object.
void ReportFrameCheck(const wchar_t* text, const std::wstring& name, int line, const char* function)
{
    ReportFailedCheck(NHelper::ws2s(fmt::format(fmt::runtime(text), name)), __FILE__, line, function, "");
    Os::BreakIfDebuggerPresent(false);
}

NObj::DestroyLineRecorder* g_destroyLineRecorder = nullptr;

// True when the whole name matches the pattern; an empty pattern leaves everything out of it.
bool NameInRange(const std::wstring& name, LineTrackVar<std::wstring>& range)
{
    const std::wstring& pattern = range.getCurVal();
    return !pattern.empty() && NHelper::regexMatch(name, pattern);
}

}  // namespace

namespace {

// Objects are made on the loader thread too.
std::array<std::atomic<int32_t>, 256>& CountsByNType()
{
    static std::array<std::atomic<int32_t>, 256> counts{};
    return counts;
}

}  // namespace

NObj::NObj(NType type, const std::wstring& name) : _nType(type)
{
    ++CountsByNType()[static_cast<uint8_t>(type)];
    _name.reset(name);
    ObjNameIndex::Add(*this);
    _name._onChange = [this] { ObjNameIndex::Renamed(*this); };
    _runState.setCurVal(NRunState::running);
}

NObj::~NObj()
{
    _runState._onChange = nullptr;
    _name._onChange = nullptr;
    ObjNameIndex::Remove(*this);
    --CountsByNType()[static_cast<uint8_t>(_nType)];
}

void NObj::setNType(NType type)
{
    --CountsByNType()[static_cast<uint8_t>(_nType)];
    ++CountsByNType()[static_cast<uint8_t>(type)];
    _nType = type;
}

int32_t NObj::CountOfNType(NType type) { return CountsByNType()[static_cast<uint8_t>(type)].load(); }

void NObj::Update(double /*ms*/)
{
    _name.trim();
    _runState.trim();
}

bool NObj::IsInSaveScreenshot()
{
    if (!IsSaveable())
        return false;
    if (!CoreHelper::SysVars_Exists())
        return true;
    return !NameInRange(getName(), CoreHelper::SysVars().noSaveScreenshotRange);
}

NState_Abstract& NObj::GetAbstractState(NStateGetMethod /*method*/)
{
    // Never freed before exit: objects hand it out until the end.
    static NState_Abstract* const shared = new NState_Abstract();
    return *shared;
}

const std::wstring& NObj::getName() const
{
    const auto& history = _name.getMap();
    return history.empty() ? _name.getDefaultVal() : history.rbegin()->second;
}

void NObj::setRunState(NRunState state)
{
    const NRunState cur = _runState.getCurVal();
    if (is_terminated_state(cur) && !is_terminated_state(state)) {
        CHECK(is_terminated_state(state));
        return;
    }
    if (cur == NRunState::terminated_gameplay)
        return;
    ObjWorkList::RunStatesChanged();
    // A visited object that stops running is left by the visit itself, as by a walk.
    Wake();
    _runState.setCurVal(state);
    if (state != NRunState::running && cur == NRunState::running)
        OnRunStateTerminated();
    else if (state == NRunState::running && cur != NRunState::not_created)
        OnRunStateRunning();
}

void NObj::RefreshRunState()
{
    if (_runState.trim())
        setRunState(_runState.getCurVal());
}

NRunState NObj::GetRunState() { return _runState.getCurVal(); }

int NObj::getCreatedLineNo() const
{
    if (_runState.getMap().empty()) {
        CHECK(!_runState.getMap().empty());
        return -1;
    }
    return _runState.getMap().begin()->first;
}

bool NObj::IsTerminatedOrEnding()
{
    if (is_terminated_state(GetRunState()))
        return true;
    const NState_Abstract& record = GetAbstractState(NStateGetMethod::GET);
    if (record.HasComponent<CNonDestroyable>())
        return false;
    // Only a killing tween ends an object over time.
    const CTweenCtrl* tweens = record.TryGetComponent<CTweenCtrl>();
    return tweens && tweens->HasKillingTween();
}

bool NObj::IsSaveable()
{
    if (GetAbstractState(NStateGetMethod::GET).HasComponent<CNonDestroyable>())
        return true;
    if (!CoreHelper::SysVars_Exists())
        return true;
    return !NameInRange(getName(), CoreHelper::SysVars().noSaveRange);
}

void NObj::RunLineFromCreator(const std::wstring& line, std::wstring_view kind)
{
    ParseHandler::ParseInfo info = ParseHandler::ParseInfo::CreateFromLine(getName(), line);
    info.made_at = MadeHere(kind);
    ParseHandler::RunAsTemporary(std::move(info),
                                 GetAbstractState(NStateGetMethod::GET).GetComponent<CLocation>().parser_unique_id,
                                 false);
}

std::wstring NObj::MadeHere(std::wstring_view kind)
{
    const CLocation* location = GetAbstractState(NStateGetMethod::GET).TryGetComponent<CLocation>();
    // A location made outside a script line holds that line's text, not a place.
    if (!location || location->created_at.empty() || location->created_at.starts_with(L"temp. "))
        return {};
    return fmt::format(L"{} (the {} '{}' made here)", location->created_at, kind, getName());
}

bool NObj::Destroy(NDestroyCommands commands)
{
    if (_runState.getDefaultVal() == NRunState::running ||
        GetAbstractState(NStateGetMethod::GET).HasComponent<CNonDestroyable>()) {
        ZAV_LOG_WARNING(L"attempting to destroy un-destroyable entity: '{}'. skipping.", getName());
        return false;
    }
    NState_Abstract& record = GetAbstractState(NStateGetMethod::PUSH);
    const bool wasEnded = is_terminated_state(GetRunState());
    setRunState(LineTrackHelper::IsGameplayMode() ? NRunState::terminated_gameplay : NRunState::terminated);
    if (!wasEnded && is_terminated_state(GetRunState()))
        OnDestroy(commands);

    CNode* node = record.TryGetComponent<CNode>();
    if (!node)
        return true;
    node->SetParent(nullptr);

    bool allEnded = true;
    const std::vector<std::shared_ptr<NObj>> children = node->GetChildren();
    for (const auto& child : children)
        if (child && !child->Destroy(commands))
            allEnded = false;

    if (!node->_on_destroy.empty()) {
        // Cleared either way, so the line can run at most once.
        std::wstring line = std::move(node->_on_destroy);
        node->_on_destroy.clear();
        if (commands == NDestroyCommands::run) {
            ParseHandler::ParseInfo info = ParseHandler::ParseInfo::CreateFromLine(getName(), std::move(line));
            if (g_destroyLineRecorder)
                g_destroyLineRecorder->_lines.push_back(info);
            // Without a parser manager (tools, tests) there is nothing that could run it.
            if (CParserMgr::Exists())
                ParseHandler::RunAsTemporary(std::move(info), -1, false);
        }
    }
    return allEnded;
}

NObj::DestroyLineRecorder::DestroyLineRecorder() : _previous(g_destroyLineRecorder) { g_destroyLineRecorder = this; }

NObj::DestroyLineRecorder::~DestroyLineRecorder() { g_destroyLineRecorder = _previous; }

std::vector<ParseHandler::ParseInfo> NObj::DestroyLineRecorder::Take()
{
    std::vector<ParseHandler::ParseInfo> lines;
    lines.swap(_lines);
    return lines;
}

template <typename Fn>
void NObj::ForEachChild(Fn&& fn)
{
    const CNode* node = GetAbstractState(NStateGetMethod::GET).TryGetComponent<CNode>();
    if (!node)
        return;
    // In place: the walk keeps the entries it visits even when a child's pass changes the list.
    node->GetChildren().ForEach([&fn](const std::shared_ptr<NObj>& child) {
        if (child)
            fn(*child);
    });
}

template <typename Own, typename Child>
void NObj::RunPass(NPassScope scope, Own&& own, Child&& child)
{
    _workPass = ObjWorkList::CurrentPass();
    RefreshRunState();
    if (GetRunState() != NRunState::running)
        return;
    _resting = false;
    own();
    if (scope != NPassScope::subtree)
        return;
    // A pass the work lists drive goes on after a change of the tree inside a visit and may then
    // come, below an object, to what it has visited already.
    const std::uint64_t listPass = ObjWorkList::ListPass();
    ForEachChild([&child, listPass](NObj& obj) {
        if (listPass == 0 || obj._workPass != listPass)
            child(obj);
    });
}

bool NObj::HasPassWork()
{
    return !CanRest() || _wakeSteps > 0 || GetAbstractState(NStateGetMethod::GET).HasPassWork();
}

void NObj::Rest()
{
    _workCovered = false;
    if (_resting)
        return;
    _resting = true;
    GetAbstractState(NStateGetMethod::GET).OnRest();
}

void NObj::Wake()
{
    _wakeSteps = 2;
    SceneEdits::ObjectChanged();
    // One never put in the tree is in no list yet: putting it there tells.
    if (!_workCovered && _nameIndexEntry.everChild)
        ObjWorkList::Changed();
}

bool NObj::TakeFrameId(int32_t& last_id, int32_t frame_id, bool& new_frame, const wchar_t* check_text, int line,
                       const char* function)
{
    const bool fresh = last_id != frame_id;
    if (CoreHelper::CoreVars().check_frame_ids && !fresh) {
        ReportFrameCheck(check_text, getName(), line, function);
        return false;
    }
    new_frame = fresh;
    last_id = frame_id;
    return true;
}

void NObj::UpdateObj_First(NPassScope scope)
{
    RunPass(scope, [this] { Update_First(); }, [](NObj& child) { child.UpdateObj_First(); });
}

void NObj::UpdateObj(double ms, NPassScope scope)
{
    if (getName().empty())
        CHECK(!getName().empty());
    if (ms > 0) {
        if (!TakeFrameId(_core_update_delta_frame_id, CoreHelper::CoreVars().core_update_frame_id,
                         _core_update_new_frame,
                         L"_core_update_delta_frame_id != corevars.core_update_frame_id. name: '{}'", __LINE__,
                         __func__))
            return;
    } else {
        _core_update_new_frame = false;
    }
    RunPass(
        scope,
        [this, ms] {
            Update(ms);
            // A step's worth of being awake has passed.
            if (ms > 0 && _wakeSteps > 0 && --_wakeSteps == 0)
                ObjWorkList::RestDue();
        },
        [ms](NObj& child) { child.UpdateObj(ms); });
}

void NObj::UpdateObj_Last(NPassScope scope)
{
    if (!TakeFrameId(_core_render_frame_id, CoreHelper::CoreVars().core_render_frame_id, _core_render_new_frame,
                     L"_core_render_frame_id != corevars.core_render_frame_id. name: '{}'", __LINE__, __func__))
        return;
    RunPass(scope, [this] { Update_Last(); }, [](NObj& child) { child.UpdateObj_Last(); });
}

void NObj::UpdateObj_Fixed(double ms, NPassScope scope)
{
    const CoreVariables& corevars = CoreHelper::CoreVars();
    const int32_t id = corevars.core_fixedupdate_frame_id;
    if (corevars.check_frame_ids) {
        if (id < 0) {
            CHECK(corevars.core_fixedupdate_frame_id >= 0);
            return;
        }
        if (id == _core_fixedupdate_frame_id) {
            ReportFrameCheck(L"_core_fixedupdate_frame_id != corevars.core_fixedupdate_frame_id. name: '{}'",
                             getName(), __LINE__, __func__);
            return;
        }
    }
    _core_fixedupdate_new_frame = id != _core_fixedupdate_frame_id;
    _core_fixedupdate_frame_id = id;
    RunPass(scope, [this, ms] { Update_Fixed(ms); }, [ms](NObj& child) { child.UpdateObj_Fixed(ms); });
}

void NObj::DrawObj(double ms)
{
    if (GetRunState() == NRunState::running)
        Draw(ms);
}

}  // namespace zav
