// The collision manager in save slots: checks, contact states and the group table.
#include <fmt/xchar.h>

#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// The whole-number part of a text that passed the number check: "-2.7" gives -2.
int32_t IntegerPart(std::wstring_view text)
{
    bool negative = false;
    size_t i = 0;
    // At most one sign is taken, so a second one ends the number at once and gives 0.
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    int64_t value = 0;
    // Stops at the first character that is not a digit, which cuts the fraction off instead of
    // rounding: "3.9" gives 3 and ".5" gives 0.
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = value * 10 + (text[i] - L'0');
    return static_cast<int32_t>(negative ? -value : value);
}

// The check's directions, one element each; false for a name that gives no number.
bool ReadDirections(const pugi::xml_node& check_node, std::unordered_set<int32_t>& directions)
{
    for (const pugi::xml_node& direction : NHelperXML::childNamed(check_node, L"restrict_to_directions").children()) {
        const std::wstring direction_node_name = NHelperXML::name(direction);
        // An empty name has to be refused before substr(1), which would throw on it.
        if (direction_node_name.empty()) {
            CHECK(!direction_node_name.empty());
            return false;
        }
        // Drops the underscore that SaveToData puts in front, needed there because an XML element
        // name cannot begin with a digit. Direction 4 is stored as "_4" and read back as 4.
        const std::wstring direction_number = direction_node_name.substr(1);
        if (!NHelper::checkStringIsNumber(direction_number)) {
            CHECK(NHelper::checkStringIsNumber(direction_number));
            return false;
        }
        directions.insert(IntegerPart(direction_number));
    }
    return true;
}

}  // namespace

// Writes a flat list under one node, where the element name alone tells the kinds apart;
// CreateFromData branches on these names, so both must change together. _id2collidergroup is not
// written, because loading rebuilds it from the collidergroup2id elements.
bool CColliderMgr::SaveToData(pugi::xml_node parent)
{
    pugi::xml_node node = NHelperXML::appendChild(parent, L"CColliderMgr");
    for (const CollisionCheck& check : _collision_checks.getCurVal()) {
        pugi::xml_node element = NHelperXML::appendChild(node, L"CollisionCheck");
        // The cast writes a negative id as a large unsigned number, -1 as 4294967295, and the cast
        // back to int32_t on loading restores it.
        NHelperXML::appendAttribute(element, L"obj_lhs_group_id", static_cast<unsigned>(check.obj_lhs_group_id));
        NHelperXML::appendAttribute(element, L"obj_rhs_group_id", static_cast<unsigned>(check.obj_rhs_group_id));
        NHelperXML::appendAttribute(element, L"type", static_cast<int>(check.type));
        NHelperXML::appendAttribute(element, L"command", check.command);
        NHelperXML::appendAttribute(element, L"trigger_condition", check.trigger_condition);
        NHelperXML::appendAttribute(element, L"screenspace_name", check.screenspace_name);
        NHelperXML::appendAttribute(element, L"source_parser_unique_id", static_cast<int>(check.source_parser_unique_id));
        pugi::xml_node directions = NHelperXML::appendChild(element, L"restrict_to_directions");
        // The set has no fixed order, so these elements may come out in a different order between
        // saves; they are read into a set again, where order is irrelevant.
        for (const int32_t direction : check.restrict_to_directions)
            NHelperXML::appendChild(directions, fmt::format(L"_{}", direction));
    }
    for (const auto& [lhs, inner] : _collision_states.getCurVal()) {
        // Each pair becomes its own element that repeats the outer key. The overlap and the
        // this-frame marks are left out, as BeginFrame resets them for every state it keeps.
        for (const auto& [rhs, state] : inner) {
            pugi::xml_node element = NHelperXML::appendChild(node, L"CollisionState");
            NHelperXML::appendAttribute(element, L"lhs_group_id", lhs);
            NHelperXML::appendAttribute(element, L"rhs_group_id", rhs);
            NHelperXML::appendAttribute(element, L"result", static_cast<int>(state.result));
            NHelperXML::appendAttribute(element, L"result_previous", static_cast<int>(state.result_previous));
            NHelperXML::appendAttribute(element, L"objects_and_check_screenspace", state.objects_and_check_screenspace);
        }
    }
    for (const auto& [name, id] : _collidergroup2id.getCurVal()) {
        pugi::xml_node element = NHelperXML::appendChild(node, L"collidergroup2id");
        NHelperXML::appendAttribute(element, L"group_name", name);
        NHelperXML::appendAttribute(element, L"id", static_cast<int>(id));
    }
    return true;
}

