// Runs the per-frame passes over the scene, admits new objects under the root, removes ended ones and
// empties the scene before a save is loaded. The tree itself hangs under the current entity set's
// root; every pass and every change of it runs under the location lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include <pugixml.hpp>

#include "Code/88.Managers/ObjMgr/ObjWorkList.h"
#include "Code/90.Utility/Singleton.h"

namespace zav {

class NObj;

class CObjMgr : public CoreUtility::Singleton<CObjMgr> {
public:
    CObjMgr() = default;
    virtual ~CObjMgr() = default;
    CObjMgr(const CObjMgr&) = delete;
    CObjMgr& operator=(const CObjMgr&) = delete;

    // Root and camera.
    void Update_First();
    // Root, camera, backlog and mouse cursor. Outside gameplay mode the name table is emptied first.
    void Update(double delta);
    void Update_Last();
    void Update_Fixed(double delta);

    // Drops the objects that read not_created (in gameplay mode, every one not running); true when
    // any went.
    bool RemoveDead();
    // Ends every object under the root without running their destroy commands: the scene they
    // would run in is about to be replaced.
    void RemoveEntities();
    // Name rules, unique names, the automatic mask, one zero-delta update, then under the root.
    bool AddToEntities(const std::shared_ptr<NObj>& add_entity);

    // Scene save: appends "Entities" holding the root's "obj" element, each saved object followed by a
    // "children" element with its saved children. False when the parent is empty or any object could
    // not be written (the rest is still written), so a slot writer can keep the previous slot.
    bool SaveToData(pugi::xml_node parent_node);
    // Writes one object and its saved subtree into parent_node. An object that is not running or not
    // saveable is left out with its subtree (true); one whose own save fails is left out (false).
    bool SaveObjToDataDFS(NObj& obj, pugi::xml_node parent_node);
    // Scene load from the node holding "Entities": ends the root's children without their destroy
    // commands, then rebuilds the saved children in document order. Without "Entities" nothing
    // changes. False when any saved object could not be rebuilt; the others still are.
    bool CreateFromData(const pugi::xml_node& node);
    // Rebuilds obj_node through its kind's registered reader, hangs it under parent, then its children.
    // An object its reader gives nothing for is left out, with its children, and one error naming it.
    bool CreateFromData_DFS(NObj& parent, const pugi::xml_node& obj_node);

    // Next index to try per name prefix, as the caller passed it (see CObjHelper).
    std::unordered_map<std::wstring, int32_t> _random_obj_prefix_min_index;

private:
    // One per pass object, in the passes' order (root, camera, backlog, cursor).
    std::array<ObjWorkList, 4> _workLists;
};

}  // namespace zav
