// Test objects for the common components: probes whose record holds the components a test names,
// the XML text of a node, and an engine-state switch put back when it goes.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include <pugixml.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ObjMgr/SceneFixture.h"

namespace zav::Testing {

// A probe whose first record holds one default component of each type given.
template <typename... Components>
class ProbeWith : public Probe {
public:
    explicit ProbeWith(const std::wstring& name) : Probe(name)
    {
        (GetState(NStateGetMethod::PUSH).template AddComponent<Components>(), ...);
    }

    template <typename T>
    T& Get(NStateGetMethod method = NStateGetMethod::GET)
    {
        return GetState(method).template GetComponent<T>();
    }

    // Objects have no rename of their own yet; the name history is written directly.
    void Rename(const std::wstring& name) { _name.setCurVal(name); }
};

inline std::string ElementText(const pugi::xml_node& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// Saves the component into a fresh "components" element and returns what it wrote.
template <typename T>
pugi::xml_node SaveComponent(pugi::xml_document& doc, const T& component)
{
    pugi::xml_node components = doc.append_child("components");
    component.SaveToData(components);
    return components.first_child();
}

class ScopedEngineState {
public:
    explicit ScopedEngineState(EngineState state) : _previous(CoreHelper::CoreVars().engineState)
    {
        CoreHelper::CoreVars().engineState = state;
    }
    ~ScopedEngineState() { CoreHelper::CoreVars().engineState = _previous; }
    ScopedEngineState(const ScopedEngineState&) = delete;
    ScopedEngineState& operator=(const ScopedEngineState&) = delete;

private:
    EngineState _previous;
};

}  // namespace zav::Testing
