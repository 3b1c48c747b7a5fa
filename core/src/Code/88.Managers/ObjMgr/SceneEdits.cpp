/*
 * Storage for the line depth and change count the header's inline functions share.
 */
#include "Code/88.Managers/ObjMgr/SceneEdits.h"

namespace zav {

int SceneEdits::_lines = 0;
std::uint64_t SceneEdits::_count = 0;

}  // namespace zav
