// The cursor in saves: the generic object element (its "obj_properties" stay empty) carries its
// image in the animation component; NCursor::CreateFromData.
#include "Code/80.Obj/System/Cursor/NCursor.h"

#include "Code/90.Utility/Check.h"

namespace zav {

std::shared_ptr<NCursor> NCursor::CreateFromData(const pugi::xml_node& obj_node)
{
    if (!obj_node) {
        CHECK_FAILED("obj_node");
        return nullptr;
    }
    std::shared_ptr<NCursor> obj = CreateSpriteBuffer();
    if (!obj) {
        CHECK_FAILED("obj");
        return nullptr;
    }
    if (!NObj::InitFromData(*obj, obj_node)) {
        CHECK_FAILED("obj->InitFromData(obj_node)");
        return nullptr;
    }
    return obj;
}

}  // namespace zav
