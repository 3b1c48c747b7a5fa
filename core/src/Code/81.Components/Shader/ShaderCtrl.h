// The shader effects applied to one scene object, in the order they apply. They advance every
// update and leave the list when they finish, telling one optional callback. A record copied for a
// new script line shares the effect objects with the record it came from.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Code/81.Components/Component.h"

namespace zav {

class NShader;
class NShader_AbstractImpl;

class CShaderCtrl : public CComponent {
public:
    CShaderCtrl() = default;
    CShaderCtrl(const CShaderCtrl&) = default;
    CShaderCtrl& operator=(const CShaderCtrl&) = default;

    // The copy holds the same effect objects and the same callback.
    std::unique_ptr<CComponent> Clone() const override;
    // "CShaderCtrl" holding each effect's own element, in list order; the callback is not saved.
    void SaveToData(pugi::xml_node& components) const override;
    // Advances every effect (by 0 while the owner is paused) and drops the finished ones.
    void Update(double ms) override;
    bool Rests() const override { return _shaders.empty(); }

    // Null, after a failed check, for an element that is not "CShaderCtrl". Each child the effect
    // factory can rebuild is appended in document order; the others are left out.
    static std::unique_ptr<CShaderCtrl> CreateFromData(const pugi::xml_node& component_node);

    // The list becomes the effect alone and the callback the given one; an effect already finished
    // leaves (and tells the callback) before this returns. An empty effect is refused (false).
    bool SetShader(std::shared_ptr<NShader> shader, std::function<void()> onFinish);
    // Appends the effect; an empty one logs the error and is refused (false).
    bool AddShader(std::shared_ptr<NShader> shader);
    // The callback stays.
    void ClearShaders();
    // Exact, case-sensitive comparison with each effect's name.
    bool HasShaderNamed(const std::wstring& name) const;
    // The effects that have a program, in list order; valid while the component holds them.
    std::vector<NShader*> GetActiveShaders() const;
    // The programs of the active effects, after a pass of delta 0.
    std::vector<std::shared_ptr<NShader_AbstractImpl>> GetShaderImpls();

private:
    std::vector<std::shared_ptr<NShader>> _shaders;
    std::function<void()> _onFinish;
};

}  // namespace zav
