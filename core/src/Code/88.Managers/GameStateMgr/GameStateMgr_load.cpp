// Loading: a save document is checked whole, then the running state is torn down and rebuilt from
// it. A failure after the teardown puts back the state that the load replaced.
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"

#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/EventFunction.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/80.Obj/System/Cursor/NCursor.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/80.Obj/UI/Dialog/NDialog.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/88.Managers/TweenMgr/TweenMgr.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/88.Managers/VarParserMgr/VNVar_save.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/89.Misc/SavedNumberWatch.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

constexpr const wchar_t* kLoadEventId = L"CGameStateMgr::loadSaveData";
constexpr const wchar_t* kRollbackEventId = L"CGameStateMgr::rollback";

// The headless host loads at once, unless a script line asked from inside the parser manager,
// which the load replaces: then the load waits for the line to return, as the player's always does.
bool LoadsInPlace()
{
    return CoreHelper::CoreVars().app_type == kHeadlessAppType
           && !(CParserMgr::Exists() && CParserMgr::GetInstance().RunsLines());
}

// The first saved variable (of the system variables or of a parser) that cannot be read, named
// with what is wrong; empty when all can.
std::wstring VariableFault(const pugi::xml_document& doc)
{
    std::wstring reason;
    struct Walker : pugi::xml_tree_walker {
        std::wstring& reason;
        explicit Walker(std::wstring& found) : reason(found) {}
        bool for_each(pugi::xml_node& node) override
        {
            if (node.type() != pugi::node_element || NHelperXML::name(node) != L"vnvar")
                return true;
            if (const std::wstring fault = VNVar::DataFault(node); !fault.empty())
                reason = fmt::format(L"saved variable '{}' cannot be read: {}", NHelperXML::attributeText(node, L"name"),
                                     fault);
            return reason.empty();
        }
    } walker(reason);
    pugi::xml_node root = doc;
    root.traverse(walker);
    return reason;
}

// A parser's script as it is on disk now; null when it cannot be read. An unchanged file keeps the
// cached stream, whose text and check were made at an earlier load or rollback.
std::shared_ptr<NStream> ScriptStream(const NFilepath& script)
{
    if (!CStreamLoadMgr::Exists())
        return nullptr;
    return CStreamLoadMgr::GetInstance().get_stream_reloaded(script, StreamLifetime::temporary,
                                                             CStreamLoadMgr::GetPath::data_dir);
}

CommandResult RunHandler(CommandResult (*handler)(const ParseInfo&), const std::wstring& argument)
{
    // The command word stays empty: the post-load lines are the engine's, not a script's.
    ParseInfo info = ParseInfo::CreateFromLine(L"x " + argument);
    info.tokens = {std::wstring(), argument};
    return handler(info);
}

}  // namespace

std::wstring CGameStateMgr::CheckSaveDocument(const pugi::xml_document& doc)
{
    ChangedScripts changed;
    return CheckSaveDocument(doc, changed);
}

std::wstring CGameStateMgr::CheckSaveDocument(const pugi::xml_document& doc, ChangedScripts& changed)
{
    changed.clear();
    std::unordered_map<std::wstring, int> counts;
    for (const pugi::xml_node& top : doc.children())
        if (top.type() == pugi::node_element)
            ++counts[NHelperXML::name(top)];
    for (const std::wstring_view element : kSaveElements) {
        const int count = counts[std::wstring(element)];
        if (count != 1)
            return fmt::format(L"the document holds \"{}\" {} times, not once", element, count);
    }

    const pugi::xml_node parsers = NHelperXML::childNamed(NHelperXML::childNamed(doc, L"CParserMgr"), L"Parsers");
    bool anyParser = false;
    for (const pugi::xml_node& parser : parsers.children()) {
        if (parser.type() != pugi::node_element)
            continue;
        anyParser = true;
        const NFilepath script(NHelperXML::attributeText(parser, L"script_filepath"));
        const std::shared_ptr<NStream> stream = ScriptStream(script);
        if (!stream)
            return fmt::format(L"script '{}' is missing", script.GetFilepathFromTop());
        const int32_t line = NHelperXML::attributeInt(parser, L"readlineno");
        const auto lineCount = static_cast<int32_t>(Parser::CountLines(*stream->GetWideText()));
        if (line < 0 || line > lineCount)
            return fmt::format(L"script '{}' has {} lines; the save reads on at line {}", script.GetFilepathFromTop(),
                               lineCount, line);
        const std::wstring saved = NHelperXML::attributeText(parser, L"script_check");
        if (!saved.empty() && saved != stream->GetTextCheck())
            changed.emplace_back(script.GetFilepathFromTop(), line);
    }
    if (!anyParser)
        return L"the document holds no main parser";

    const pugi::xml_node sysEntities = NHelperXML::childNamed(doc, L"SysEntities");
    for (const wchar_t* system : {L"Camera", L"MouseCursor"})
        if (!NHelperXML::childNamed(NHelperXML::childNamed(sysEntities, system), L"obj"))
            return fmt::format(L"the document holds no \"SysEntities/{}/obj\"", system);

    // An object whose kind, component or font cannot be had is left out or loaded without it as it
    // is read: the rest of the slot still loads.
    if (std::wstring reason = VariableFault(doc); !reason.empty())
        return reason;
    if (!SysVars::CreateFromData(doc))
        return L"the system variables cannot be read";
    return {};
}

