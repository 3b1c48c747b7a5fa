// The cursor in saves: the generic object element (its "obj_properties" stay empty) carries its
// image in the animation component; NCursor::CreateFromData.
#include "Code/80.Obj/System/Cursor/NCursor.h"


namespace zav {

std::shared_ptr<NCursor> NCursor::CreateFromData(const pugi::xml_node& obj_node)
{
    return MadeFromData(obj_node, [](const std::wstring&, const pugi::xml_node&) { return CreateSpriteBuffer(); });
}

}  // namespace zav
