// The backlog in saves: only its button resources. Its lines, voices and jump points are not kept;
// a loaded game starts its history afresh and binds its text box again by name.
#include "Code/80.Obj/Text/Backlog/NBacklog.h"

#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool NBacklog::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    UIBasicRes::SaveToData(properties, _voice_res);
    UIBasicRes::SaveToData(properties, _jump_res);
    return true;
}

std::shared_ptr<NBacklog> NBacklog::CreateFromData(const pugi::xml_node& obj_node)
{
    if (!obj_node) {
        CHECK_FAILED("obj_node");
        return nullptr;
    }
    auto backlog = std::make_shared<NBacklog>();
    if (!NObj::InitFromData(*backlog, obj_node)) {
        CHECK_FAILED("obj->InitFromData(obj_node)");
        return nullptr;
    }
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    const std::optional<UIBasicRes> voice = UIBasicRes::LoadFromData(properties, 0);
    const std::optional<UIBasicRes> jump = UIBasicRes::LoadFromData(properties, 1);
    if (!voice || !jump) {
        CHECK_FAILED("resources");
        return nullptr;
    }
    backlog->_voice_res = *voice;
    backlog->_jump_res = *jump;
    return backlog;
}

}  // namespace zav
