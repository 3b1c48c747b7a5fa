// Save-slot helpers for the parser save tests: a slot written the way the slot writer does, the
// loader's step that replaces the parser manager, and small hand-written "Parser" elements.
#pragma once

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Support/ParserGame.h"

namespace zav::Testing {

// "Info" first, then the parser manager's element, as in a slot.
inline bool WriteSlot(pugi::xml_document& slot)
{
    slot.reset();
    slot.append_child("Info");
    return CParserMgr::GetInstance().SaveToData(slot);
}

// What the slot loader does: a new, empty manager restores the slot.
inline bool LoadSlot(const pugi::xml_node& slot)
{
    CParserMgr::Destroy();
    CParserMgr::Create();
    return CParserMgr::GetInstance().InitFromData(slot);
}

inline bool LoadSlotText(const std::string& text)
{
    pugi::xml_document slot;
    EXPECT_TRUE(slot.load_string(text.c_str())) << text;
    return LoadSlot(slot);
}

inline const char* const kParserChildren = R"(<obj_create_origin x="0" y="0" z="0"/><UIBasicRes/>)";

// A "Parser" element for Scripts/<script> that reads on in gameplay mode; attributes and children
// of the test's own come after the defaults (a repeated attribute name would be ignored).
inline std::string ParserElement(int uniqueId, const std::string& script, const std::string& attributes = {},
                                 const std::string& children = kParserChildren)
{
    const std::string path = "/scripts/" + script;
    return "<Parser script_custom_id=\"" + path + "\" script_filepath=\"" + path + "\" script_type=\"1\" unique_id=\"" +
           std::to_string(uniqueId) + "\" allow_parse=\"true\" using_macros=\"true\" " + attributes + ">" + children +
           "</Parser>";
}

inline std::string Slot(const std::string& parsers, const std::string& temporaries = {})
{
    return "<CParserMgr><Parsers>" + parsers + "</Parsers><_parse_info_temporaries>" + temporaries +
           "</_parse_info_temporaries></CParserMgr>";
}

// Attribute or child element names of a node, in document order.
inline std::vector<std::string> AttributeNames(const pugi::xml_node& node)
{
    std::vector<std::string> names;
    for (const pugi::xml_attribute& attribute : node.attributes())
        names.emplace_back(attribute.name());
    return names;
}

inline std::vector<std::string> ChildNames(const pugi::xml_node& node)
{
    std::vector<std::string> names;
    for (const pugi::xml_node& child : node.children())
        names.emplace_back(child.name());
    return names;
}

}  // namespace zav::Testing
