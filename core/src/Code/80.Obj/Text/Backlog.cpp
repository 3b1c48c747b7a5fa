#include "Code/80.Obj/Text/Backlog.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"

namespace zav {

NBacklog::NBacklog() : NObj(NType::sysBacklog, L"vn_backlog") {}

void NBacklog::Reset() {}

void NBacklog::Clear()
{
    if (CoreHelper::SysVars_Exists())
        CoreHelper::SysVars().curBacklogUseTextboxName.setCurVal(std::wstring());
    Reset();
}

// The backlog is never bound to a text box yet, so its view is always unbound.
float NBacklog::GetScrollFraction() { return 1.0f; }

void NBacklog::ScrollToFraction(float /*fraction*/) {}

NBacklog::VoiceInView NBacklog::GetVoicesInView(int32_t) { return {}; }

NBacklog::JumpInView NBacklog::GetJumpsInView(int32_t) { return {}; }

bool NBacklog::pushNewLine(const std::wstring&, bool) { return true; }

void NBacklog::scrollBacklog(int32_t, bool)
{
    ZAV_LOG_ERROR(L"attempting to scroll backlog when not initialised");
}

}  // namespace zav
