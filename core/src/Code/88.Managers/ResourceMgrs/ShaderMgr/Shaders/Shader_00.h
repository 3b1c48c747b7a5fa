// A shader effect: a named program applied to one target object, updated by the object that owns it
// and written into saves. Only the base exists yet: it carries the name and the target; programs and
// the effect kinds come with the shader manager.
#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

namespace zav {

class NObj;

class NShader {
public:
    explicit NShader(std::wstring name);
    virtual ~NShader() = default;

    // Appends the effect's element under the parent.
    virtual bool SaveObjToData(pugi::xml_node& parent) const;
    // Resolves the target by name when it is not known yet; true when the effect has finished.
    virtual bool Update(double delta_ms);
    virtual void UpdateShaderVars() {}
    virtual void OnFinish() {}

    const std::wstring& GetName() const { return _name; }
    // A set target also records its current name, so it can be found again after a load.
    void SetTarget(NObj* target);
    NObj* getTargetObj() const { return _target; }

    // "_name", and "_target_name" while a target is set.
    void SaveBaseData(pugi::xml_node& element) const;
    void LoadBaseData(const pugi::xml_node& element);

    // Rebuilds an effect from its saved element; empty for an element it does not know.
    static std::unique_ptr<NShader> CreateFromData(const pugi::xml_node& element);

protected:
    std::wstring _name;
    NObj* _target = nullptr;
    std::wstring _target_name;
};

}  // namespace zav
