#include "Code/80.Obj/System/StateLoop/NStateLoop.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/Media/PlayState.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

namespace {

// The parallel_script command's word in the configured language.
std::wstring ParallelScriptWord()
{
    if (!CCommandMgr::Exists())
        return L"parallel_script";
    return CCommandMgr::GetInstance().Commands().parallel_script->getCommandToken();
}

}  // namespace

sStateLoop::sStateLoop()
{
    AddComponent<CPlayable>(PlayState::playing);
    AddComponent<CTweenCtrl>();
}

NStateLoop::NStateLoop(const std::wstring& name) : StateObj<sStateLoop>(NType::state_loop, name) {}

std::shared_ptr<NStateLoop> NStateLoop::Create(const std::wstring& name, const std::wstring& parent_name,
                                               const std::wstring& filepath, const std::wstring& prefix,
                                               const std::wstring& state)
{
    auto loop = std::make_shared<NStateLoop>(name);
    sStateLoop& record = loop->GetState();
    record.parent_name = parent_name;
    record.loop_cmd_filepath = filepath;
    record.loop_cmd_bookmark_prefix = NHelper::RemoveQuotes(prefix);
    record.state = NHelper::RemoveQuotes(state);
    return loop;
}

bool NStateLoop::ScriptHoldsBookmark(const std::wstring& filepath, const std::wstring& bookmark)
{
    if (!CStreamLoadMgr::Exists())
        return false;
    const std::shared_ptr<NStream> stream = CStreamLoadMgr::GetInstance().get_stream_createIfNone(
        EvalZavPath(L"Scripts/", filepath), StreamLifetime::temporary, CStreamLoadMgr::GetPath::data_dir);
    if (!stream)
        return false;
    const std::shared_ptr<const std::wstring> text = stream->GetWideText();
    return text && Parser::TextHoldsBookmark(*text, bookmark);
}

bool NStateLoop::IsActive()
{
    sStateLoop& record = GetState();
    // A parent's play state wins over the loop's own (CPlayable); the loop holds for either pause,
    // so pausing the loop itself reaches it under a parent that plays.
    const CPlayable& playable = record.GetComponent<CPlayable>();
    return record.GetComponent<CLocation>().IsInCurrentScreenspace() && playable.GetPlayState() == PlayState::playing
           && playable.GetOwnPlayState() == PlayState::playing;
}

std::shared_ptr<Parser> NStateLoop::FindScript()
{
    if (!CParserMgr::Exists())
        return nullptr;
    return CParserMgr::GetInstance().GetParserWithCustomId_Optional(Parser::StoredCustomId(GetState().parent_name));
}

bool NStateLoop::SetState(const std::wstring& state)
{
    sStateLoop& record = GetState(NStateGetMethod::PUSH);
    if (!IsActive())
        return false;
    const std::wstring name = NHelper::RemoveQuotes(state);
    if (name == record.state)
        return true;
    const std::wstring bookmark = record.loop_cmd_bookmark_prefix + name;
    const std::shared_ptr<Parser> script = FindScript();
    if (!script) {
        // The next start jumps there; a bookmark that is missing would fail at every fixed step.
        if (!ScriptHoldsBookmark(record.loop_cmd_filepath, bookmark)) {
            ZAV_LOG_ERROR(L"bookmark: '{}' does not exist in: '{}'", bookmark, record.loop_cmd_filepath);
            return false;
        }
        record.state = name;
        return true;
    }
    // A failed jump leaves the script where it was, so the state stays the one it runs.
    if (!script->warp_to_bookmark(bookmark))
        return false;
    record.state = name;
    script->setParserState(ParserState::PARSE_CONT);
    return true;
}

void NStateLoop::Update(double ms)
{
    if (CoreHelper::CoreVars().gameplaymode.load())
        StateObj<sStateLoop>::Update(ms);
}

void NStateLoop::Update_Fixed(double ms)
{
    if (!CoreHelper::CoreVars().gameplaymode.load())
        return;
    const std::shared_ptr<Parser> script = FindScript();
    if (IsActive()) {
        if (script) {
            if (!script->allow_parse.getCurVal())
                script->allow_parse.setCurVal(true);
        } else if (!_pending_start || !CParserMgr::Exists()
                   || !CParserMgr::GetInstance().Exists_ParseInfo_temporary(*_pending_start)) {
            // Queued during the fixed pass; it runs in the temporary pass of the next update step.
            const sStateLoop& record = GetState();
            const std::wstring line =
                fmt::format(L"{} {} {} {}{} \"{}\"", ParallelScriptWord(), record.parent_name, record.loop_cmd_filepath,
                            record.loop_cmd_bookmark_prefix, record.state, record.parent_name);
            _pending_start = ParseHandler::RunAsTemporary(ParseHandler::ParseInfo::CreateFromLine(getName(), line));
        }
    } else if (script && script->allow_parse.getCurVal()) {
        script->allow_parse.setCurVal(false);
    }
    StateObj<sStateLoop>::Update_Fixed(ms);
}

void NStateLoop::OnDestroy(NDestroyCommands commands)
{
    if (commands == NDestroyCommands::skip || !CoreHelper::CoreVars().gameplaymode.load()
        || CoreHelper::CoreVars().engineState != EngineState::normal)
        return;
    if (const std::shared_ptr<Parser> script = FindScript())
        script->setParserState(ParserState::PARSE_SCRIPT_FIN);
}

}  // namespace zav
