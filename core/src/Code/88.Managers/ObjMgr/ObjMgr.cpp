#include "Code/88.Managers/ObjMgr/ObjMgr.h"

#include <array>
#include <cstdint>

#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/LineTrackHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Node.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/LocationLock.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjWorkList.h"
#include "Code/88.Managers/ObjMgr/SceneEdits.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// The objects a pass visits, in its order; absent ones are left out.
std::vector<std::shared_ptr<NObj>> PassObjects(bool withBacklogAndCursor)
{
    std::vector<std::shared_ptr<NObj>> objects;
    const Entities* entities = Entities::Current();
    if (!entities)
        return objects;
    objects.push_back(entities->pRoot);
    objects.push_back(entities->GetCameraObj());
    if (withBacklogAndCursor) {
        objects.push_back(entities->GetBacklogObj());
        objects.push_back(entities->GetMouseCursorObj());
    }
    std::erase(objects, nullptr);
    return objects;
}

// One update pass over the pass's objects, under the location's lock; none while the lock is taken.
// With the work lists in use each pass object runs alone and then its list; otherwise each runs
// with its whole subtree.
template <typename Step>
void RunPass(const std::wstring& location, bool withBacklogAndCursor, bool useLists,
             std::array<ObjWorkList, 4>& lists, Step step)
{
    const auto lock = LocationLock::Create(location);
    if (!lock)
        return;
    const std::vector<std::shared_ptr<NObj>> objects = PassObjects(withBacklogAndCursor);
    if (!useLists) {
        for (const auto& obj : objects)
            step(*obj, NPassScope::subtree);
        return;
    }
    const std::uint64_t pass = ObjWorkList::NewPass();
    struct PassEnd {
        ~PassEnd() { ObjWorkList::EndPass(); }
    } pass_end;
    for (std::size_t index = 0; index < objects.size() && index < lists.size(); ++index) {
        NObj& start = *objects[index];
        step(start, NPassScope::own);
        ObjWorkList& list = lists[index];
        const std::vector<std::weak_ptr<NObj>>* below = &list.Below(start);
        std::size_t at = 0;
        while (at < below->size()) {
            const std::shared_ptr<NObj> obj = (*below)[at++].lock();
            if (!obj || obj->_workPass == pass)
                continue;
            obj->_workPass = pass;
            step(*obj, NPassScope::subtree);
            // A visit that changed what has work goes on with the new list. What it changed may
            // stand anywhere in it (the visited object below a parent it woke, a later object
            // before it), so the list is taken from its head: what the pass has visited is passed
            // over, here and below each object, and nothing the walk would reach is left out.
            if (list.Stale(start)) {
                below = &list.Below(start);
                at = 0;
            }
        }
    }
}

// Children first, then this object's own sweep; true when anything went anywhere below.
bool ClearDeadChildren(NObj& obj)
{
    CNode* node = obj.GetAbstractState(NStateGetMethod::GET).TryGetComponent<CNode>();
    if (!node)
        return false;
    bool removed = false;
    // Only children with children of their own have anything below to sweep. A copy of those: a
    // sweep may run destroy lines that change this list.
    std::vector<std::shared_ptr<NObj>> parents;
    for (const auto& child : node->GetChildren()) {
        const CNode* below =
            child ? child->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CNode>() : nullptr;
        if (below && !below->GetChildren().empty())
            parents.push_back(child);
    }
    for (const auto& child : parents)
        if (ClearDeadChildren(*child))
            removed = true;

    if (node->remove_children_if(
            [](const std::shared_ptr<NObj>& child) { return child && child->GetRunState() == NRunState::not_created; }))
        removed = true;

    if (LineTrackHelper::IsGameplayMode()) {
        const bool buried = node->remove_children_if([](const std::shared_ptr<NObj>& child) {
            if (!child)
                return false;
            const NRunState state = child->GetRunState();
            // The backlog's own objects outlive their run; only a cut-back removes them.
            if (state == NRunState::running || child->getName().starts_with(L"~vn_backlog_"))
                return false;
            if (state == NRunState::terminated_gameplay && child->getNType() != NType::particle)
                ZAV_LOG(L"burying: {} (type: {})", child->getName(), ntype2str(child->getNType()));
            return true;
        });
        if (buried)
            removed = true;
    }
    return removed;
}

}  // namespace

void CObjMgr::Update_First()
{
    const bool useLists = ObjWorkList::StartStep();
    RunPass(L"CObjMgr::Update_First", false, useLists, _workLists,
            [](NObj& obj, NPassScope scope) { obj.UpdateObj_First(scope); });
}

