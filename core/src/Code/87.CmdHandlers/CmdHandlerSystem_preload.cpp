// Handler of preLoad: loads a game file into the cache of the manager that will use it (audio,
// fonts, textures, models), or only its bytes into the stream cache, while the script waits.
#include <optional>
#include <string>
#include <vector>

#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrAbstract.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

namespace {

// Whether the game path lies in that folder anywhere along it.
bool HasFolder(const std::wstring& path, const wchar_t* folder)
{
    return path.find(NFilepath::Normalise(folder)) != std::wstring::npos;
}

template <typename Mgr>
std::optional<CommandResult> FetchInto(const NFilepath& path, StreamLifetime lifetime)
{
    if (!Mgr::Exists()) {
        CHECK(Mgr::Exists());
        return CommandResult::failure_error_handled;
    }
    return Mgr::GetInstance().CommandTriggerFetchResource_IfNeeded(path, lifetime);
}

std::optional<CommandResult> FetchRaw(const NFilepath& path, StreamLifetime lifetime)
{
    return CStreamLoadMgr::CommandTriggerFetchResource_IfNeeded(path, lifetime, CStreamLoadMgr::GetPath::data_dir);
}

// The folder decides first, then the extension; a file no manager takes is cached as bytes only.
std::optional<CommandResult> FetchByKind(const NFilepath& path, const std::wstring& extension, StreamLifetime lifetime)
{
    const std::wstring& text = path.GetFilepathFromTop();
    if (HasFolder(text, L"BGM/") || HasFolder(text, L"SFX/") || ResourceExtensions::Audio().contains(extension))
        return FetchInto<CAudioMgr>(path, lifetime);
    if (HasFolder(text, L"Fonts/") || ResourceExtensions::Fonts().contains(extension))
        return FetchInto<CFontMgr>(path, lifetime);
    if (HasFolder(text, L"Images/") || ResourceExtensions::Textures().contains(extension)) {
        if (!CTextureMgr::Exists()) {
            CHECK(CTextureMgr::Exists());
            return CommandResult::failure_error_handled;
        }
        return CTextureMgr::GetInstance().CommandTriggerCreateTexture_IfNeeded(text, lifetime, false);
    }
    if (HasFolder(text, L"Models/") || extension == L"glb") {
        // Models load at once, on this thread.
        if (!CBufferMgr::Exists()) {
            CHECK(CBufferMgr::Exists());
            return CommandResult::failure_error_handled;
        }
        return CBufferMgr::GetInstance().GetModelBuffer(path) ? std::nullopt
                                                               : std::optional(CommandResult::failure_error_handled);
    }
    return FetchRaw(path, lifetime);
}

}  // namespace

CommandResult Execute_preLoad(const ParseInfo& info)
{
    std::vector<std::wstring> tokens = info.tokens;
    if (tokens.size() < 2 || tokens[1].empty() || tokens[1].front() != L'/')
        return CommandResult::error_invalid_input;
    bool cacheLight = false;
    if (tokens.size() > 2 && CCommandHelper::tokenIsCmdOption(tokens.back(), L"cacheLight")) {
        tokens.pop_back();
        cacheLight = true;
    }
    StreamLifetime lifetime = StreamLifetime::temporary;
    if (tokens.size() > 2 && CCommandHelper::tokenIsCmdOption(tokens.back(), L"forever")) {
        tokens.pop_back();
        lifetime = StreamLifetime::infinite;
    }

    const NFilepath path = EvalZavPath(L"/", CVarParserMgr::EvaluateArgument(tokens[1]));
    const std::wstring& text = path.GetFilepathFromTop();
    const size_t dot = text.rfind(L'.');
    if (dot == std::wstring::npos)
        return CommandResult::error_invalid_input;
    const std::wstring extension = text.substr(dot + 1);

    const std::optional<CommandResult> result =
        cacheLight ? FetchRaw(path, lifetime) : FetchByKind(path, extension, lifetime);
    return result.value_or(CommandResult::success);
}

}  // namespace zav::NCommands
