/*
 * Saves the key states of each screen space as XML and reads them back. SaveToData writes a
 * "screenspace" element and then a sibling "keystates" element for each entry in the frame data
 * map, so only their order ties the two together. InitFromData walks those siblings and calls
 * FillFrameData before restoring states, because RestoreKeyState changes only keys that are
 * already in the entry.
 */
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// Engine names are ASCII; "0" to "9", "/", "+", "-" and "*" cannot be attribute names.
bool IsXmlName(const std::wstring& text)
{
    const auto letter = [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_'; };
    // The first character is held to a stricter rule than the rest: "l.click" passes, while "1a"
    // fails on its leading digit.
    if (text.empty() || !letter(text.front()))
        return false;
    for (const wchar_t c : text)
        if (!letter(c) && !(c >= L'0' && c <= L'9') && c != L'.' && c != L'-')
            return false;
    return true;
}

// A saved state outside the five would stay stuck for the rest of the game: the key keeps its own.
void RestoreKeyState(CInputMgr::FrameData& data, const std::wstring& key, int value)
{
    // Looked up with find, not operator[], so an unknown key name in a save never adds an entry to
    // the map.
    const auto iter = data.zavkey_states.find(key);
    if (iter == data.zavkey_states.end())
        return;
    // This bound relies on none being the highest enumerator: a state added after it would be
    // refused on load.
    if (value < 0 || value > static_cast<int>(KeyState::none)) {
        ZAV_LOG_ERROR(L"[CInputMgr::InitFromData] invalid key state: '{}' for key: '{}'", value, key);
        return;
    }
    iter->second.state = static_cast<KeyState>(value);
}

}  // namespace

bool CInputMgr::SaveToData(pugi::xml_node& doc) const
{
    pugi::xml_node node = NHelperXML::appendChild(doc, L"CInputMgr");
    for (const auto& [space, data] : _frame_datas.map()) {
        pugi::xml_node screenspace = NHelperXML::appendChild(node, L"screenspace");
        NHelperXML::appendAttribute(screenspace, L"name", std::wstring_view(space));
        pugi::xml_node keystates = NHelperXML::appendChild(node, L"keystates");
        for (const auto& [key, info] : data.zavkey_states) {
            // Keys in state none are left out of the save; on load they keep the state they have
            // after FillFrameData.
            if (info.state == KeyState::none)
                continue;
            const int value = static_cast<int>(info.state);
            if (IsXmlName(key)) {
                NHelperXML::appendAttribute(keystates, key, value);
                continue;
            }
            pugi::xml_node child = NHelperXML::appendChild(keystates, L"key");
            NHelperXML::appendAttribute(child, L"name", std::wstring_view(key));
            NHelperXML::appendAttribute(child, L"state", value);
        }
    }
    return true;
}

bool CInputMgr::InitFromData(const pugi::xml_node& doc)
{
    const pugi::xml_node node = NHelperXML::childNamed(doc, L"CInputMgr");
    if (!node) {
        CHECK(node);
        return false;
    }
    for (pugi::xml_node screenspace = node.first_child(); screenspace; screenspace = screenspace.next_sibling()) {
        if (NHelperXML::name(screenspace) != L"screenspace")
            continue;
        // operator[] creates the entry when the saved name is not in the map yet; a name that
        // occurs twice fills the same entry again.
        FrameData& data = _frame_datas.map()[NHelperXML::attributeText(screenspace, L"name")];
        FillFrameData(data);
        // The states belong to the "keystates" right after it, never to a later screen space's.
        pugi::xml_node keystates = screenspace.next_sibling();
        while (keystates && NHelperXML::name(keystates) != L"keystates" && NHelperXML::name(keystates) != L"screenspace")
            keystates = keystates.next_sibling();
        if (!keystates || NHelperXML::name(keystates) != L"keystates")
            continue;
        for (const pugi::xml_attribute& attribute : keystates.attributes()) {
            const std::wstring key = NHelper::s2ws(attribute.name());
            RestoreKeyState(data, key, NHelperXML::attributeInt(keystates, key));
        }
        // Children are read after the attributes, so a key present in both forms ends with the
        // child's state.
        for (const pugi::xml_node& child : keystates.children()) {
            if (NHelperXML::name(child) == L"key")
                RestoreKeyState(data, NHelperXML::attributeText(child, L"name"),
                                NHelperXML::attributeInt(child, L"state"));
        }
    }
    return true;
}

}  // namespace zav
