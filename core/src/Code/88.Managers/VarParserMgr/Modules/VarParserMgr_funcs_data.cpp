// Script functions that look into save slots without loading them: each call reads the slot's files
// anew from the write directory, the document scrambled outside developer mode, once a save of the
// slot still being written has put them in place.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/VarParserMgr/Modules/VarParserMgr_funcs_checks.h"
#include "Code/88.Managers/VarParserMgr/VNVar_save.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

namespace {

using namespace FuncChecks;

// The slot number as its decimal text; nothing for a slot below 0 (NaN and out of range included).
std::optional<std::wstring> SlotText(const Calc::Token& token)
{
    const std::int32_t slot = ToInt32(token);
    if (slot < 0)
        return std::nullopt;
    return std::to_wstring(slot);
}

std::wstring SlotDocumentPath(const std::wstring& slot) { return CGameStateMgr::SlotBaseName(slot) + L".xml"; }

// A lone slot number: its text, or nothing when the arguments are unusable.
std::optional<std::wstring> SlotOnly(const Args& args)
{
    if (args.size() != 1 || !args[0]->IsNumber())
        return std::nullopt;
    return SlotText(*args[0]);
}

// A slot number and a STRING: the slot text, or nothing when the arguments are unusable.
std::optional<std::wstring> SlotAndName(const Args& args, size_t count)
{
    if (args.size() != count || !args[0]->IsNumber() || !IsString(*args[1]))
        return std::nullopt;
    return SlotText(*args[0]);
}

// Only "vnvar" elements are variables; anything else an edited file holds there is passed over.
bool IsVariableNamed(const pugi::xml_node& node, const std::wstring& name)
{
    return NHelperXML::name(node) == L"vnvar" && NHelperXML::attributeText(node, L"name") == name;
}

bool LoadSlot(pugi::xml_document& doc, const std::wstring& slot)
{
    CGameStateMgr::AwaitSlotWrites(slot);
    return NHelperXML::LoadFile_FromWriteDirectory(doc, NFilepath(SlotDocumentPath(slot)));
}

// What a function of a slot and a name does with the slot's document, once it is loaded.
using SlotDocumentUse = std::shared_ptr<Calc::Token> (*)(pugi::xml_document& doc, const std::wstring& slot,
                                                          const Args& args);

// A function of a slot, a name and count - 2 more arguments: use answers from the slot's document,
// missing when the slot has none that can be read.
std::shared_ptr<Calc::Token> WithSlotDocument(const Args& args, size_t count, Calc::VarParser& parser,
                                              std::shared_ptr<Calc::Token> missing, SlotDocumentUse use)
{
    const auto slot = SlotAndName(args, count);
    if (!slot)
        return InvalidInput(parser);
    pugi::xml_document doc;
    if (!LoadSlot(doc, *slot))
        return missing;
    return use(doc, *slot, args);
}

std::shared_ptr<Calc::Token> process_zeSaveExists(const Args& args, Calc::VarParser& parser)
{
    const auto slot = SlotOnly(args);
    if (!slot)
        return InvalidInput(parser);
    return MakeBool(CGameStateMgr::does_save_file_exist(*slot));
}

std::shared_ptr<Calc::Token> process_zeSaveImagePath(const Args& args, Calc::VarParser& parser)
{
    const auto slot = SlotOnly(args);
    if (!slot)
        return InvalidInput(parser);
    // From disk on every call: a cached picture could belong to an older save of the slot.
    if (!CGameStateMgr::SlotPictureBelongs(*slot))
        return MakeString(L"");
    return MakeString(L"/" + CGameStateMgr::SlotBaseName(*slot) + L".png");
}

std::shared_ptr<Calc::Token> SaveInfo(pugi::xml_document& doc, const std::wstring&, const Args& args)
{
    return MakeString(NHelperXML::attributeText(NHelperXML::childNamed(doc, L"Info"), args[1]->GetDebugString()));
}

std::shared_ptr<Calc::Token> process_zeSaveInfo(const Args& args, Calc::VarParser& parser)
{
    return WithSlotDocument(args, 2, parser, MakeString(L""), &SaveInfo);
}

std::shared_ptr<Calc::Token> GetDataVar(pugi::xml_document& doc, const std::wstring& slot, const Args& args)
{
    const std::wstring name = args[1]->GetDebugString();
    const pugi::xml_node variables = NHelperXML::childNamed(NHelperXML::childNamed(doc, L"SysVars"), L"Variables");
    for (const pugi::xml_node& child : variables.children()) {
        if (!IsVariableNamed(child, name))
            continue;
        VNVar var = VNVar::CreateFromData(child, SlotDocumentPath(slot));
        if (!var.value)
            return Invalid();
        return var.value;
    }
    return MakeString(L"");
}

std::shared_ptr<Calc::Token> process_zeSaveGetDataVar(const Args& args, Calc::VarParser& parser)
{
    return WithSlotDocument(args, 2, parser, MakeString(L""), &GetDataVar);
}

// Sets the data variable the second argument names in the slot document and writes the slot back.
std::shared_ptr<Calc::Token> SetDataVar(pugi::xml_document& doc, const std::wstring& slot, const Args& args)
{
    const std::wstring path = SlotDocumentPath(slot);
    const std::wstring name = args[1]->GetDebugString();

    VNVar var;
    var.range = VNVarRange::DATA;
    var.value = args[2];
    // Written aside first, so a value that cannot be saved leaves the slot as it was.
    pugi::xml_document scratch;
    pugi::xml_node holder = NHelperXML::appendChild(scratch, L"Variables");
    if (!var.SaveObjToData(holder, name)) {
        ZAV_LOG_ERROR(L"could not save: '{}'", path);
        return MakeBool(false);
    }

    // One element per name, so the value read back is the one just set, as a load of the slot takes
    // it: the first of the name is replaced in place and any later ones go.
    pugi::xml_node variables =
        NHelperXML::getChildOrAdd(NHelperXML::getChildOrAdd(doc, L"SysVars"), L"Variables");
    std::vector<pugi::xml_node> existing;
    for (const pugi::xml_node& child : variables.children())
        if (IsVariableNamed(child, name))
            existing.push_back(child);
    if (existing.empty())
        variables.append_copy(holder.first_child());
    else
        variables.insert_copy_after(holder.first_child(), existing.front());
    for (const pugi::xml_node& old : existing)
        variables.remove_child(old);

    if (!NHelperXML::SaveFile(doc, NFilepath(path))) {
        ZAV_LOG_ERROR(L"could not save: '{}'", path);
        return MakeBool(false);
    }
    return MakeBool(true);
}

std::shared_ptr<Calc::Token> process_zeSaveSetDataVar(const Args& args, Calc::VarParser& parser)
{
    return WithSlotDocument(args, 3, parser, std::make_shared<Calc::Token>(Calc::Token::UndefinedToken()),
                            &SetDataVar);
}

}  // namespace

void CVarParserMgr::InitFuncs_Data()
{
    RegisterFunction(L"zeSaveExists", &process_zeSaveExists);
    RegisterFunction(L"zeSaveImagePath", &process_zeSaveImagePath);
    RegisterFunction(L"zeSaveInfo", &process_zeSaveInfo);
    RegisterFunction(L"zeSaveGetDataVar", &process_zeSaveGetDataVar);
    RegisterFunction(L"zeSaveSetDataVar", &process_zeSaveSetDataVar);
}

}  // namespace zav
