#include "Code/80.Obj/Text/Face/NFace.h"

namespace zav {

bool NFace::SaveObjToData(pugi::xml_node obj_node) { return NObj::SaveObjToData(obj_node); }

std::shared_ptr<NFace> NFace::CreateFromData(const pugi::xml_node& /*obj_node*/) { return nullptr; }

}  // namespace zav
