#include "Code/80.Obj/Text/Backlog.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"

namespace zav {

NBacklog::NBacklog() : NObj(NType::sysBacklog, L"vn_backlog") {}

void NBacklog::Reset() { _voice_to_insert.reset(); }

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

void NBacklog::SetVoiceToInsert(const BacklogVoiceInfo& info)
{
    if (_voice_to_insert)
        ZAV_LOG(L"_voice_to_insert: overwriting existing");
    _voice_to_insert = info;
}

bool NBacklog::pushNewLine(const std::wstring&, bool) { return true; }

void NBacklog::scrollBacklog(int32_t, bool)
{
    ZAV_LOG_ERROR(L"attempting to scroll backlog when not initialised");
}

}  // namespace zav
