// The entity set of one engine state: the scene root and the system objects that live beside the tree.
#pragma once

#include <memory>

namespace zav {

class NObj;
class NRoot;
class NCursor;
class NCamera;
class NBacklog;
class NAxes;
class NGrid;

class Entities {
public:
    // The root; except in a headless host also the backlog, a mouse cursor and the debug axes and
    // grid. The camera comes later, from the core's start.
    Entities();
    // Shares the source's objects.
    Entities(const Entities& other) = default;

    // The current engine state's set; null without a core or an engine state.
    static Entities* Current();

    // Pushes the state of the object and then of each child in turn, depth first, so the object
    // holds an entry of its own at the current write key. Children are read after the push.
    static void PushStatesRecursive(NObj& obj);

    // The system objects beside the tree as plain objects; empty when the slot is.
    std::shared_ptr<NObj> GetCameraObj() const;
    std::shared_ptr<NObj> GetMouseCursorObj() const;
    std::shared_ptr<NObj> GetBacklogObj() const;

    std::shared_ptr<NRoot> pRoot;
    std::shared_ptr<NCursor> pMouseCursor;
    std::shared_ptr<NCamera> pCamera;
    std::shared_ptr<NBacklog> pBacklog;
    std::shared_ptr<NAxes> pAxes;
    std::shared_ptr<NGrid> pGrid;
    // Assigned by nothing; every reader skips it while empty.
    std::shared_ptr<NObj> pAux;
};

}  // namespace zav
