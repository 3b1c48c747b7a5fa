// Runs the per-frame passes over the scene, admits new objects under the root, removes ended ones and
// empties the scene before a save is loaded. The tree itself hangs under the current entity set's
// root; every pass and every change of it runs under the location lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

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

    // Next index to try per name prefix, as the caller passed it (see CObjHelper).
    std::unordered_map<std::wstring, int32_t> _random_obj_prefix_min_index;
};

}  // namespace zav