bool CGameStateMgr::loadSaveData(const NFilepath& path, const LoadOptions& options)
{
    CoreVariables& core = CoreHelper::CoreVars();
    if (!options.immediate && core.engineState != EngineState::normal) {
        ZAV_LOG_ERROR(L"load refused: a load is already pending. slot: '{}'", path.GetFilepathFromTop());
        return false;
    }
    core.engineState = EngineState::loading;
    if (options.immediate) {
        saveGlobalData(false);
        return load_save_file(path, options);
    }
    if (LoadsInPlace())
        return load_save_file(path, options);

    saveGlobalData(false);
    CoreMgr::GetInstance().PushEventFunction(
        EventFunction::Persistent(kLoadEventId, [path, options] { CGameStateMgr::GetInstance().load_save_file(path, options); }),
        EventFunctionPushMode::unique_id);
    return true;
}

bool CGameStateMgr::load_save_file(const NFilepath& path, const LoadOptions& options)
{
    // The slot as its last save left it, once its files are in place.
    AwaitSlot(path.GetFilepathFromTop());
    pugi::xml_document doc;
    std::wstring reason;
    if (!NHelperXML::LoadFile_FromWriteDirectory(doc, NFilepath(path.GetFilepathFromTop() + L".xml"))) {
        reason = L"the slot file is missing or unreadable";
    } else {
        _loading_slot = path.GetFilepathFromTop();
        if (!execute_load(doc, options))
            reason = _load_failure;
    }
    if (reason.empty())
        return true;
    CoreHelper::CoreVars().engineState = options.prev_engine_state;
    // One line: a reason made of several parts keeps them on it.
    for (size_t at = reason.find(L'\n'); at != std::wstring::npos; at = reason.find(L'\n', at))
        reason.replace(at, 1, L"; ");
    ZAV_LOG_ERROR(L"load failed. slot: '{}': {}", path.GetFilepathFromTop(), reason);
    return false;
}

bool CGameStateMgr::execute_load(const pugi::xml_document& doc, const LoadOptions& options)
{
    CoreVariables& core = CoreHelper::CoreVars();
    ChangedScripts changed;
    {
        SavedNumberWatch numbers;
        _load_failure = CheckSaveDocument(doc, changed);
        if (_load_failure.empty() && !options.in_memory && numbers.Fault())
            _load_failure = L"the slot is damaged: " + *numbers.Fault();
    }
    if (!_load_failure.empty()) {
        core.engineState = options.prev_engine_state;
        if (options.in_memory)
            ZAV_LOG_ERROR(L"rollback failed: {}", _load_failure);
        return false;
    }
    // Once for the slot, however many parsers read changed scripts: the first names its place.
    if (!changed.empty()) {
        const auto& [script, line] = changed.front();
        const std::wstring more =
            changed.size() > 1 ? fmt::format(L" ({} more parsers read scripts that changed)", changed.size() - 1)
                               : std::wstring();
        ZAV_LOG_WARNING(L"save slot {}: script '{}' changed since the save; reading on at line {}{}",
                        options.in_memory ? std::wstring(L"(rollback)") : _loading_slot, script, line, more);
    }

    // What the load replaces, kept to be put back when a reader fails after the teardown.
    const EngineState state = core.engineState;
    core.engineState = EngineState::normal;
    SaveOptions keep;
    keep.in_memory = true;
    const std::shared_ptr<pugi::xml_document> before = BuildSaveDocument(keep);
    core.engineState = state;

    if (execute_load_unchecked(doc, options, false))
        return true;
    if (before)
        restore_after_failed_load(*before);
    else
        ZAV_LOG_ERROR(L"the state before the load could not be kept; the game is left as the load stopped");
    core.engineState = EngineState::normal;
    if (options.in_memory)
        ZAV_LOG_ERROR(L"rollback failed: {}", _load_failure);
    return false;
}