void CObjMgr::Update(double delta)
{
    if (!LineTrackHelper::IsGameplayMode())
        _random_obj_prefix_min_index.clear();
    // A zero-delta update (after a load, a move back) reaches every object.
    const bool useLists = delta > 0 && ObjWorkList::InUse() && LineTrackHelper::IsGameplayMode();
    RunPass(L"CObjMgr::Update", true, useLists, _workLists,
            [delta](NObj& obj, NPassScope scope) { obj.UpdateObj(delta, scope); });
}

void CObjMgr::Update_Last()
{
    const bool useLists = ObjWorkList::InUse() && LineTrackHelper::IsGameplayMode();
    RunPass(L"CObjMgr::Update_Last", false, useLists, _workLists,
            [](NObj& obj, NPassScope scope) { obj.UpdateObj_Last(scope); });
}

void CObjMgr::Update_Fixed(double delta)
{
    const bool useLists = ObjWorkList::InUse() && LineTrackHelper::IsGameplayMode();
    RunPass(L"CObjMgr::Update_Fixed", false, useLists, _workLists,
            [delta](NObj& obj, NPassScope scope) { obj.UpdateObj_Fixed(delta, scope); });
}

bool CObjMgr::RemoveDead()
{
    const auto lock = LocationLock::Create(L"CObjMgr::RemoveDead");
    if (!lock)
        return false;
    const Entities* entities = Entities::Current();
    if (!entities || !entities->pRoot)
        return false;
    // In play mode a run state changes only through setRunState, which tells; elsewhere a read can
    // cut one back.
    if (!ObjWorkList::TakeRunStatesChanged() && LineTrackHelper::IsGameplayMode())
        return false;
    return ClearDeadChildren(*entities->pRoot);
}

void CObjMgr::RemoveEntities()
{
    const auto lock = LocationLock::Create(L"CObjMgr::RemoveEntities");
    if (!lock)
        return;
    ObjWorkList::WalkAllNextStep();
    SceneEdits::SceneReplaced();
    const Entities* entities = Entities::Current();
    if (entities && entities->pRoot) {
        // The old scene's destroy commands would run on top of the scene that replaces it.
        entities->pRoot->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>().RemoveAllChildren(
            NDestroyCommands::skip);
    }
    ZAV_LOG(L"[RemoveEntities] COMPLETE");
}

bool CObjMgr::AddToEntities(const std::shared_ptr<NObj>& add_entity)
{
    if (!add_entity) {
        CHECK(add_entity);
        return false;
    }
    const auto lock = LocationLock::Create(fmt::format(L"CObjMgr::AddToEntities. obj name: {}", add_entity->getName()));
    if (!lock)
        return false;

    const std::wstring name = add_entity->getName();
    if (name.empty()) {
        CHECK(!name.empty());
        return false;
    }
    if (!CObjHelper::isValidObjNameFormat(name)) {
        ZAV_LOG_ERROR(L"(AddToEntities) name:{} is not a valid object name", name);
        return false;
    }
    if (const auto existing = CObjHelper::getObjWithName(name)) {
        ZAV_LOG_ERROR(L"(AddToEntities) name:{} already exists at line:{}", name, existing->getCreatedLineNo());
        return false;
    }

    if (CoreHelper::SysVars_Exists()) {
        const SysVars::AutoApplyMask autoMask = CoreHelper::SysVars().autoApplyMask.getCurVal();
        if (autoMask.use) {
            const auto search = CObjHelper::getObjWithName_andOfType(autoMask.mask_name, {NType::mask}, true);
            if (search.is_valid_search && search.foundEntity) {
                NState_Abstract& record = add_entity->GetAbstractState(NStateGetMethod::PUSH);
                if (CMask* mask = record.TryGetComponent<CMask>()) {
                    if (!mask->ApplyMask(search.foundEntity, autoMask.mask_inverse ? 1 : 0)) {
                        ZAV_LOG_ERROR(L"ApplyMask failed for obj: '{}'", name);
                        return false;
                    }
                }
            }
        }
    }

    add_entity->UpdateObj(0);

    const Entities* entities = Entities::Current();
    if (!entities || !entities->pRoot ||
        !entities->pRoot->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>().AddChild(add_entity)) {
        ReportFailedCheck("root->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>(). AddChild(add_entity)",
                          __FILE__, __LINE__, __func__, "");
        Os::BreakIfDebuggerPresent(false);
        return false;
    }
    return true;
}

}  // namespace zav
