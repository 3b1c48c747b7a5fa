/*
 * Records the screen space and script position under which something was created, and writes them
 * to and reads them from saves. Construction takes them from the engine's live state through
 * SetToCurrent. From then on Update_First looks the screen space up by name to refresh its index,
 * until the creating parser is gone. Membership in the current screen space is decided by name, so
 * a stale index does not affect it.
 */
#include "Code/81.Components/Location.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/ComponentContainer.h"
#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

namespace {

std::wstring ScriptPosition(const Parser& parser)
{
    return fmt::format(L"{}:{}", parser.getCurScriptFilepath().GetFilepathFromTop(), parser.readlineno);
}

}  // namespace

// Copies, and so Clone, keep the source's values instead of reading the live state again.
CLocation::CLocation() { SetToCurrent(); }

void CLocation::SetToCurrent()
{
    if (!CoreHelper::SysVars_Exists())
        return;
    const SysVars::ScreenspaceStack& stack = CoreHelper::SysVars().screenSpaceStack.getCurVal();
    // An empty stack ends the whole fill, so created_at stays unset too, even when a script is
    // running.
    if (stack.empty())
        return;
    const std::shared_ptr<Screenspace>& top = stack.back();
    if (top) {
        screenspace_name = top->getName();
        parser_unique_id = top->source_parser_unique_id;
    }
    // Set even if the top entry is null, in which case name and parser id keep their old values. A
    // stack of three gives 2.
    screenspace_index = static_cast<int32_t>(stack.size()) - 1;

    if (!CParserMgr::Exists() || CParserMgr::GetInstance().GetParsers().empty())
        return;
    CParserMgr& parsers = CParserMgr::GetInstance();
    // In gameplay the position comes from the parser that is parsing right now, or from the
    // temporary line if there is none. Outside gameplay the main parser is used.
    if (CoreHelper::CoreVars().gameplaymode) {
        if (const Parser* parsing = parsers.CurParser_Parsing_Optional())
            created_at = ScriptPosition(*parsing);
        else
            created_at = L"temp. " + ParseHandler::GetCurParseLineBrief();
        return;
    }
    if (const Parser* mainParser = parsers.MainParser())
        created_at = ScriptPosition(*mainParser);
}

void CLocation::Update_First()
{
    // A negative id marks a detached location, whose index stays frozen at its last value.
    if (parser_unique_id < 0)
        return;
    if (CoreHelper::SysVars_Exists()) {
        const SysVars::ScreenspaceStack& stack = CoreHelper::SysVars().screenSpaceStack.getCurVal();
        // Reset first, so a screen space that has left the stack ends up at -1. The search runs
        // from the bottom: among equal names the lowest wins. If the entry below index 2 is
        // removed, the index becomes 1.
        screenspace_index = -1;
        for (size_t i = 0; i < stack.size(); ++i) {
            if (stack[i] && stack[i]->getName() == screenspace_name) {
                screenspace_index = static_cast<int32_t>(i);
                break;
            }
        }
    }
    // Once the creating parser has gone the location stops following the stack for good.
    if (!CParserMgr::Exists() || !CParserMgr::GetInstance().GetParserWithUniqueId_Optional(parser_unique_id))
        parser_unique_id = -1;
}

bool CLocation::IsInCurrentScreenspace() const
{
    // The camera is accepted before the current screen space is looked at. A location outside a
    // container is judged by name alone.
    if (Is_InsideContainer()) {
        const NObj* owner = _container->GetOwnerObj();
        if (owner && owner->getNType() == NType::sysCamera)
            return true;
    }
    const std::shared_ptr<Screenspace> current = CoreHelper::SysVars().current_screenspace();
    return current && current->getName() == screenspace_name;
}

void CLocation::SaveToData(pugi::xml_node& components) const
{
    pugi::xml_node node = NHelperXML::appendChild(components, L"CLocation");
    NHelperXML::appendAttribute(node, L"screenspace_name", screenspace_name);
    NHelperXML::appendAttribute(node, L"screenspace_index", static_cast<int>(screenspace_index));
    NHelperXML::appendAttribute(node, L"parser_unique_id", static_cast<int>(parser_unique_id));
    NHelperXML::appendAttribute(node, L"created_at", created_at);
}

std::unique_ptr<CLocation> CLocation::CreateFromData(const pugi::xml_node& component_node)
{
    if (!CComponentReaderRegistry::IsElement(component_node, L"CLocation"))
        return nullptr;

    // The constructor has already filled in the live state, so all four fields must be overwritten
    // here; one left out would describe the moment of loading. A saved parser id that matches no
    // running parser is dropped by the next Update_First.
    auto location = std::make_unique<CLocation>();
    location->screenspace_name = NHelperXML::attributeText(component_node, L"screenspace_name");
    location->screenspace_index = NHelperXML::attributeInt(component_node, L"screenspace_index");
    location->parser_unique_id = NHelperXML::attributeInt(component_node, L"parser_unique_id");
    location->created_at = NHelperXML::attributeText(component_node, L"created_at");
    return location;
}

}  // namespace zav
