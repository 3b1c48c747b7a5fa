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
    // Makes the root; the other slots start empty.
    Entities();

    // The current engine state's set; null without a core or an engine state.
    static Entities* Current();

    // The system objects beside the tree as plain objects; empty when the slot is.
    std::shared_ptr<NObj> GetCameraObj() const;
    std::shared_ptr<NObj> GetMouseCursorObj() const;
    std::shared_ptr<NObj> GetBacklogObj() const;

    // A copy shares the objects with its source.
    std::shared_ptr<NRoot> pRoot;
    std::shared_ptr<NCursor> pMouseCursor;
    std::shared_ptr<NCamera> pCamera;
    std::shared_ptr<NBacklog> pBacklog;
    std::shared_ptr<NAxes> pAxes;
    std::shared_ptr<NGrid> pGrid;
    std::shared_ptr<NObj> pAux;
};

}  // namespace zav
