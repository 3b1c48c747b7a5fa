/*
 * Keeps a flat list of the running objects with work below a pass start, so a pass need not walk
 * the whole tree. StartStep runs first and decides whether the lists may serve this step; Below
 * then brings one list up to date by extending, pruning or rebuilding it. The change flags and
 * generation counters are static and shared by the lists, while each list remembers which
 * generation it was built and pruned for.
 */
#include "Code/88.Managers/ObjMgr/ObjWorkList.h"

#include <functional>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/LineTrackHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/81.Components/Node.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"

namespace zav {

bool ObjWorkList::_changed = true;
bool ObjWorkList::_runStatesChanged = true;
bool ObjWorkList::_restDue = false;
std::uint64_t ObjWorkList::_pruneGeneration = 0;
const NObj* ObjWorkList::_appendParent = nullptr;
std::vector<std::weak_ptr<NObj>> ObjWorkList::_appended;
bool ObjWorkList::_inUse = false;
bool ObjWorkList::_walkAll = true;
std::uint64_t ObjWorkList::_pass = 0;
std::uint64_t ObjWorkList::_listPass = 0;
// Starts above the 0 in a new list's _builtGeneration, so a list that was never built counts as
// stale.
std::uint64_t ObjWorkList::_generation = 1;
std::uint64_t ObjWorkList::_followedKey = 0;

namespace {

void Mix(std::uint64_t& key, std::uint64_t word)
{
    // The shifted key makes order count, so the same words mixed in another order give a different
    // key.
    key ^= word + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2);
}

// What a resting object's passes would follow: its location tracks the screen-space stack while
// the script that made it runs.
std::uint64_t FollowedKey()
{
    std::uint64_t key = 1;
    Mix(key, reinterpret_cast<std::uintptr_t>(Entities::Current()));
    if (CoreHelper::SysVars_Exists()) {
        for (const std::shared_ptr<Screenspace>& screenspace : CoreHelper::SysVars().screenSpaceStack.getCurVal()) {
            Mix(key, reinterpret_cast<std::uintptr_t>(screenspace.get()));
            // The name goes in beside the address because a new screen space may be given the
            // address of a freed one.
            if (screenspace)
                Mix(key, std::hash<std::wstring>{}(screenspace->getName()));
        }
    }
    if (CParserMgr::Exists()) {
        for (const std::shared_ptr<Parser>& parser : CParserMgr::GetInstance().GetParsers())
            Mix(key, parser ? static_cast<std::uint64_t>(static_cast<std::uint32_t>(parser->unique_id)) : 0);
    }
    return key;
}

}  // namespace

bool ObjWorkList::TakeRunStatesChanged()
{
    const bool changed = _runStatesChanged;
    _runStatesChanged = false;
    return changed;
}

bool ObjWorkList::StartStep()
{
    _inUse = false;
    if (!LineTrackHelper::IsGameplayMode()) {
        // Leaves the lists marked for a rebuild when play resumes. _walkAll is not cleared on this
        // path, so a request for a full walk waits for the next play step.
        _changed = true;
        return false;
    }
    const std::uint64_t key = FollowedKey();
    const bool walkAll = _walkAll || key != _followedKey;
    _followedKey = key;
    _walkAll = false;
    if (walkAll)
        _changed = true;
    // The flag becomes a generation number because each list must prune once for it, at its own
    // next Below.
    if (_restDue) {
        _restDue = false;
        ++_pruneGeneration;
    }
    _inUse = !walkAll;
    return _inUse;
}

// A due prune or waiting appended children do not count here: Below handles both without a
// rebuild.
bool ObjWorkList::Stale(const NObj& start) const
{
    return _changed || _start != &start || _builtGeneration != _generation;
}

