#include "Code/88.Managers/ObjMgr/ObjTypeRegistry.h"

#include <map>

#include <fmt/xchar.h>

#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

std::map<NType, CObjTypeRegistry::Reader>& TypeReaderTable()
{
    static std::map<NType, CObjTypeRegistry::Reader> table;
    return table;
}

}  // namespace

bool CObjTypeRegistry::IsLoadableType(NType type)
{
    switch (type) {
        case NType::undefined:
        case NType::all:
        case NType::root:
        case NType::axes:
        case NType::face:
        case NType::terrain:
        case NType::sysCamera:
        case NType::sysBacklog:
        case NType::sysMouseCursor:
        case NType::variable:
        case NType::screenspace:
        case NType::screen:
            return false;
        default:
            return static_cast<int>(type) <= static_cast<int>(NType::screen);
    }
}

bool CObjTypeRegistry::Register(NType type, Reader reader)
{
    if (!IsLoadableType(type)) {
        CHECK(IsLoadableType(type), fmt::format(L"type {} cannot be loaded from a scene", static_cast<int>(type)));
        return false;
    }
    if (!reader) {
        CHECK(reader);
        return false;
    }
    TypeReaderTable()[type] = std::move(reader);
    return true;
}

void CObjTypeRegistry::Unregister(NType type) { TypeReaderTable().erase(type); }

const CObjTypeRegistry::Reader* CObjTypeRegistry::Find(NType type)
{
    if (!IsLoadableType(type))
        return nullptr;
    const auto& table = TypeReaderTable();
    const auto found = table.find(type);
    return found == table.end() ? nullptr : &found->second;
}

}  // namespace zav
