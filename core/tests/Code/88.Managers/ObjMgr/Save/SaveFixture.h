// Test doubles for the save form: readers registered for a test's life, components with fixed
// elements, and the XML text of a node.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "../SceneFixture.h"
#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/88.Managers/ObjMgr/ObjTypeRegistry.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"
#include "Support/CheckCapture.h"
#include "Support/ReportCapture.h"
#include "Support/RecordingApp.h"

namespace zav::Testing {

// The node as one line of XML.
inline std::string XmlText(const pugi::xml_node& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// A component that writes <Mark{N} v="…"/> and reads it back.
template <int N>
class Mark : public CComponent {
public:
    static std::wstring ElementName() { return L"Mark" + std::to_wstring(N); }

    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<Mark>(*this); }
    void SaveToData(pugi::xml_node& components) const override
    {
        NHelperXML::appendAttribute(NHelperXML::appendChild(components, ElementName()), L"v", value);
    }
    static std::unique_ptr<Mark> CreateFromData(const pugi::xml_node& node)
    {
        auto mark = std::make_unique<Mark>();
        mark->value = NHelperXML::attributeInt(node, L"v");
        return mark;
    }

    int value = 0;
};

// A component reader installed for one test.
class ScopedComponentReader {
public:
    ScopedComponentReader(std::wstring name, CComponentReaderRegistry::Reader reader) : _name(std::move(name))
    {
        CComponentReaderRegistry::Register(_name, std::move(reader));
    }
    ~ScopedComponentReader() { CComponentReaderRegistry::Unregister(_name); }
    ScopedComponentReader(const ScopedComponentReader&) = delete;
    ScopedComponentReader& operator=(const ScopedComponentReader&) = delete;

private:
    std::wstring _name;
};

// Probes rebuilt as an object class does: created under the saved name, then InitFromData; a failed
// restore is a failed check and no object.
inline std::shared_ptr<NObj> ReadProbe(const pugi::xml_node& obj_node)
{
    auto obj = std::make_shared<Probe>(NHelperXML::attributeText(obj_node, L"name"));
    if (!NObj::InitFromData(*obj, obj_node)) {
        CHECK(false, L"probe not restored");
        return nullptr;
    }
    return obj;
}

// The probe reader registered for some kinds during one test.
class ScopedProbeReader {
public:
    explicit ScopedProbeReader(std::vector<NType> types = {NType::cg, NType::bg}) : _types(std::move(types))
    {
        for (NType type : _types)
            CObjTypeRegistry::Register(type, ReadProbe);
    }
    ~ScopedProbeReader()
    {
        for (NType type : _types)
            CObjTypeRegistry::Unregister(type);
    }
    ScopedProbeReader(const ScopedProbeReader&) = delete;
    ScopedProbeReader& operator=(const ScopedProbeReader&) = delete;

private:
    std::vector<NType> _types;
};

}  // namespace zav::Testing
