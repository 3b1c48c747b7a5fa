/*
 * Steps the tweens of one scene object and runs its queued script commands once their waits are
 * over. PushTween filters a new tween, gives it a first step at once and stores it only if it is
 * still running; Update and RunTweens then step the stored list through CTweenMgr. A step may push
 * or clear tweens on the same object, so RunTweens publishes its position in _pass, which
 * EraseTween and PushTween consult before changing the list. Code that removes single tweens
 * elsewhere must go through EraseTween to keep that position valid.
 */
#include "Code/81.Components/Tween/TweenCtrl.h"

#include <algorithm>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/LineTrackHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/ComponentContainer.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/NonDestroyable.h"
#include "Code/81.Components/Playable.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/88.Managers/TweenMgr/TweenMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

bool SameValues(const TweenInfo& tween)
{
    // The sizes come first because std::equal reads destVals for the whole length of initVals. Two
    // empty lists count as equal.
    return tween.initVals.size() == tween.destVals.size() &&
           std::equal(tween.initVals.begin(), tween.initVals.end(), tween.destVals.begin());
}

}  // namespace

// _pass is left out on purpose: it points to a local of a running RunTweens call and would mean
// nothing in the copy.
CTweenCtrl::CTweenCtrl(const CTweenCtrl& other)
    : CComponent(other),
      _tweens(other._tweens),
      _excluded_tween_types_forced(other._excluded_tween_types_forced),
      _excluded_tween_types_requests(other._excluded_tween_types_requests),
      _tween_stack(other._tween_stack),
      _tween_stack_passed_ms(other._tween_stack_passed_ms)
{
}

CTweenCtrl& CTweenCtrl::operator=(const CTweenCtrl& other)
{
    if (this == &other)
        return *this;
    CComponent::operator=(other);
    _tweens = other._tweens;
    _excluded_tween_types_forced = other._excluded_tween_types_forced;
    _excluded_tween_types_requests = other._excluded_tween_types_requests;
    _tween_stack = other._tween_stack;
    _tween_stack_passed_ms = other._tween_stack_passed_ms;
    return *this;
}

CTweenCtrl::~CTweenCtrl() { Release(); }

// Unless app_type is 1 the clone is a full copy, running tweens and waiting commands included. For
// 1 it gets just the container and the forced exclusions.
std::unique_ptr<CComponent> CTweenCtrl::Clone() const
{
    if (CoreHelper::CoreVars().app_type.load() != 1)
        return std::make_unique<CTweenCtrl>(*this);
    auto clone = std::make_unique<CTweenCtrl>();
    clone->_container = _container;
    clone->_excluded_tween_types_forced = _excluded_tween_types_forced;
    return clone;
}

NObj* CTweenCtrl::Owner() const { return Is_InsideContainer() ? _container->GetOwnerObj() : nullptr; }

void CTweenCtrl::EraseTween(TweenList::iterator it)
{
    if (_pass) {
        // The tween being stepped stays until its step is over.
        if (&*it == _pass->current) {
            // Only a mark: execTween still works on a reference to this tween, so RunTweens takes
            // it out of the list after the call returns.
            _pass->current_removed = true;
            return;
        }
        // The end mark moves back to a tween that stays. With A, B, C in the list and A being
        // stepped, erasing C makes B the last one of this pass.
        if (&*it == _pass->last)
            _pass->last = it == _tweens.begin() ? nullptr : &*std::prev(it);
        // Cleared so that a tween pushed later at the same address is not mistaken for the erased
        // one.
        if (&*it == _pass->next)
            _pass->next = nullptr;
    }
    _tweens.erase(it);
}

void CTweenCtrl::EraseAllTweens()
{
    // The following iterator is taken before the erase, which invalidates the current one. During
    // a pass the tween being stepped remains, marked for removal.
    for (auto it = _tweens.begin(); it != _tweens.end();) {
        const auto next = std::next(it);
        EraseTween(it);
        it = next;
    }
}

// ---- Stepping ----

