#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/EffectTiming.h"

#include <algorithm>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/EffectParserSync.h"
#include "Code/89.Misc/XmlAttributes.h"

namespace zav {

void EffectTiming::Save(pugi::xml_node& element) const
{
    NHelperXML::appendAttribute(element, L"duration_ms", duration_ms);
    NHelperXML::appendAttribute(element, L"passed_ms", passed_ms);
    NHelperXML::appendAttribute(element, L"sync_cmd", sync_cmd);
    NHelperXML::appendAttribute(element, L"src_script_idx", static_cast<int>(src_script_idx));
}

void EffectTiming::Load(const pugi::xml_node& element, bool wholeMs)
{
    if (wholeMs) {
        duration_ms = NHelperXML::attributeInt(element, L"duration_ms");
        passed_ms = NHelperXML::attributeInt(element, L"passed_ms");
    } else {
        duration_ms = NHelperXML::attributeFloat(element, L"duration_ms");
        passed_ms = NHelperXML::attributeFloat(element, L"passed_ms");
    }
    sync_cmd = NHelperXML::attributeBool(element, L"sync_cmd");
    src_script_idx = NHelperXML::attributeInt(element, L"src_script_idx");
}

float EffectTiming::Fraction() const { return EffectParserSync::Fraction(passed_ms, duration_ms); }

double EffectTiming::StepMs(double delta_ms) const { return passed_ms == 0.0 ? std::min(delta_ms, 1.0) : delta_ms; }

bool EffectTiming::CanHoldScript() const { return !sync_cmd || EffectParserSync::CanHold(); }

void EffectTiming::HoldScript()
{
    if (sync_cmd)
        src_script_idx = EffectParserSync::Hold();
}

void EffectTiming::ReleaseScript() const
{
    if (sync_cmd)
        EffectParserSync::Release(src_script_idx);
}

bool EffectTiming::InPlay() { return CoreHelper::CoreVars().gameplaymode; }

bool EffectTiming::Skipping()
{
    return CoreHelper::SysVars_Exists() && CoreHelper::SysVars().sysTextReadMethod == TextReadMethod::read_skip;
}

bool EffectTiming::Held() { return !InPlay() || Skipping(); }

}  // namespace zav
