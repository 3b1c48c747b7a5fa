// The timer in saves: NTimer::SaveObjToData and NTimer::CreateFromData.
#include "Code/80.Obj/System/Timer/NTimer.h"

#include "Code/80.Obj/00/SavedField.h"
#include "Code/89.Misc/XmlAttributes.h"

namespace zav {

namespace {

constexpr SavedField<sTimer> kTimerFields[] = {
    {L"repeat", &sTimer::repeat},
    {L"duration_ms_eval_expression", &sTimer::duration_ms_eval_expression},
    {L"duration_ms", &sTimer::duration_ms},
    {L"passed_ms", &sTimer::passed_ms},
    {L"exec_cmd", &sTimer::exec_cmd},
};

}  // namespace

bool NTimer::SaveObjToData(pugi::xml_node obj_node)
{
    return SaveObjWithFields<sTimer>(*this, obj_node, GetState(), kTimerFields);
}

std::shared_ptr<NTimer> NTimer::CreateFromData(const pugi::xml_node& obj_node)
{
    // Evaluating the expression again here would drop a timer whose variable belonged to a script
    // that has ended; unquoting the command again would change it at every load.
    return NewObjWithFields<NTimer, sTimer>(
        obj_node, [](NTimer& timer) -> sTimer& { return timer.GetState(); }, kTimerFields);
}

}  // namespace zav