void CGameStateMgr::restore_after_failed_load(const pugi::xml_document& doc)
{
    LoadOptions options;
    options.immediate = true;
    options.in_memory = true;
    options.prev_engine_state = EngineState::normal;
    const std::wstring failure = _load_failure;
    if (!execute_load_unchecked(doc, options, true))
        ZAV_LOG_ERROR(L"the state before the load could not be put back: {}", _load_failure);
    _load_failure = failure;
}

bool CGameStateMgr::execute_load_unchecked(const pugi::xml_document& doc, const LoadOptions& options, bool restoring)
{
    CoreVariables& core = CoreHelper::CoreVars();
    const auto fail = [this](std::wstring reason) {
        _load_failure = std::move(reason);
        return false;
    };
    if (!restoring && CParserMgr::Exists() && CParserMgr::GetInstance().HasMainParser())
        CParserMgr::GetInstance().MainParser()->SaveCurReadlineTracker();
    // A slot from disk may hold "nan" or "1e400" where a number belongs: refused as damaged, and the
    // state before the load put back. What the engine itself holds (a rollback) is taken as it is.
    SavedNumberWatch numbers;
    const bool fromDisk = !restoring && !options.in_memory;
    ZAV_LOG("\nLOAD STARTED");

    // The player's settings and the GLOBAL variables are not the save's: they keep their values.
    record_global_variables();
    std::vector<std::pair<std::wstring, VNVar>> systemVars;
    for (const auto& [name, var] : CoreHelper::SysVars().user_vars.getCurVal().el)
        if (var.range == VNVarRange::SYSTEM)
            systemVars.emplace_back(name, var);

    if (CObjMgr::Exists())
        CObjMgr::GetInstance().RemoveEntities();
    if (!CParserMgr::Recreate().InitFromData(doc))
        return fail(L"the parsers could not be restored");
    if (!CCSVMgr::Recreate().InitFromData(doc))
        return fail(L"the text tables could not be restored");
    std::shared_ptr<SysVars> sysVars = SysVars::CreateFromData(doc);
    if (!sysVars)
        return fail(L"the system variables could not be restored");
    CoreHelper::CurVNState().pSysVars = std::move(sysVars);
    if (CVNLayerMgr::Exists() && !CVNLayerMgr::GetInstance().LoadSettings(false))
        return fail(L"the settings could not be read");
    {
        SysVars::UserVars& vars = CoreHelper::SysVars().user_vars.getCurValMod();
        for (auto& [name, var] : systemVars)
            vars.el.insert_or_assign(name, var);
    }
    // An object that cannot be rebuilt is left out with its error; the rest of the game still loads.
    CObjMgr::GetInstance().CreateFromData(doc);
    {
        pugi::xml_node root = doc;
        if (!CTweenMgr::Recreate().CreateFromData(root))
            return fail(L"the variable tweens could not be restored");
    }
    if (!CColliderMgr::Recreate().CreateFromData(doc))
        return fail(L"the collision state could not be restored");
    if (CPathfinderMgr::Exists() && !CPathfinderMgr::GetInstance().CreateFromData(doc))
        return fail(L"the path-finding state could not be restored");
    if (CInputMgr::Exists()) {
        const CoreMath::Vector2f mouse = CInputMgr::GetInstance().GetMouseZavPosition();
        const CInputMgr::RawKeyStates raw = CInputMgr::GetInstance().GetKeyUpdateTable();
        CInputMgr& input = options.in_memory ? CInputMgr::GetInstance() : CInputMgr::Recreate();
        if (!input.InitFromData(doc))
            return fail(L"the input state could not be restored");
        input.SetMouseZavPosition(mouse);
        // A binding fires only on a press made after the load, never on the one that asked for it.
        input.ForgetEarlierPresses(raw);
    }

    Entities& entities = CoreHelper::Entities();
    const pugi::xml_node sysEntities = NHelperXML::childNamed(doc, L"SysEntities");
    if (const pugi::xml_node backlog = NHelperXML::childNamed(NHelperXML::childNamed(sysEntities, L"Backlog"), L"obj")) {
        std::shared_ptr<NBacklog> restored = NBacklog::CreateFromData(backlog);
        if (!restored)
            return fail(L"the backlog could not be restored");
        entities.pBacklog = std::move(restored);
    }
    std::shared_ptr<NCamera> camera =
        NCamera::CreateFromData(NHelperXML::childNamed(NHelperXML::childNamed(sysEntities, L"Camera"), L"obj"));
    if (!camera)
        return fail(L"the camera could not be restored");
    entities.pCamera = std::move(camera);
    std::shared_ptr<NCursor> cursor =
        NCursor::CreateFromData(NHelperXML::childNamed(NHelperXML::childNamed(sysEntities, L"MouseCursor"), L"obj"));
    if (!cursor)
        return fail(L"the mouse cursor could not be restored");
    entities.pMouseCursor = std::move(cursor);
    if (NDialog::Exists())
        NDialog::Recreate();
    if (CParserMgr::GetInstance().HasMainParser())
        CParserMgr::GetInstance().MainParser()->LoadCurReadlineTracker();

    if (fromDisk && numbers.Fault())
        return fail(L"the slot is damaged: " + *numbers.Fault());

    ZAV_LOG("LOAD COMPLETE \n\n");
    core.engineState = EngineState::normal;
    if (CoreMgr::Exists())
        CoreMgr::GetInstance().ClearEventFunctions({});
    CObjMgr::GetInstance().Update(0);

    // A backlog saved with its history has the text on screen already.
    if (entities.pBacklog && !entities.pBacklog->HasSavedHistory())
        if (const auto box = std::dynamic_pointer_cast<NTextbox>(CoreHelper::SysVars().GetCurrentScreenspaceObj()))
            if (!entities.pBacklog->pushNewLine(box->GetState(NStateGetMethod::PUSH).getString(), true))
                return fail(L"the backlog refused the text on screen");
    if (CPathfinderMgr::Exists())
        CPathfinderMgr::GetInstance().Update();

    if (!restoring) {
        if (options.in_memory) {
            // The restored backlog holds the checkpoint's own mark already.
            if (!add_rollback_checkpoint(false))
                return fail(L"no rollback point could be taken at the restored position");
        } else {
            // Only now: a failed load keeps the player's way back.
            clear_rollback_checkpoints();
        }
    }
    if (!options.immediate) {
        // Drawing and input wait for the game's load event; a refusal is reported and the load goes on.
        if (RunHandler(&NCommands::Execute_allowRender, L"false") != CommandResult::success)
            CHECK_FAILED("NCommands::Execute_allowRender(info) == CommandResult::success");
        if (RunHandler(&NCommands::Execute_inputLock, L"true") != CommandResult::success)
            CHECK_FAILED("NCommands::Execute_inputLock(info) == CommandResult::success");
    }
    if (CTimeMgr::Exists())
        CTimeMgr::GetInstance().ResetClocks();
    CParserMgr::GetInstance().UpdateBaseParserIndex();

    if (!options.immediate) {
        std::wstring event = options.in_memory ? L"rollback" : L"load";
        if (CCommandMgr::Exists()) {
            const auto& commands = CCommandMgr::GetInstance().Commands();
            const auto& command = options.in_memory ? commands.rollback : commands.load;
            if (command)
                event = command->getCommandTokenOrigin();
        }
        if (CVNLayerMgr::Exists())
            CVNLayerMgr::GetInstance().TriggerScriptEvent(event, 1);
        if (CoreMgr::Exists())
            CoreMgr::GetInstance().RunEventFunctions(true);
    }
    core.engineState = options.prev_engine_state == EngineState::loading ? EngineState::normal
                                                                         : options.prev_engine_state;
    return true;
}

bool CGameStateMgr::rollback_actual(const RollbackInfo& info)
{
    CoreVariables& core = CoreHelper::CoreVars();
    LoadOptions options;
    options.in_memory = true;
    core.engineState = EngineState::loading;
    if (LoadsInPlace())
        return execute_load(*info.doc, options);
    CoreMgr::GetInstance().PushEventFunction(
        EventFunction::Persistent(kRollbackEventId,
                                  [info, options] { CGameStateMgr::GetInstance().execute_load(*info.doc, options); }),
        EventFunctionPushMode::unique_id);
    return true;
}

}  // namespace zav