void CTweenCtrl::Update(double delta_ms)
{
    NObj* owner = Owner();
    if (delta_ms > 0 && CoreHelper::CoreVars().check_frame_ids && owner && !owner->_core_update_new_frame) {
        // The object was updated already in this frame.
        CHECK(owner->_core_update_new_frame);
        return;
    }
    RunTweens(TweenStepKind::normal, delta_ms);

    if (_tween_stack.empty())
        return;
    // The counter belongs to the front entry and grows only while the stack holds one. Time beyond
    // the wait is not carried over: with waits of 100 and 50 ms and 30 ms updates, the first
    // command runs at 120 ms and the second at 180.
    _tween_stack_passed_ms += delta_ms;
    const bool skipping =
        CoreHelper::SysVars_Exists() && CoreHelper::SysVars().sysTextReadMethod == TextReadMethod::read_skip;
    const bool due = _tween_stack_passed_ms >= static_cast<double>(_tween_stack.front().wait_ms) || skipping ||
                     !LineTrackHelper::IsGameplayMode();
    if (!due)
        return;
    _tween_stack_passed_ms = 0.0;
    // Fetched again because RunTweens may have called Destroy on the owner.
    owner = Owner();
    if (!owner) {
        CHECK(Is_InsideContainer() && GetContainer()->GetOwnerObj());
        return;
    }
    // The entry leaves the stack before its command runs, so a command that reaches this stack
    // does not meet its own entry. At most one entry is taken per update, even while skipping.
    TweenStackEntry entry = std::move(_tween_stack.front());
    _tween_stack.erase(_tween_stack.begin());
    if (CParserMgr::Exists())
        ParseHandler::RunAsTemporary(ParseHandler::ParseInfo::CreateFromLine(owner->getName(), std::move(entry.command)));
}

void CTweenCtrl::RunTweens(TweenStepKind kind, double delta_ms)
{
    // A step that reaches this object's tweens again waits for the next pass.
    if (_pass || _tweens.empty())
        return;
    // Most tweens run in the normal step: the fixed one then has nothing to step.
    const bool fixed = kind == TweenStepKind::fixed;
    if (std::none_of(_tweens.begin(), _tweens.end(), [fixed](const TweenInfo& t) { return t.IsFixedStep() == fixed; }))
        return;
    // A paused CPlayable holds back both kinds of step, yet Update goes on counting down the
    // command stack.
    if (Is_InsideContainer())
        if (const CPlayable* playable = _container->TryGetComponent<CPlayable>();
            playable && playable->GetPlayState() == PlayState::paused)
            return;
    if (!CTweenMgr::Exists()) {
        CHECK(CTweenMgr::Exists());
        return;
    }
    CTweenMgr& mgr = CTweenMgr::GetInstance();
    NObj* owner = Owner();

    Pass pass;
    // Tweens pushed during the pass land behind this one and so wait for the next pass.
    pass.last = &_tweens.back();
    _pass = &pass;
    // Ended tweens are spliced here, which keeps their nodes alive until the pass is closed.
    TweenList finished;
    bool destroyOwner = false;
    for (auto it = _tweens.begin(); it != _tweens.end();) {
        TweenInfo& tween = *it;
        pass.current = &tween;
        pass.current_removed = false;
        const auto following = std::next(it);
        // PushTween spares this tween when it replaces others of its type. It is null at the end
        // of the pass, so tweens appended during the pass can still be replaced.
        pass.next = &tween == pass.last || following == _tweens.end() ? nullptr : &*following;

        // Loaded tweens carry their object's name.
        if (!std::holds_alternative<NObj*>(tween.target) && owner)
            tween.target = owner;
        bool ended = false;
        if (tween.IsFixedStep() == (kind == TweenStepKind::fixed)) {
            const uint8_t result = mgr.execTween(tween, delta_ms);
            ended = result != CTweenMgr::running;
            destroyOwner = destroyOwner || result == CTweenMgr::finished_destroy_owner;
        }

        const bool reachedLast = pass.last == nullptr || pass.last == &tween;
        // Read only now, since the step may have erased the old successor, and before the splice,
        // after which the iterator walks the other list.
        const auto next = std::next(it);
        if (ended || pass.current_removed)
            finished.splice(finished.end(), _tweens, it);
        if (reachedLast)
            break;
        it = next;
    }
    _pass = nullptr;
    finished.clear();

    // Destroying waits until _pass is null and the walk is over, so the list is no longer being
    // iterated if Destroy reaches this controller.
    if (destroyOwner && owner && !owner->GetAbstractState(NStateGetMethod::GET).HasComponent<CNonDestroyable>())
        owner->Destroy();
}

void CTweenCtrl::Release()
{
    if (_tweens.empty())
        return;
    // The sync tween has to be looked up before the list is emptied. Outside gameplay mode or the
    // normal engine state the tweens go without releasing the script's wait.
    if (LineTrackHelper::IsGameplayMode() && CoreHelper::CoreVars().engineState == EngineState::normal)
        if (const std::optional<TweenInfo> sync = GetSyncTween();
            sync && CTweenHelper::release_parser_sync_cmd_state_if_needed(*sync))
            ZAV_LOG(L"[CTweenCtrl::Release] obj: '{}' releasing paser sync wait state due to destruction.",
                    sync->GetTargetName());
    EraseAllTweens();
}

