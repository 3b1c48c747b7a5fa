// Links an object into the scene tree: its parent, its owned children in order of addition, and the
// command line run once when it is destroyed. Lives in every state record, so the tree follows the
// script lines: a reparenting on one line is undone by moving the script back before it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/ChildList.h"
#include "Code/81.Components/Component.h"

namespace zav {

class CNode : public CComponent {
public:
    using ChildPredicate = std::function<bool(const std::shared_ptr<NObj>&)>;

    // The copy shares the parent, the child list and the destroy command.
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CNode>(*this); }
    // Appends "CNode" with its destroy command; the tree itself is saved by the scene.
    void SaveToData(pugi::xml_node& components) const override;
    void Update(double /*ms*/) override {}
    bool Rests() const override { return true; }

    // Called on the node of the parent's pushed record. Moves a child that has another parent. Refuses
    // (error logged, false) the node itself, a child named like the owner and any ancestor of the
    // owner, which would close a cycle. Adding a present child again is true and changes nothing.
    bool AddChild(std::shared_ptr<NObj> child);
    // Clears the child's parent link and ends it with its subtree; the entry stays in the list.
    bool remove_child(std::shared_ptr<NObj> child, NDestroyCommands commands = NDestroyCommands::run);
    // remove_child on every child in order, then empties the list.
    void RemoveAllChildren(NDestroyCommands commands = NDestroyCommands::run);
    // Ends and drops the matching children, keeping the others' order; true when the list shrank.
    bool remove_children_if(const ChildPredicate& predicate, NDestroyCommands commands = NDestroyCommands::run);
    // Drops the last entry without ending that child.
    void PopBackChild();

    const ChildList& GetChildren() const { return _children; }
    ChildList& GetChildrenMod() { return _children; }
    // Null outside a container and while the owner is not running.
    NObj* GetParent() const;
    // The stored link, whatever the parent's run state.
    NObj* GetParentRaw() const { return _parent; }
    void SetParent(NObj* parent) { _parent = parent; }

    // Null, after a failed check, for an element that is not "CNode".
    static std::unique_ptr<CNode> CreateFromData(const pugi::xml_node& component_node);

    NObj* _parent = nullptr;
    // Shared with the records of earlier lines while they hold the same children.
    ChildList _children;
    std::wstring _on_destroy;

private:
    NObj* OwnerObj() const;
};

}  // namespace zav
