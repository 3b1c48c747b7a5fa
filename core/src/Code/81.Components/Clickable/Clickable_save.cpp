/*
 * Stores a clickable's states, commands, alpha limit and pending command id in a save element, and
 * rebuilds a clickable from such an element. The callbacks, the touch test, the screen space name
 * and the switch that keeps a press outside are not stored, so a loaded clickable has none of them
 * until they are set again. States travel as plain numbers, which makes the values of State part
 * of the save format. On loading, each state passes through ReadState, which stops a number
 * outside the enum from reaching the data.
 */
#include "Code/81.Components/Clickable/Clickable.h"
#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

namespace {

// A damaged save must not force a state that does not exist: the value is refused with an error.
std::optional<CClickable::State> ReadState(const pugi::xml_node& node, const wchar_t* attribute)
{
    const int value = NHelperXML::attributeInt(node, attribute);
    // Tested before the cast, while the number is still an int: 4 passes as clicked_up, while 5
    // and -1 are refused. A new state after clicked_up has to move this upper bound too.
    if (value < 0 || value > static_cast<int>(CClickable::State::clicked_up)) {
        ZAV_LOG_ERROR(L"[CClickable::CreateFromData] invalid {}: '{}'", attribute, value);
        return std::nullopt;
    }
    return static_cast<CClickable::State>(value);
}

}  // namespace

void CClickable::SaveToData(pugi::xml_node& components) const
{
    pugi::xml_node node = NHelperXML::appendChild(components, L"CClickable");
    NHelperXML::appendAttribute(node, L"state", static_cast<int>(_data.state));
    NHelperXML::appendAttribute(node, L"state_prev", static_cast<int>(_data.state_prev));
    // Written only when set, because untouched is itself a state that can be forced: a stored 0
    // must stay distinguishable from no forcing at all.
    if (_data.state_forced)
        NHelperXML::appendAttribute(node, L"state_forced", static_cast<int>(*_data.state_forced));
    NHelperXML::appendAttribute(node, L"on_touch_start_zav_command", std::wstring_view(_data.on_touch_start_zav_command));
    NHelperXML::appendAttribute(node, L"on_touch_exit_zav_command", std::wstring_view(_data.on_touch_exit_zav_command));
    NHelperXML::appendAttribute(node, L"on_clicked_up_zav_command", std::wstring_view(_data.on_clicked_up_zav_command));
    NHelperXML::appendAttribute(node, L"touch_min_alpha", _data.touch_min_alpha);
    if (_data.waiting_for_parse_info_id)
        NHelperXML::appendAttribute(node, L"waiting_for_parse_info_id", static_cast<int>(*_data.waiting_for_parse_info_id));
}

std::unique_ptr<CClickable> CClickable::CreateFromData(const pugi::xml_node& component_node)
{
    if (!CComponentReaderRegistry::IsElement(component_node, L"CClickable"))
        return nullptr;

    auto clickable = std::make_unique<CClickable>();
    Data& data = clickable->_data;
    data.state = ReadState(component_node, L"state").value_or(State::untouched);
    data.state_prev = ReadState(component_node, L"state_prev").value_or(State::untouched);
    // The attribute's presence decides, not its value. A refused value assigns nullopt, so the
    // clickable then follows input as usual.
    if (component_node.attribute("state_forced"))
        data.state_forced = ReadState(component_node, L"state_forced");
    data.on_touch_start_zav_command = NHelperXML::attributeText(component_node, L"on_touch_start_zav_command");
    data.on_touch_exit_zav_command = NHelperXML::attributeText(component_node, L"on_touch_exit_zav_command");
    data.on_clicked_up_zav_command = NHelperXML::attributeText(component_node, L"on_clicked_up_zav_command");
    // Read back whole: a fraction is lost, and a node without it reacts at any alpha.
    data.touch_min_alpha = static_cast<float>(NHelperXML::attributeInt(component_node, L"touch_min_alpha"));
    // An id that is set holds back reactions until its command has run, so a node without the
    // attribute must leave the optional empty and not give it some default number.
    if (component_node.attribute("waiting_for_parse_info_id"))
        data.waiting_for_parse_info_id = NHelperXML::attributeInt(component_node, L"waiting_for_parse_info_id");
    return clickable;
}

}  // namespace zav