// ---- Adding ----

bool CTweenCtrl::PushTween(TweenInfo& tween)
{
    // A true result does not mean the tween was stored: it may have been dropped as needless or
    // have finished in its first step.
    WakeOwner();
    const int typeNumber = static_cast<int>(tween.tweenType);
    if (_excluded_tween_types_forced.count(tween.tweenType) != 0) {
        ZAV_LOG_ERROR(L"cannot apply tween type: {} to this object", typeNumber);
        return false;
    }
    // An empty requester set means no exclusion; the lookup itself creates one for an unseen type.
    // A tween that is not synchronous is dropped quietly here, while a synchronous one reports
    // failure.
    if (!_excluded_tween_types_requests[tween.tweenType].empty()) {
        if (!tween.isSyncCmd)
            return true;
        ZAV_LOG_ERROR(L"cannot apply tween type: {} to this object. requested excluded right now.", typeNumber);
        return false;
    }

    // A '.' line whose tween is already running here waits for that one.
    if (CParserMgr::Exists())
        if (const Parser* parser = CParserMgr::GetInstance().CurParser_Parsing_Optional())
            if (const std::optional<TweenInfo> sync = GetSyncTween(); sync && sync->source_script_id == parser->unique_id)
                CTweenHelper::finalise_parser_sync_cmd_state();

    // The first killing Colour tween keeps its course; a second one is dropped.
    const auto isFadeOut = [](const TweenInfo& t) { return t.tweenType == TweenType::Colour && t.killEntityWhenDone; };
    if (isFadeOut(tween) && std::any_of(_tweens.begin(), _tweens.end(), isFadeOut))
        return true;

    // Colour and HSL tweens run side by side; synchronous and killing tweens are never replaced.
    if (tween.tweenType != TweenType::Colour && tween.tweenType != TweenType::HSL) {
        bool replaced = false;
        // This comes before the equal-values test below, so a push that changes nothing still
        // stops the running tweens of its type.
        for (auto it = _tweens.begin(); it != _tweens.end();) {
            const auto next = std::next(it);
            if (it->tweenType == tween.tweenType && !it->isSyncCmd && !it->killEntityWhenDone &&
                !(_pass && &*it == _pass->next)) {
                EraseTween(it);
                replaced = true;
            }
            it = next;
        }
        if (replaced)
            tween.replaced_previous = true;
    }

    if (tween.initVals.size() != tween.destVals.size()) {
        CHECK(tween.initVals.size() == tween.destVals.size());
        return false;
    }
    // Killing and delayed-destroy tweens pass even with equal values, because their effect lies in
    // how they end.
    if (!tween.killEntityWhenDone && tween.tweenType != TweenType::DelayedDestroy && SameValues(tween))
        return true;

    if (Is_InsideContainer())
        if (CPlayable* playable = _container->TryGetComponent<CPlayable>();
            playable && playable->GetPlayState() == PlayState::paused) {
            ZAV_LOG_WARNING(L"push tween on a CPlayable::paused. re-running. name:'{}'", tween.GetTargetName());
            // Without this RunTweens would return early and the new tween would stand still.
            // Tweens already held by the pause resume too.
            playable->SetPlayState(PlayState::playing);
        }

    if (!CTweenMgr::Exists()) {
        CHECK(CTweenMgr::Exists());
        return false;
    }
    tween.BindSourceParser();
    // The zero-length step comes before storing, so the stored copy includes whatever it changed
    // in the tween.
    const uint8_t result = CTweenMgr::GetInstance().execTween(tween, 0.0);
    if (result == CTweenMgr::running) {
        _tweens.push_back(tween);
    } else if (result == CTweenMgr::finished_destroy_owner) {
        if (NObj* owner = Owner())
            owner->Destroy();
    }
    return true;
}

bool CTweenCtrl::PushTweenStackEntry(TweenStackEntry entry)
{
    WakeOwner();
    if (entry.wait_ms < 0.0f) {
        ZAV_LOG_ERROR(L"cannot add duration < 0 to tween stack.");
        return false;
    }
    // A wait of 0 is due in the next Update that finds the entry at the front.
    _tween_stack.push_back(std::move(entry));
    return true;
}

