// The objects the per-frame passes visit below one pass start (the root, the camera…): those with
// work of their own, each with its whole subtree, in the order of a walk of the tree. An object
// that rests (a kind with no step of its own whose components have nothing to do) is left out, so
// a step costs what moves, not what exists. The list is rebuilt by a walk when anything may have
// changed it; objects report changes through Changed. Only in play mode: outside it every read may
// cut a history back, so the passes walk the whole tree. Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zav {

class NObj;

class ObjWorkList {
public:
    // Something may have gained or lost work, or the tree changed: the lists are walked again.
    static void Changed() { _changed = true; }
    // An object's run state changed or an object was put in a child list: the next sweep of ended
    // objects has something to look at.
    static void RunStatesChanged() { _runStatesChanged = true; }
    // Read and cleared by the sweep.
    static bool TakeRunStatesChanged();
    // child was put last in parent's list, from no other list: when parent starts a list that is
    // up to date, child joins its end instead of the list being walked again.
    static void Appended(const NObj& parent, const std::shared_ptr<NObj>& child);
    // An object's wake-up ran out: at the next step's start the lists let go of what rests now, so
    // every pass of a step visits the same objects.
    static void RestDue() { _restDue = true; }

    // The start of a step: true when the lists can stand in for the walk in this step's passes;
    // false in the editor and when what resting objects follow (the screen-space stack, the
    // running scripts) changed since the last step, for which everything is walked once.
    static bool StartStep();
    // Whether the lists stand in for the walk in the other passes of the step.
    static bool InUse() { return _inUse; }
    // A scene was replaced (a load, a rollback): the next step walks everything once.
    static void WalkAllNextStep()
    {
        _changed = true;
        _walkAll = true;
    }
    // Marks the start of a pass the lists drive: each object the pass visits is stamped with it, and
    // a visit below an object passes over what the pass has visited already.
    static std::uint64_t NewPass()
    {
        _listPass = ++_pass;
        return _pass;
    }
    // The end of the pass NewPass began.
    static void EndPass() { _listPass = 0; }
    static std::uint64_t CurrentPass() { return _pass; }
    // The pass the lists drive now; 0 while none does.
    static std::uint64_t ListPass() { return _listPass; }

    // The objects with work below start, in walk order; rebuilt first when anything changed.
    const std::vector<std::weak_ptr<NObj>>& Below(NObj& start);
    // Whether Below would be rebuilt now.
    bool Stale(const NObj& start) const;

private:
    // Appends the running children of a running, resting object: those with work as they are,
    // the others' children in their place.
    void Collect(NObj& parent);
    // The walk of the whole tree would give the list as it stands, but for objects in it that may
    // rest now: those give way to what has work below them.
    void Prune();
    // Marks obj and everything below it as visited by the lists.
    static void Cover(NObj& obj);

    static bool _changed;
    static bool _runStatesChanged;
    static bool _restDue;
    static std::uint64_t _pruneGeneration;
    static const NObj* _appendParent;
    static std::vector<std::weak_ptr<NObj>> _appended;
    static bool _inUse;
    static bool _walkAll;
    static std::uint64_t _pass;
    static std::uint64_t _listPass;
    static std::uint64_t _generation;
    static std::uint64_t _followedKey;

    NObj* _start = nullptr;
    std::uint64_t _builtGeneration = 0;
    std::uint64_t _prunedGeneration = 0;
    std::vector<std::weak_ptr<NObj>> _objects;
};

}  // namespace zav
