// Handlers of the platform commands: opening documents and ending the game.
#include <optional>
#include <string>
#include <string_view>

#include "Code/00.Core/CoreHelper.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Platform/Fs.h"
#include "Platform/Os.h"

namespace zav::NCommands {

namespace {

bool IsWebAddress(const std::wstring& target)
{
    return target.starts_with(L"http://") || target.starts_with(L"https://");
}

// The full path of an existing file or folder below the data directory; nothing for a target that
// would leave it or does not exist. A leading '/' counts from the data directory's top.
std::optional<std::string> ResolveInDataDirectory(const std::wstring& target)
{
    if (!CStreamLoadMgr::Exists())
        return std::nullopt;
    // Looked up from the game folder, so a data folder that is a link leading out is refused too.
    CStreamLoadMgr& loader = CStreamLoadMgr::GetInstance();
    const std::wstring& game = loader.GetReadDirectory();
    const std::string base = NHelper::ws2s(game);
    const std::optional<std::string> relative = Fs::Contain(NHelper::ws2s(target));
    if (!relative || relative->empty())
        return std::nullopt;
    const std::string below = NHelper::ws2s(loader.GetDataDirectory().substr(game.size())) + *relative;
    if (!Fs::Exists(base, below))
        return std::nullopt;
    return Fs::Resolve(base, below);
}

}  // namespace

CommandResult Execute_open(const ParseInfo& info)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    if (info.tokens.size() < 2)
        return CommandResult::error_invalid_input;

    if (NHelperXML::attributeBool(NHelperXML::getConfigSettings().node, L"disallowOpen")) {
        const bool handled =
            CVNLayerMgr::Exists() && CVNLayerMgr::GetInstance().TriggerScriptEvent(L"disallow_open", 1);
        if (!handled)
            CLogMgr::Log(CLogMgr::error, std::string_view("open disallowed on this platform"));
        return CommandResult::success;
    }

    const std::wstring target = CVarParserMgr::EvaluateArgument(info.tokens[1]);
    std::string opened;
    if (IsWebAddress(target)) {
        opened = NHelper::ws2s(target);
    } else if (std::optional<std::string> path = ResolveInDataDirectory(target)) {
        opened = *path;
    } else {
        // A script must not reach files outside the game.
        ZAV_LOG_ERROR(L"could not execute: '{}'", target);
        return CommandResult::failure_error_handled;
    }
    if (!Os::OpenWithDesktop(opened)) {
        ZAV_LOG_ERROR("could not execute: '{}'", opened);
        return CommandResult::failure_error_handled;
    }
    return CommandResult::success;
}

CommandResult Execute_endGame(const ParseInfo&)
{
    CoreVariables& core = CoreHelper::CoreVars();
    const int32_t appType = core.app_type.load();
    // An editor host keeps running: ending would close the editor, not the game.
    if (appType != 1 && appType != 3) {
        ZAV_LOG("[ExecuteEndGame] EDITOR MODE) IGNORING CMD: endGame.");
        return CommandResult::success;
    }
    ZAV_LOG("[ExecuteEndGame] APPLICATION MODE) endGame.");
    core.gameover = true;
    if (CParserMgr::Exists() && CParserMgr::GetInstance().HasMainParser())
        CParserMgr::GetInstance().MainParser()->_ParserState = ParserState::FORBID_READ;
    return CommandResult::success;
}

}  // namespace zav::NCommands
