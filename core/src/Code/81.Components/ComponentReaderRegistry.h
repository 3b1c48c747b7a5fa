// Rebuilds saved components: maps a component element's name ("CTransform", "CShaderCtrl" …) to the
// reader of that component class. Every saved component is known from the start, so saves of any
// object may hold its element before the first load.
//
// A reader takes the component's own element and returns a new component, or null after a failed
// check. Component classes keep the usual form
//     static std::unique_ptr<CFoo> CreateFromData(const pugi::xml_node& component_node);
// and the registry's table wraps it as a Reader.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "Code/81.Components/Component.h"

namespace zav {

class CComponentReaderRegistry {
public:
    using Reader = std::function<std::unique_ptr<CComponent>(const pugi::xml_node& component_node)>;

    // Installs or replaces the reader of that element name; an empty name or reader fails a check.
    static void Register(std::wstring element_name, Reader reader);
    // Drops the reader of that name (tests restore the table with it).
    static void Unregister(std::wstring_view element_name);
    // The reader of that element name, or null when none is known.
    static const Reader* Find(std::wstring_view element_name);

    // Whether a reader was handed its own element; otherwise a failed check, reported at the caller's
    // place, names the element expected.
    static bool IsElement(const pugi::xml_node& component_node, std::wstring_view element_name,
                          const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                          const char* function = __builtin_FUNCTION());
};

}  // namespace zav