// Replaces the current values instead of merging into them. If the node is missing, the old values
// stay untouched; a false from inside the loop leaves whatever had been read up to that point.
bool CColliderMgr::CreateFromData(const pugi::xml_node& parent)
{
    const pugi::xml_node node = NHelperXML::childNamed(parent, L"CColliderMgr");
    if (!node) {
        CHECK(node);
        return false;
    }
    // setCurVal hands back the new, empty value, and the loop fills it in place through these
    // references.
    std::vector<CollisionCheck>& checks = _collision_checks.setCurVal({});
    auto& group2id = _collidergroup2id.setCurVal({});
    auto& id2group = _id2collidergroup.setCurVal({});
    CollisionStates& states = _collision_states.setCurVal({});

    for (const pugi::xml_node& child : node.children()) {
        const std::wstring name = NHelperXML::name(child);
        if (name == L"collidergroup2id") {
            const auto id = static_cast<int32_t>(NHelperXML::attributeUint(child, L"id"));
            const std::wstring group = NHelperXML::attributeText(child, L"group_name");
            // Both directions of the table are filled from one element. For a repeated name or id,
            // emplace keeps the first entry.
            group2id.emplace(group, id);
            id2group.emplace(id, group);
        } else if (name == L"CollisionCheck") {
            CollisionCheck check;
            check.obj_lhs_group_id = static_cast<int32_t>(NHelperXML::attributeUint(child, L"obj_lhs_group_id"));
            check.obj_rhs_group_id = static_cast<int32_t>(NHelperXML::attributeUint(child, L"obj_rhs_group_id"));
            // Only the low eight bits of the number reach the enum; no check is made that it names
            // a known type.
            check.type = static_cast<CollisionType>(static_cast<uint8_t>(NHelperXML::attributeInt(child, L"type")));
            check.command = NHelperXML::attributeText(child, L"command");
            check.trigger_condition = NHelperXML::attributeText(child, L"trigger_condition");
            check.screenspace_name = NHelperXML::attributeText(child, L"screenspace_name");
            check.source_parser_unique_id = NHelperXML::attributeInt(child, L"source_parser_unique_id");
            // The check joins the list only after its directions were read, so a half-read one is
            // never added.
            if (!ReadDirections(child, check.restrict_to_directions))
                return false;
            checks.push_back(std::move(check));
        } else if (name == L"CollisionState") {
            // Indexing creates the pair on first sight; a second element for the same pair
            // overwrites the three fields set below.
            CollisionState& state = states[NHelperXML::attributeText(child, L"lhs_group_id")]
                                          [NHelperXML::attributeText(child, L"rhs_group_id")];
            state.result = static_cast<CollisionResult>(static_cast<uint8_t>(NHelperXML::attributeInt(child, L"result")));
            state.result_previous =
                static_cast<CollisionResult>(static_cast<uint8_t>(NHelperXML::attributeInt(child, L"result_previous")));
            state.objects_and_check_screenspace = NHelperXML::attributeText(child, L"objects_and_check_screenspace");
        } else {
            // An unknown element ends the load, so any new kind that SaveToData writes needs its
            // own branch here.
            CHECK_FAILED("false", name);
            return false;
        }
    }
    return true;
}

}  // namespace zav
