// Links an object into the scene tree: its parent, its owned children in order of addition, and the
// command line run once when it is destroyed. Lives in every state record, so the tree follows the
// script lines. Only the data and its copy are here yet; the tree operations come with the object
// manager.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Code/81.Components/Component.h"

namespace zav {

class NObj;

class CNode : public CComponent {
public:
    // The copy shares the parent and the child objects and keeps the destroy command.
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CNode>(*this); }

    const std::vector<std::shared_ptr<NObj>>& GetChildren() const { return _children; }
    std::vector<std::shared_ptr<NObj>>& GetChildrenMod() { return _children; }
    // The stored link, whatever the parent's run state.
    NObj* GetParentRaw() const { return _parent; }
    void SetParent(NObj* parent) { _parent = parent; }

    NObj* _parent = nullptr;
    std::vector<std::shared_ptr<NObj>> _children;
    std::wstring _on_destroy;
};

}  // namespace zav
