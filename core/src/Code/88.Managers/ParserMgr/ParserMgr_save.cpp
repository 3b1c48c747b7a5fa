// The parser stack, the queued temporaries and the unique-script lock inside a save slot.
#include <cstdint>
#include <limits>
#include <string_view>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

constexpr int64_t kIdMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kIdMax = std::numeric_limits<int32_t>::max();

void SaveTemporary(pugi::xml_node parent, const ParseInfo_temporary& info)
{
    pugi::xml_node node = NHelperXML::appendChild(parent, L"info");
    NHelperXML::appendAttribute(node, L"source", std::wstring_view(info.source));
    if (!info.made_at.empty())
        NHelperXML::appendAttribute(node, L"made_at", std::wstring_view(info.made_at));
    NHelperXML::appendAttribute(node, L"line", std::wstring_view(info.line));
    NHelperXML::appendAttribute(node, L"parse_type", static_cast<int>(info.parse_type));
    NHelperXML::appendAttribute(node, L"is_skippable_line", info.is_skippable_line);
    NHelperXML::appendAttribute(node, L"suspend_parsers_until_started", info.suspend_parsers_until_started);
    if (info.continue_parsing_command_index)
        NHelperXML::appendAttribute(node, L"continue_parsing_command_index",
                                    static_cast<int>(*info.continue_parsing_command_index));
    NHelperXML::appendAttribute(node, L"source_parser_unique_id", static_cast<int>(info.source_parser_unique_id));
    NHelperXML::appendAttribute(node, L"unique_id", static_cast<int>(info.unique_id));
    NHelperXML::appendAttribute(node, L"block_source_parser_until_finished", info.block_source_parser_until_finished);
}

// A saved id in [lo, hi], read over 64 bits; outside it, one logged error naming the attribute.
bool ReadId(const pugi::xml_node& node, std::wstring_view attribute, int64_t lo, int64_t hi, int32_t& out)
{
    const long long value = NHelperXML::attributeInt64(node, attribute);
    if (value < lo || value > hi) {
        ZAV_LOG_ERROR(L"saved temporary cannot be restored: '{}' is out of range: '{}'", attribute,
                      NHelperXML::attributeText(node, attribute));
        return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

bool CParserMgr::SaveToData(pugi::xml_node doc)
{
    pugi::xml_node mgrNode = NHelperXML::appendChild(doc, L"CParserMgr");
    pugi::xml_node parsersNode = NHelperXML::appendChild(mgrNode, L"Parsers");

    // The system message box is opened afresh by whoever needs it; its script is never saved.
    NFilepath msgboxScript;
    if (CoreHelper::SysVars_Exists())
        msgboxScript = CoreHelper::SysVars().sysMsgboxScript.getCurVal();

    bool whole = true;
    for (const std::shared_ptr<Parser>& parser : _parserDeque) {
        if (!parser || parser->getCurScriptFilepath() == msgboxScript)
            continue;
        // Every parser is written; one that lost variables still fails the slot.
        if (!parser->SaveToData(parsersNode))
            whole = false;
    }

    // A save run from the walk over the temporaries finds the walked ones in the working list.
    pugi::xml_node temporariesNode = NHelperXML::appendChild(mgrNode, L"_parse_info_temporaries");
    for (const auto* queue : {&_parse_info_temporaries_temp, &_parse_info_temporaries})
        for (const ParseInfo_temporary& info : *queue)
            if (!info.exclude_from_save)
                SaveTemporary(temporariesNode, info);

    if (_unique_script_locked)
        NHelperXML::appendAttribute(mgrNode, L"_unique_script_locked", static_cast<int>(*_unique_script_locked));
    return whole;
}

bool CParserMgr::InitFromData(const pugi::xml_node& doc)
{
    const pugi::xml_node mgrNode = NHelperXML::childNamed(doc, L"CParserMgr");
    _parserDeque.clear();
    _main_parser.reset();
    _parse_info_temporaries.clear();
    _unique_script_locked.reset();

    const pugi::xml_node parsersNode = NHelperXML::childNamed(mgrNode, L"Parsers");
    CHECK(parsersNode);
    if (!parsersNode)
        return false;

    for (const pugi::xml_node& parserNode : parsersNode.children()) {
        if (parserNode.type() != pugi::node_element)
            continue;
        // CreateFromData has reported why a parser cannot come back.
        std::shared_ptr<Parser> parser = Parser::CreateFromData(parserNode);
        if (!parser || !PushParser_restore(std::move(parser)))
            return false;
    }

    for (const pugi::xml_node& infoNode : NHelperXML::childNamed(mgrNode, L"_parse_info_temporaries").children()) {
        if (infoNode.type() != pugi::node_element)
            continue;
        ParseInfo_temporary info;
        info.source = NHelperXML::attributeText(infoNode, L"source");
        info.made_at = NHelperXML::attributeText(infoNode, L"made_at");
        info.line = NHelperXML::attributeText(infoNode, L"line");
        info.parse_type = static_cast<ParseType>(NHelperXML::attributeInt(infoNode, L"parse_type"));
        info.is_skippable_line = NHelperXML::attributeBool(infoNode, L"is_skippable_line");
        info.suspend_parsers_until_started = NHelperXML::attributeBool(infoNode, L"suspend_parsers_until_started");
        if (!NHelperXML::attributeText(infoNode, L"continue_parsing_command_index").empty())
            info.continue_parsing_command_index = NHelperXML::attributeInt(infoNode, L"continue_parsing_command_index");
        // The next id is the largest plus one, so the largest must leave room for it.
        if (!ReadId(infoNode, L"source_parser_unique_id", kIdMin, kIdMax, info.source_parser_unique_id) ||
            !ReadId(infoNode, L"unique_id", 0, kIdMax - 1, info.unique_id))
            return false;
        info.block_source_parser_until_finished =
            NHelperXML::attributeBool(infoNode, L"block_source_parser_until_finished");
        _parse_info_temporaries.push_back(std::move(info));
    }

    if (!NHelperXML::attributeText(mgrNode, L"_unique_script_locked").empty()) {
        const long long holder = NHelperXML::attributeInt64(mgrNode, L"_unique_script_locked");
        // A lock whose holder did not come back would freeze every script for good.
        if (holder >= 0 && holder <= kIdMax && GetParserWithUniqueId_Optional(static_cast<int32_t>(holder)))
            _unique_script_locked = static_cast<int32_t>(holder);
        else
            ZAV_LOG_WARNING(L"unique_script_locked holder '{}' was not restored: lock dropped",
                            NHelperXML::attributeText(mgrNode, L"_unique_script_locked"));
    }

    // Waits for scripts or temporaries that the slot does not hold (the message box's script is
    // never saved) would never end.
    for (const std::shared_ptr<Parser>& parser : _parserDeque) {
        std::erase_if(parser->waiting_for_branch_script_ids,
                      [this](int32_t id) { return !GetParserWithUniqueId_Optional(id); });
        std::erase_if(parser->waiting_for_temp_parse_ids,
                      [this](int32_t id) { return !Exists_ParseInfo_temporary(id); });
    }

    RecomputeNextIds();
    return true;
}

}  // namespace zav
