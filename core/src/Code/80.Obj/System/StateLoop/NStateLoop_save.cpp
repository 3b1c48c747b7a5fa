// The state loop in saves: NStateLoop::SaveObjToData and NStateLoop::CreateFromData.
#include "Code/80.Obj/System/StateLoop/NStateLoop.h"

#include "Code/80.Obj/00/SavedField.h"
#include "Code/89.Misc/XmlAttributes.h"

namespace zav {

namespace {

constexpr SavedField<sStateLoop> kStateLoopFields[] = {
    {L"parent_name", &sStateLoop::parent_name},
    {L"loop_cmd_filepath", &sStateLoop::loop_cmd_filepath},
    {L"loop_cmd_bookmark_prefix", &sStateLoop::loop_cmd_bookmark_prefix},
    {L"state", &sStateLoop::state},
};

}  // namespace

bool NStateLoop::SaveObjToData(pugi::xml_node obj_node)
{
    return SaveObjWithFields<sStateLoop>(*this, obj_node, GetState(), kStateLoopFields);
}

std::shared_ptr<NStateLoop> NStateLoop::CreateFromData(const pugi::xml_node& obj_node)
{
    return NewObjWithFields<NStateLoop, sStateLoop>(
        obj_node, [](NStateLoop& loop) -> sStateLoop& { return loop.GetState(); }, kStateLoopFields);
}

}  // namespace zav
