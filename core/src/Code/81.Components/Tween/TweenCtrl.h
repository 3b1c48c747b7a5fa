// Runs one object's tweens in the update and fixed steps, with the rules for replacing and refusing
// tweens, and a queue of command lines run on the object's behalf after timed waits. A script whose
// '.' line started a tween here waits until the tween or the object ends.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

#include "Code/81.Components/Component.h"
#include "Code/88.Managers/TweenMgr/Tween/TweenInfo.h"

namespace zav {

class NObj;

class CTweenCtrl : public CComponent {
public:
    using TweenTypeSet = std::unordered_set<TweenType>;

    // One command line, run wait_ms after the entry before it ran.
    struct TweenStackEntry {
        float wait_ms = 0.0f;
        std::wstring command;

        bool operator==(const TweenStackEntry&) const = default;
    };

    CTweenCtrl() = default;
    // Copies everything but the state of a running walk.
    CTweenCtrl(const CTweenCtrl& other);
    CTweenCtrl& operator=(const CTweenCtrl& other);
    // Releases a script still waiting on a tween here.
    ~CTweenCtrl() override;

    // In the player only the forced exclusions are carried over; elsewhere everything.
    std::unique_ptr<CComponent> Clone() const override;
    void SaveToData(pugi::xml_node& components) const override;
    // The normal-step tweens, then at most one due entry of the command queue.
    void Update(double delta_ms) override;
    bool Rests() const override { return _tweens.empty() && _tween_stack.empty() && !_pass; }
    void Update_Fixed(double delta_ms) override { RunTweens(TweenStepKind::fixed, delta_ms); }
    void OnOwnerRelease() override { Release(); }
    void OnOwnerTerminated() override { Release(); }

    // One step of every tween of that kind; nothing while the object is paused.
    void RunTweens(TweenStepKind kind, double delta_ms);
    // Drops every tween; in play mode a script waiting on one of them goes on.
    void Release();

    // Applies the replacement and refusal rules and takes the tween's first step at once. False when
    // the tween was refused or malformed; true when it was taken, or dropped by a rule.
    bool PushTween(TweenInfo& tween);
    // False, with an error, for a negative wait.
    bool PushTweenStackEntry(TweenStackEntry entry);
    // The time already waited stays and counts toward the next entry.
    void ClearTweenStack() { _tween_stack.clear(); }
    // Drops every tween; a script waiting on one goes on, as when it finishes.
    void ClearTweens();
    // Every tween that ends by time reaches its end at its next step.
    void FinishTweens();
    void SetExcludedTweenTypes(const TweenTypeSet& types) { _excluded_tween_types_forced = types; }
    // Keeps the types off the object until the requester lets them back; running ones end.
    void RequestExcludedTweenTypes(const TweenTypeSet& types, const std::wstring& requester);
    void ApplyToTypes(const TweenTypeSet& types, const std::wstring& requester);

    const std::list<TweenInfo>& Tweens() const { return _tweens; }
    const TweenTypeSet& ExcludedTweenTypes() const { return _excluded_tween_types_forced; }
    const std::vector<TweenStackEntry>& TweenStack() const { return _tween_stack; }

    bool IsTweening() const { return !_tweens.empty(); }
    bool HasSyncTween() const;
    std::optional<TweenInfo> GetSyncTween() const;
    // Here or in any child object's tween control.
    bool HasSyncTweenInTree() const;
    // Whether a tween will end its object when it finishes.
    bool HasKillingTween() const;
    bool IsTweeningType(const TweenTypeSet& types) const;
    std::optional<TweenInfo> GetTweenOfType(TweenType type) const;
    bool HasTweenInCurrentScreenspace() const;
    // False while a command is queued, a counted loop runs or a plain timed tween runs; endless loops
    // and tweens that do not end by time count as done.
    bool HasFinishedTweening() const;

    // "CTweenCtrl" from the object's "components"; null for another element or a bad tween.
    static std::unique_ptr<CTweenCtrl> CreateFromData(const pugi::xml_node& node);

    // The tweens, the forced exclusions and the command queue.
    bool operator==(const CTweenCtrl& other) const;

private:
    using TweenList = std::list<TweenInfo>;

    // While RunTweens walks the list: the tween being stepped (only marked when removed, so the step
    // keeps it), the tween the walk takes next (never removed by a replacement) and the last tween
    // that was there when the walk began (later ones wait for the next walk).
    struct Pass {
        const TweenInfo* current = nullptr;
        bool current_removed = false;
        const TweenInfo* next = nullptr;
        const TweenInfo* last = nullptr;
    };

    NObj* Owner() const;
    // During a walk the tween being stepped is only marked, and the walk's marks follow the list.
    void EraseTween(TweenList::iterator it);
    void EraseAllTweens();

    TweenList _tweens;
    TweenTypeSet _excluded_tween_types_forced;
    std::unordered_map<TweenType, std::unordered_set<std::wstring>> _excluded_tween_types_requests;
    // Empty in almost every object, so a vector: an empty deque takes half a kilobyte in each record.
    std::vector<TweenStackEntry> _tween_stack;
    double _tween_stack_passed_ms = 0.0;
    Pass* _pass = nullptr;
};

}  // namespace zav