void CTweenCtrl::ClearTweens()
{
    // A script waiting on a tween taken away goes on, as when the tween finishes.
    for (const TweenInfo& tween : _tweens)
        if (CTweenHelper::release_parser_sync_cmd_state_if_needed(tween))
            ZAV_LOG(L"[CTweenCtrl::ClearTweens] obj: '{}' releasing parser sync wait state of a cleared tween.",
                    tween.GetTargetName());
    EraseAllTweens();
}

void CTweenCtrl::FinishTweens()
{
    // The tweens stay listed; a later execTween call has to end them, so their finishing results
    // still pass through RunTweens.
    for (TweenInfo& tween : _tweens)
        tween.duration_overall_ms = 0.0;
}

void CTweenCtrl::RequestExcludedTweenTypes(const TweenTypeSet& types, const std::wstring& requester)
{
    // Requests are kept by requester name. If two requesters exclude a type, it stays excluded
    // until ApplyToTypes has been called for both.
    for (const TweenType type : types)
        _excluded_tween_types_requests[type].insert(requester);
    for (TweenInfo& tween : _tweens)
        if (types.count(tween.tweenType) != 0)
            tween.duration_overall_ms = 0.0;
}

void CTweenCtrl::ApplyToTypes(const TweenTypeSet& types, const std::wstring& requester)
{
    for (auto& [type, requesters] : _excluded_tween_types_requests)
        if (types.count(type) != 0)
            requesters.erase(requester);
}

// ---- Queries ----

bool CTweenCtrl::HasSyncTween() const
{
    return std::any_of(_tweens.begin(), _tweens.end(), [](const TweenInfo& t) { return t.isSyncCmd; });
}

std::optional<TweenInfo> CTweenCtrl::GetSyncTween() const
{
    // The result is a copy of the earliest match, so changing it does not affect the running
    // tween.
    const auto found = std::find_if(_tweens.begin(), _tweens.end(), [](const TweenInfo& t) { return t.isSyncCmd; });
    return found == _tweens.end() ? std::nullopt : std::optional<TweenInfo>(*found);
}

bool CTweenCtrl::HasSyncTweenInTree() const
{
    if (HasSyncTween())
        return true;
    NObj* owner = Owner();
    if (!owner)
        return false;
    const CNode* node = owner->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CNode>();
    if (!node)
        return false;
    for (const auto& child : node->GetChildren()) {
        if (!child)
            continue;
        // The search descends through each child's own CTweenCtrl, so a child without one ends its
        // branch.
        const CTweenCtrl* tweens = child->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CTweenCtrl>();
        if (tweens && tweens->HasSyncTweenInTree())
            return true;
    }
    return false;
}

bool CTweenCtrl::HasKillingTween() const
{
    return std::any_of(_tweens.begin(), _tweens.end(), [](const TweenInfo& t) { return t.killEntityWhenDone; });
}

bool CTweenCtrl::IsTweeningType(const TweenTypeSet& types) const
{
    return std::any_of(_tweens.begin(), _tweens.end(),
                       [&types](const TweenInfo& t) { return types.count(t.tweenType) != 0; });
}

std::optional<TweenInfo> CTweenCtrl::GetTweenOfType(TweenType type) const
{
    // Several Colour or HSL tweens can run together; the one pushed first is returned, as a copy.
    const auto found =
        std::find_if(_tweens.begin(), _tweens.end(), [type](const TweenInfo& t) { return t.tweenType == type; });
    return found == _tweens.end() ? std::nullopt : std::optional<TweenInfo>(*found);
}

bool CTweenCtrl::HasTweenInCurrentScreenspace() const
{
    const std::wstring current = SysVars::GetCurrentScreenspaceName();
    return std::any_of(_tweens.begin(), _tweens.end(),
                       [&current](const TweenInfo& t) { return t.screenspace_name == current; });
}

bool CTweenCtrl::HasFinishedTweening() const
{
    if (!_tween_stack.empty())
        return false;
    for (const TweenInfo& tween : _tweens) {
        const int32_t play = tween.tween_play_type;
        if (play == 1 || play == 2) {
            // Endless loops never finish; counted ones do.
            if (tween.tween_reps_dest >= 0)
                return false;
            continue;
        }
        if (play == 3)
            continue;
        if (tween.duration.type == TweenInfo::DurationType::total_time_ms)
            return false;
    }
    return true;
}

bool CTweenCtrl::operator==(const CTweenCtrl& other) const
{
    // Exclusion requests and the time already waited are not compared, so controllers differing
    // only in those are equal.
    return _tweens == other._tweens && _excluded_tween_types_forced == other._excluded_tween_types_forced &&
           _tween_stack == other._tween_stack;
}

}  // namespace zav
