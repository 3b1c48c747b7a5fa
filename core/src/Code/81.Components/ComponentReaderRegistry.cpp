/*
 * Keeps one process-wide table from element names to the functions that rebuild components.
 * Register, Unregister and Find all reach it through ReaderTableInstance, which fills in the
 * built-in classes on first use, so a change made early lands on top of the built-ins instead of
 * being overwritten by them. The component readers call IsElement first to confirm that they were
 * handed their own element.
 */
#include "Code/81.Components/ComponentReaderRegistry.h"

#include <map>

#include "Code/81.Components/Clickable/Clickable.h"
#include "Code/81.Components/Collider/Collider.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/State_Animation.h"
#include "Code/81.Components/Terrain/Terrain.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/81.Components/Volume.h"
#include "Code/89.Misc/TextEdit.h"
#include "Code/89.Misc/XmlAttributes.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

using ReaderTable = std::map<std::wstring, CComponentReaderRegistry::Reader, std::less<>>;

ReaderTable& ReaderTableInstance()
{
    // A function-local static is built on the first call, so the table is ready even for a caller
    // that runs during static initialisation.
    static ReaderTable table = [] {
        ReaderTable builtin;
        // The null pointer only carries the type T for deduction and is never dereferenced. The
        // inner lambda turns the unique_ptr to the concrete class into one to CComponent. Unlike
        // Register, emplace keeps the first entry when a name is repeated.
        const auto add = [&builtin]<typename T>(const wchar_t* name, T*) {
            builtin.emplace(name, [](const pugi::xml_node& node) -> std::unique_ptr<CComponent> {
                return T::CreateFromData(node);
            });
        };
        add(L"CNode", static_cast<CNode*>(nullptr));
        add(L"CLocation", static_cast<CLocation*>(nullptr));
        add(L"CTransform", static_cast<CTransform*>(nullptr));
        add(L"CRenderable", static_cast<CRenderable*>(nullptr));
        add(L"CPlayable", static_cast<CPlayable*>(nullptr));
        add(L"CColour", static_cast<CColour*>(nullptr));
        add(L"CMask", static_cast<CMask*>(nullptr));
        add(L"CVolume", static_cast<CVolume*>(nullptr));
        add(L"CState_Animation", static_cast<CState_Animation*>(nullptr));
        add(L"CShaderCtrl", static_cast<CShaderCtrl*>(nullptr));
        add(L"CTweenCtrl", static_cast<CTweenCtrl*>(nullptr));
        add(L"CSpriteAnimationCtrl", static_cast<CSpriteAnimationCtrl*>(nullptr));
        add(L"CClickable", static_cast<CClickable*>(nullptr));
        add(L"CCollider", static_cast<CCollider*>(nullptr));
        add(L"CTerrain", static_cast<CTerrain*>(nullptr));
        add(L"CTileConfiguration", static_cast<CTileConfiguration*>(nullptr));
        return builtin;
    }();
    return table;
}

}  // namespace

void CComponentReaderRegistry::Register(std::wstring element_name, Reader reader)
{
    // A refused registration leaves the table as it was, including a reader already stored under
    // that name.
    if (element_name.empty() || !reader) {
        CHECK(!element_name.empty() && reader);
        return;
    }
    // Assigning through operator[] also replaces a built-in reader. A pointer that Find gave out
    // earlier for this name stays valid and then refers to the new reader.
    ReaderTableInstance()[std::move(element_name)] = std::move(reader);
}

void CComponentReaderRegistry::Unregister(std::wstring_view element_name)
{
    ReaderTable& table = ReaderTableInstance();
    // The transparent comparator std::less<> lets a string view be looked up without building a
    // string. An unknown name is ignored; a removed built-in stays away until it is registered
    // again, since the initial fill runs once.
    if (const auto found = table.find(element_name); found != table.end())
        table.erase(found);
}

const CComponentReaderRegistry::Reader* CComponentReaderRegistry::Find(std::wstring_view element_name)
{
    const ReaderTable& table = ReaderTableInstance();
    const auto found = table.find(element_name);
    // The pointer leads into the map itself. Entries for other names may come and go, but it
    // dangles once this name is unregistered.
    return found == table.end() ? nullptr : &found->second;
}

bool CComponentReaderRegistry::IsElement(const pugi::xml_node& component_node, std::wstring_view element_name,
                                         const char* file, int line, const char* function)
{
    if (NHelperXML::name(component_node) == element_name)
        return true;
    // Reported directly because file, line and function come from the caller's default arguments,
    // so the report points at the reader. For CMask the text ends in == L"CMask".
    ReportFailedCheck("tstring(component_node.name()) == L\"" + NHelper::ws2s(element_name) + "\"", file, line,
                      function, "");
    Os::BreakIfDebuggerPresent(false);
    return false;
}

}  // namespace zav
