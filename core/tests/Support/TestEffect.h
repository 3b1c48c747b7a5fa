// A test double of an effect kind: saved as "TestEffect" with the base attributes, and restored by
// a reader registered under that name, so the owners' save tests have an effect that comes back.
// It runs until a test marks it finished.
#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav::Testing {

class TestEffect : public NShader {
public:
    using NShader::NShader;

    bool Update(double /*delta_ms*/) override { return finished; }

    bool SaveObjToData(pugi::xml_node& parent) const override
    {
        pugi::xml_node element = parent.append_child("TestEffect");
        SaveBaseData(element);
        return true;
    }

    bool finished = false;
};

inline const bool testEffectReaderRegistered = [] {
    NShader::RegisterReader("TestEffect", [](const pugi::xml_node& element) -> std::unique_ptr<NShader> {
        auto effect = std::make_unique<TestEffect>(NHelperXML::attributeText(element, L"_name"));
        effect->LoadBaseData(element);
        return effect;
    });
    return true;
}();

}  // namespace zav::Testing
