#include "Code/81.Components/Node.h"

#include <algorithm>
#include <unordered_set>

#include "Code/81.Components/ComponentContainer.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjNameIndex.h"
#include "Code/88.Managers/ObjMgr/ObjWorkList.h"
#include "Code/88.Managers/ObjMgr/SceneEdits.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

CNode& PushedNode(NObj& obj) { return obj.GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>(); }

// Whether `candidate` is `start` or lies above it, following the stored parent links of the current
// records. The visited set keeps a tree that is already broken from looping here as well.
bool IsSelfOrAncestor(NObj* start, const NObj* candidate)
{
    std::unordered_set<const NObj*> visited;
    for (NObj* obj = start; obj && visited.insert(obj).second;) {
        if (obj == candidate)
            return true;
        const CNode* node = obj->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CNode>();
        obj = node ? node->GetParentRaw() : nullptr;
    }
    return false;
}

}  // namespace

NObj* CNode::OwnerObj() const { return Is_InsideContainer() ? GetContainer()->GetOwnerObj() : nullptr; }

void CNode::SaveToData(pugi::xml_node& components) const
{
    pugi::xml_node element = NHelperXML::appendChild(components, L"CNode");
    NHelperXML::appendAttribute(element, L"_on_destroy", _on_destroy);
}

bool CNode::AddChild(std::shared_ptr<NObj> child)
{
    if (!child) {
        CHECK(child);
        return false;
    }
    CNode& childNode = PushedNode(*child);
    // One never listed anywhere is not in this list either: a scene of many objects is not searched.
    if (ObjNameIndex::EverChild(*child) && std::find(_children.begin(), _children.end(), child) != _children.end())
        return true;

    NObj* owner = OwnerObj();
    const std::wstring ownerName = owner ? owner->getName() : std::wstring();
    if (&childNode == this || (owner && child->getName() == ownerName)) {
        ZAV_LOG_ERROR(L"cannot make {0} a child of {0}.", child->getName());
        return false;
    }
    // Hanging an ancestor below its own descendant would close a loop that every tree walk follows
    // for ever.
    if (IsSelfOrAncestor(owner, child.get())) {
        ZAV_LOG_ERROR(L"cannot make {} a child of {}: it would form a cycle.", child->getName(), ownerName);
        return false;
    }

    SceneEdits::ObjectChanged();
    NObj* oldParent = childNode.GetParentRaw();
    if (oldParent)
        PushedNode(*oldParent)._children.remove(child);
    childNode.SetParent(owner);
    ObjNameIndex::NoteChild(*child);
    // One that does not run is for the next sweep.
    if (child->GetRunState() != NRunState::running)
        ObjWorkList::RunStatesChanged();
    if (oldParent || !owner)
        ObjWorkList::Changed();
    else
        ObjWorkList::Appended(*owner, child);
    _children.push_back(std::move(child));
    return true;
}

bool CNode::remove_child(std::shared_ptr<NObj> child, NDestroyCommands commands)
{
    if (!child) {
        CHECK(child);
        return false;
    }
    PushedNode(*child).SetParent(nullptr);
    return child->Destroy(commands);
}

void CNode::RemoveAllChildren(NDestroyCommands commands)
{
    // A copy: ending a child may reach back into this list.
    const std::vector<std::shared_ptr<NObj>> children = _children;
    for (const auto& child : children)
        remove_child(child, commands);
    _children.clear();
    ObjWorkList::Changed();
}

bool CNode::remove_children_if(const ChildPredicate& predicate, NDestroyCommands commands)
{
    const size_t before = _children.size();
    // Most sweeps remove nothing: the list is copied only from the first child to remove on.
    size_t first = 0;
    while (first < before && !predicate(_children[first]))
        ++first;
    if (first == before)
        return false;
    // A copy: ending a child may reach back into this list.
    const std::vector<std::shared_ptr<NObj>> children = _children;
    std::unordered_set<const NObj*> removed;
    for (size_t at = first; at < children.size(); ++at) {
        const std::shared_ptr<NObj>& child = children[at];
        if (at != first && !predicate(child))
            continue;
        remove_child(child, commands);
        removed.insert(child.get());
    }
    // Below a visited object nothing the lists hold goes.
    if (const NObj* owner = OwnerObj(); !owner || !owner->IsWorkCovered())
        ObjWorkList::Changed();
    if (!removed.empty())
        _children.remove_if([&removed](const std::shared_ptr<NObj>& child) { return removed.count(child.get()) != 0; });
    return _children.size() < before;
}

void CNode::PopBackChild()
{
    if (!_children.empty())
        _children.pop_back();
    ObjWorkList::Changed();
}

NObj* CNode::GetParent() const
{
    if (!Is_InsideContainer())
        return nullptr;
    NObj* obj = GetContainer()->GetOwnerObj();
    if (!obj) {
        CHECK(obj);
        return nullptr;
    }
    if (obj->GetRunState() != NRunState::running)
        return nullptr;
    return _parent;
}

std::unique_ptr<CNode> CNode::CreateFromData(const pugi::xml_node& component_node)
{
    if (NHelperXML::name(component_node) != L"CNode") {
        CHECK(NHelperXML::name(component_node) == L"CNode");
        return nullptr;
    }
    auto node = std::make_unique<CNode>();
    node->_on_destroy = NHelperXML::attributeText(component_node, L"_on_destroy");
    return node;
}

}  // namespace zav
