/*
 * Serves a name from the held object while that still fits, else looks it up again through
 * CObjHelper.
 */
#include "Code/88.Managers/ObjMgr/NObjRef.h"

#include "Code/80.Obj/00/NObj.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"

namespace zav {

NObjRefResult NObjRef::Refresh(const std::wstring& name)
{
    // Dropped first, so an ended object with an empty name gives none, not updated.
    if (_obj && _obj->GetRunState() != NRunState::running)
        _obj.reset();
    if (name.empty()) {
        if (!_obj)
            return NObjRefResult::none;
        _obj.reset();
        return NObjRefResult::updated;
    }
    if (_obj && _obj->getName() == name)
        return NObjRefResult::unchanged;
    _obj = CObjHelper::getObjWithName(name);
    return _obj ? NObjRefResult::updated : NObjRefResult::lost;
}

}  // namespace zav
