// How the graphics layer prints its GL enums: "GL::Renderer::Error::InvalidEnum", or the raw value
// for one the enum does not name ("GL::Renderer::Error(0x1234)").
#pragma once

#include <initializer_list>
#include <ostream>
#include <string_view>
#include <utility>

#include <GLES3/gl3.h>

namespace zav::Gfx {

template <typename Enum>
std::ostream& writeEnumName(std::ostream& out, std::string_view type, Enum value,
                            std::initializer_list<std::pair<Enum, std::string_view>> names)
{
    out << type;
    for (const auto& [known, name] : names)
        if (known == value)
            return out << "::" << name;
    const auto flags = out.flags();
    out << "(0x" << std::hex << static_cast<GLenum>(value) << ")";
    out.flags(flags);
    return out;
}

}  // namespace zav::Gfx
