#include "Code/80.Obj/Text/Backlog.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

NBacklog::NBacklog() : NObj(NType::sysBacklog, L"vn_backlog") {}

void NBacklog::Reset() { _jump_to_insert.clear(); }

bool NBacklog::SaveObjToData(pugi::xml_node obj_node) { return NObj::SaveObjToData(obj_node); }

std::shared_ptr<NBacklog> NBacklog::CreateFromData(const pugi::xml_node& obj_node)
{
    if (!obj_node) {
        CHECK_FAILED("obj_node");
        return nullptr;
    }
    // The backlog has no record of its own, so there is nothing of the object base to read back.
    if (NHelperXML::attributeInt(obj_node, L"nType") != static_cast<int>(NType::sysBacklog)) {
        CHECK_FAILED("nType == sysBacklog");
        return nullptr;
    }
    return std::make_shared<NBacklog>();
}

void NBacklog::Clear()
{
    if (CoreHelper::SysVars_Exists())
        CoreHelper::SysVars().curBacklogUseTextboxName.setCurVal(std::wstring());
    Reset();
}

// The backlog is never bound to a text box yet, so its view is always unbound.
float NBacklog::GetScrollFraction() { return 1.0f; }

NBacklog::VoiceInView NBacklog::GetVoicesInView(int32_t) { return {}; }

NBacklog::JumpInView NBacklog::GetJumpsInView(int32_t) { return {}; }

bool NBacklog::pushNewLine(const std::wstring&, bool) { return true; }

void NBacklog::scrollBacklog(int32_t, bool)
{
    ZAV_LOG_ERROR(L"attempting to scroll backlog when not initialised");
}

}  // namespace zav
