// The sound checker in saves: NSoundChecker::SaveObjToData and NSoundChecker::CreateFromData.
#include "Code/80.Obj/Media/NSoundChecker.h"

#include "Code/89.Misc/XmlAttributes.h"

namespace zav {

std::span<const SavedField<NSoundChecker>> NSoundChecker::SavedFields()
{
    static constexpr SavedField<NSoundChecker> fields[] = {
        {L"_target_name", &NSoundChecker::_target_name},
        {L"_command_trigger_ms", &NSoundChecker::_command_trigger_ms},
        {L"_command", &NSoundChecker::_command},
    };
    return fields;
}

bool NSoundChecker::SaveObjToData(pugi::xml_node obj_node)
{
    return SaveObjWithFields(*this, obj_node, *this, SavedFields());
}

std::shared_ptr<NSoundChecker> NSoundChecker::CreateFromData(const pugi::xml_node& obj_node)
{
    return NewObjWithFields<NSoundChecker>(
        obj_node, [](NSoundChecker& checker) -> NSoundChecker& { return checker; }, SavedFields());
}

}  // namespace zav