void ObjWorkList::Appended(const NObj& parent, const std::shared_ptr<NObj>& child)
{
    // Below a visited object the passes reach the child anyway.
    if (parent._workCovered) {
        Cover(*child);
        return;
    }
    const Entities* entities = Entities::Current();
    // The queue serves one parent at a time, and only the current root; any other case falls back
    // to a rebuild.
    if (_changed || !entities || entities->pRoot.get() != &parent ||
        (_appendParent && _appendParent != &parent)) {
        Changed();
        return;
    }
    _appendParent = &parent;
    _appended.push_back(child);
}

// Changed sets one flag for all lists, and the first Below to see it clears it and raises
// _generation. With two lists built at generation 5, the first call moves it to 6 and rebuilds its
// own list; the second finds the flag clear, but 5 differs from 6, so it rebuilds too.
const std::vector<std::weak_ptr<NObj>>& ObjWorkList::Below(NObj& start)
{
    if (_changed) {
        _changed = false;
        _appended.clear();
        _appendParent = nullptr;
        ++_generation;
    }
    if (_start == &start && _builtGeneration == _generation) {
        if (_prunedGeneration != _pruneGeneration) {
            _prunedGeneration = _pruneGeneration;
            Prune();
        }
        if (_appendParent == &start) {
            for (const std::weak_ptr<NObj>& weak : _appended) {
                const std::shared_ptr<NObj> child = weak.lock();
                if (!child || child->GetRunState() != NRunState::running)
                    continue;
                if (child->HasPassWork()) {
                    // The child was put last below start, so the end of the list is its place in
                    // walk order.
                    _objects.push_back(child);
                    Cover(*child);
                } else {
                    child->Rest();
                    Collect(*child);
                }
            }
            _appended.clear();
            _appendParent = nullptr;
        }
        return _objects;
    }
    _start = &start;
    _builtGeneration = _generation;
    _prunedGeneration = _pruneGeneration;
    // The walk finds what was appended.
    if (_appendParent == &start) {
        _appended.clear();
        _appendParent = nullptr;
    }
    _objects.clear();
    Collect(start);
    return _objects;
}

// Keeps the walk order by putting working descendants where their resting ancestor stood: from A,
// B, C with B at rest and its child B1 working comes A, B1, C.
void ObjWorkList::Prune()
{
    std::vector<std::weak_ptr<NObj>> before;
    // Collect appends to _objects, so the old entries are moved out before they are iterated.
    before.swap(_objects);
    _objects.reserve(before.size());
    for (const std::weak_ptr<NObj>& weak : before) {
        const std::shared_ptr<NObj> obj = weak.lock();
        if (!obj || obj->GetRunState() != NRunState::running)
            continue;
        if (obj->HasPassWork()) {
            _objects.push_back(obj);
            continue;
        }
        obj->Rest();
        Collect(*obj);
    }
}

void ObjWorkList::Collect(NObj& parent)
{
    const CNode* node = parent.GetAbstractState(NStateGetMethod::GET).TryGetComponent<CNode>();
    if (!node)
        return;
    node->GetChildren().ForEach([this](const std::shared_ptr<NObj>& child) {
        if (!child || child->GetRunState() != NRunState::running)
            return;
        // One that rested and was not changed since still rests.
        const bool rests = child->_resting && child->_wakeSteps == 0;
        if (!rests && child->HasPassWork()) {
            _objects.push_back(child);
            // No descent here: the passes reach the subtree through the child, and listing its
            // descendants too would visit them twice.
            Cover(*child);
            return;
        }
        child->Rest();
        Collect(*child);
    });
}

// Unlike Collect this also marks children that are not running. The mark lets Appended see that a
// new child needs no list entry of its own.
void ObjWorkList::Cover(NObj& obj)
{
    obj._workCovered = true;
    const CNode* node = obj.GetAbstractState(NStateGetMethod::GET).TryGetComponent<CNode>();
    if (!node)
        return;
    node->GetChildren().ForEach([](const std::shared_ptr<NObj>& child) {
        if (child)
            Cover(*child);
    });
}

}  // namespace zav
