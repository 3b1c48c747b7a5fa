// The timer in saves: NTimer::SaveObjToData and NTimer::CreateFromData.
#include "Code/80.Obj/System/Timer/NTimer.h"

#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool NTimer::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    const sTimer& record = GetState();
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    NHelperXML::appendAttribute(properties, L"repeat", record.repeat);
    NHelperXML::appendAttribute(properties, L"duration_ms_eval_expression", record.duration_ms_eval_expression);
    NHelperXML::appendAttribute(properties, L"duration_ms", record.duration_ms);
    NHelperXML::appendAttribute(properties, L"passed_ms", record.passed_ms);
    NHelperXML::appendAttribute(properties, L"exec_cmd", record.exec_cmd);
    return true;
}

std::shared_ptr<NTimer> NTimer::CreateFromData(const pugi::xml_node& obj_node)
{
    if (!obj_node) {
        ReportFailedCheck("obj_node", __FILE__, __LINE__, __func__, "");
        return nullptr;
    }
    // Evaluating the expression again here would drop a timer whose variable belonged to a script
    // that has ended; unquoting the command again would change it at every load.
    auto timer = std::make_shared<NTimer>(NHelperXML::attributeText(obj_node, L"name"));
    if (!NObj::InitFromData(*timer, obj_node)) {
        ReportFailedCheck("obj->InitFromData(obj_node)", __FILE__, __LINE__, __func__, "");
        return nullptr;
    }
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    sTimer& record = timer->GetState();
    record.repeat = NHelperXML::attributeBool(properties, L"repeat");
    record.duration_ms_eval_expression = NHelperXML::attributeText(properties, L"duration_ms_eval_expression");
    record.duration_ms = NHelperXML::attributeDouble(properties, L"duration_ms");
    record.passed_ms = NHelperXML::attributeDouble(properties, L"passed_ms");
    record.exec_cmd = NHelperXML::attributeText(properties, L"exec_cmd");
    return timer;
}

}  // namespace zav
