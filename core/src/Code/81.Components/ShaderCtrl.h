// The shader effects applied to one scene object, in the order they apply. A record copied for a new
// script line shares the effect objects with the record it came from. Here they are held, asked by
// name, handed to the drawing code and saved; advancing them comes with the shader manager.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Code/81.Components/Component.h"

namespace zav {

class NShader;

class CShaderCtrl : public CComponent {
public:
    CShaderCtrl() = default;
    CShaderCtrl(const CShaderCtrl&) = default;
    CShaderCtrl& operator=(const CShaderCtrl&) = default;

    // The copy holds the same effect objects.
    std::unique_ptr<CComponent> Clone() const override;
    // "CShaderCtrl" holding each effect's own element, in list order.
    void SaveToData(pugi::xml_node& components) const override;

    // Null, after a failed check, for an element that is not "CShaderCtrl". Each child the effect
    // factory can rebuild is appended in document order; the others are left out.
    static std::unique_ptr<CShaderCtrl> CreateFromData(const pugi::xml_node& component_node);

    // Appends the effect; an empty one logs the error and is refused (false).
    bool AddShader(std::shared_ptr<NShader> shader);
    void ClearShaders();
    // Exact, case-sensitive comparison with each effect's name.
    bool HasShaderNamed(const std::wstring& name) const;
    // The effects that have a program, in list order; valid while the component holds them.
    std::vector<NShader*> GetActiveShaders() const;

private:
    std::vector<std::shared_ptr<NShader>> _shaders;
};

}  // namespace zav
