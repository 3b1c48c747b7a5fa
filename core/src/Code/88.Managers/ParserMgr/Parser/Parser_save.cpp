// A parser's place in a save slot: its position, state, waits, ids, variables and the current values
// of its line-tracked settings. Script text is never saved; a restored parser reads its file again.
#include <cstdint>
#include <limits>
#include <string_view>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/VarParserMgr/VNVar_save.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

void SaveIds(pugi::xml_node parent, std::wstring_view child, const std::unordered_set<int32_t>& ids)
{
    pugi::xml_node node = NHelperXML::appendChild(parent, child);
    for (const int32_t id : ids)
        NHelperXML::appendAttribute(NHelperXML::appendChild(node, L"name"), L"val", static_cast<int>(id));
}

// A saved number that must lie in [lo, hi]: read over 64 bits so that nothing is cut to fit.
// Outside the range it is one logged error naming the attribute.
bool ReadInRange(const pugi::xml_node& node, std::wstring_view attribute, int64_t lo, int64_t hi, int32_t& out,
                 std::wstring_view where)
{
    const long long value = NHelperXML::attributeInt64(node, attribute);
    if (value < lo || value > hi) {
        ZAV_LOG_ERROR(L"saved parser cannot be restored: '{}'{} is out of range: '{}'", attribute, where,
                      NHelperXML::attributeText(node, attribute));
        return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

// The ids of one wait set; false after the error for the first id out of range.
bool ReadIds(const pugi::xml_node& parent, std::wstring_view child, std::unordered_set<int32_t>& out)
{
    const std::wstring where = fmt::format(L" of '{}'", child);
    for (const pugi::xml_node& entry : NHelperXML::childNamed(parent, child).children()) {
        if (entry.type() != pugi::node_element)
            continue;
        int32_t id = 0;
        if (!ReadInRange(entry, L"val", 0, kInt32Max - 1, id, where))
            return false;
        out.insert(id);
    }
    return true;
}

}  // namespace

bool Parser::SaveToData(pugi::xml_node& parsersNode)
{
    pugi::xml_node node = NHelperXML::appendChild(parsersNode, L"Parser");
    NHelperXML::appendAttribute(node, L"starting_point", std::wstring_view(starting_point));
    NHelperXML::appendAttribute(node, L"allow_parse", allow_parse.getCurVal());
    NHelperXML::appendAttribute(node, L"using_macros", using_macros.getCurVal());
    NHelperXML::appendAttribute(node, L"auto_on_camera", auto_on_camera.getCurVal());
    obj_create_origin.getCurVal().SaveToData(NHelperXML::appendChild(node, L"obj_create_origin"));
    NHelperXML::appendAttribute(node, L"last_line_tried_blank_autowait",
                                static_cast<int>(last_line_tried_blank_autowait.getCurVal()));
    UIBasicRes::SaveToData(node, touchable_res.getCurVal());
    NHelperXML::appendAttribute(node, L"script_custom_id", std::wstring_view(_custom_id.getCurVal()));
    NHelperXML::appendAttribute(node, L"script_filepath", std::wstring_view(_filepath_from_zav_top.GetFilepathFromTop()));
    NHelperXML::appendAttribute(node, L"readlineno", static_cast<int>(readlineno));
    // A load tells from it whether the script changed since the save. Made once per text: a long
    // script would otherwise cost every save and every rollback point its whole length.
    if (!_content_check)
        _content_check = NStream::TextCheckOf(_content);
    NHelperXML::appendAttribute(node, L"script_check", std::wstring_view(*_content_check));
    NHelperXML::appendAttribute(node, L"_previous_command_result",
                                static_cast<int>(_previous_command_result.getCurVal()));
    NHelperXML::appendAttribute(node, L"script_type", static_cast<int>(_script_type));
    // A Lua script's signal cannot outlive the session: the parser reads on after a load.
    const ParserState state =
        _ParserState == ParserState::WAIT_EXTERNAL_SCRIPT_FINISH ? ParserState::PARSE_CONT : _ParserState;
    NHelperXML::appendAttribute(node, L"parser_state", static_cast<int>(state));
    NHelperXML::appendAttribute(node, L"parsing_scenario",
                                !parsing_scenario.getMap().empty() && parsing_scenario.getCurVal());
    NHelperXML::appendAttribute(node, L"wait_btn_prefix", std::wstring_view(wait_btn_prefix.getCurVal()));

    pugi::xml_node objNames = NHelperXML::appendChild(node, L"_wait_obj_names");
    for (const std::wstring& name : _wait_obj_names.getCurVal())
        NHelperXML::appendAttribute(NHelperXML::appendChild(objNames, L"name"), L"val", std::wstring_view(name));

    NHelperXML::appendAttribute(node, L"_script_delay_ms_total", _script_delay_ms_total);
    NHelperXML::appendAttribute(node, L"_script_delay_ms_passed", _script_delay_ms_passed);
    NHelperXML::appendAttribute(node, L"source_script_id", static_cast<int>(source_script_id));
    NHelperXML::appendAttribute(node, L"unique_id", static_cast<int>(unique_id));
    NHelperXML::appendAttribute(node, L"created_at", std::wstring_view(created_at));
    NHelperXML::appendAttribute(node, L"is_dialog_script", is_dialog_script);
    SaveIds(node, L"waiting_for_branch_script_ids", waiting_for_branch_script_ids);
    SaveIds(node, L"waiting_for_temp_parse_ids", waiting_for_temp_parse_ids);
    if (continue_parsing_command_index)
        NHelperXML::appendAttribute(node, L"continue_parsing_command_index",
                                    static_cast<int>(*continue_parsing_command_index));

    // A parser holds only script-local variables; anything else would come back in the wrong scope.
    pugi::xml_node varsNode = NHelperXML::appendChild(node, L"Variables");
    for (const auto& varPair : _script_vars.getCurVal()) {
        if (varPair.second.range != VNVarRange::TEMP_LOCAL) {
            CHECK_FAILED("varPair.second.range == VNVarRange::TEMP_LOCAL");
            return false;
        }
        if (!varPair.second.SaveObjToData(varsNode, varPair.first.c_str())) {
            CHECK_FAILED("varPair.second.SaveObjToData(varsNode, varPair.first.c_str())");
            return false;
        }
    }
    return true;
}

std::shared_ptr<Parser> Parser::CreateFromData(const pugi::xml_node& parser_node)
{
    if (NHelperXML::name(parser_node) != L"Parser") {
        CHECK_FAILED("tstring(parser_node.name()) == L\"Parser\"");
        return {};
    }

    // Numbers that would be cut or overflow refuse the parser before its file is read.
    int32_t savedLine = 0;
    int32_t savedSource = -1;
    int32_t savedId = 0;
    std::unordered_set<int32_t> branchIds;
    std::unordered_set<int32_t> temporaryIds;
    if (!ReadInRange(parser_node, L"readlineno", 0, kInt32Max - 1, savedLine, {}) ||
        !ReadInRange(parser_node, L"source_script_id", -1, kInt32Max - 1, savedSource, {}) ||
        !ReadInRange(parser_node, L"unique_id", 0, kInt32Max - 1, savedId, {}) ||
        !ReadIds(parser_node, L"waiting_for_branch_script_ids", branchIds) ||
        !ReadIds(parser_node, L"waiting_for_temp_parse_ids", temporaryIds))
        return {};

    const std::wstring customId = NHelperXML::attributeText(parser_node, L"script_custom_id");
    const NFilepath filepath(NHelperXML::attributeText(parser_node, L"script_filepath"));
    const auto type = static_cast<ScriptType>(NHelperXML::attributeInt(parser_node, L"script_type"));
    std::shared_ptr<Parser> obj = Create(customId, filepath, type);
    CHECK(obj);
    if (!obj)
        return {};
    // Create turns an id with a '.' into path form; a jump into another script makes ids such as
    // "/scripts/ch1.txt Target" whose case matters to lookups.
    obj->_custom_id.reset(customId);

    obj->_script_delay_ms_total = NHelperXML::attributeDouble(parser_node, L"_script_delay_ms_total");
    obj->_script_delay_ms_passed = NHelperXML::attributeDouble(parser_node, L"_script_delay_ms_passed");
    obj->starting_point = NHelperXML::attributeText(parser_node, L"starting_point");
    obj->allow_parse.setCurVal(NHelperXML::attributeBool(parser_node, L"allow_parse"));
    obj->using_macros.setCurVal(NHelperXML::attributeBool(parser_node, L"using_macros"));
    obj->auto_on_camera.setCurVal(NHelperXML::attributeBool(parser_node, L"auto_on_camera"));

    CoreMath::Vector3f origin;
    origin.LoadFromData(NHelperXML::childNamed(parser_node, L"obj_create_origin"));
    obj->obj_create_origin.setCurVal(origin);
    obj->last_line_tried_blank_autowait.setCurVal(NHelperXML::attributeInt(parser_node, L"last_line_tried_blank_autowait"));

    const std::optional<UIBasicRes> resources = UIBasicRes::LoadFromData(parser_node);
    CHECK(resources);
    if (!resources)
        return {};
    obj->touchable_res.setCurVal(*resources);

    // The jump replays the scenario and comment state of the lines before; a script that has become
    // shorter leaves the parser before its first line.
    obj->setNextReadLine(savedLine + 1);
    obj->_previous_command_result.setCurVal(
        static_cast<CommandResult>(NHelperXML::attributeInt(parser_node, L"_previous_command_result")));
    obj->setParserState(static_cast<ParserState>(NHelperXML::attributeInt(parser_node, L"parser_state")));
    obj->parsing_scenario.setCurVal(NHelperXML::attributeBool(parser_node, L"parsing_scenario"));
    obj->wait_btn_prefix.setCurVal(NHelperXML::attributeText(parser_node, L"wait_btn_prefix"));

    auto& objNames = obj->_wait_obj_names.getCurValMod();
    for (const pugi::xml_node& entry : NHelperXML::childNamed(parser_node, L"_wait_obj_names").children())
        if (entry.type() == pugi::node_element)
            objNames.insert(NHelperXML::attributeText(entry, L"val"));

    obj->source_script_id = savedSource;
    obj->unique_id = savedId;
    obj->created_at = NHelperXML::attributeText(parser_node, L"created_at");
    obj->is_dialog_script = NHelperXML::attributeBool(parser_node, L"is_dialog_script");
    obj->waiting_for_branch_script_ids.insert(branchIds.begin(), branchIds.end());
    obj->waiting_for_temp_parse_ids.insert(temporaryIds.begin(), temporaryIds.end());
    if (!NHelperXML::attributeText(parser_node, L"continue_parsing_command_index").empty())
        obj->continue_parsing_command_index = NHelperXML::attributeInt(parser_node, L"continue_parsing_command_index");

    Vars& vars = obj->_script_vars.getCurValMod();
    for (const pugi::xml_node& varNode : NHelperXML::childNamed(parser_node, L"Variables").children())
        if (varNode.type() == pugi::node_element)
            vars.insert_or_assign(NHelperXML::attributeText(varNode, L"name"), VNVar::CreateFromData(varNode));
    return obj;
}

}  // namespace zav
