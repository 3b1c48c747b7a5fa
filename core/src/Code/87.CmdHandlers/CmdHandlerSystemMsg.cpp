// Handlers of the system-message and memory commands.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/SysVars.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/ScriptLogLine.h"

namespace zav::NCommands {

namespace {

// A megabyte of the bound is a decimal one.
constexpr uint64_t kBytesPerMb = 1000000;

// The text, a blank line, then the parser stack when there is one: where the script stood.
std::wstring WithStackListing(const std::wstring& text)
{
    std::wstring out = text + L"\n\n";
    if (CParserMgr::Exists() && CParserMgr::GetInstance().HasMainParser())
        out += CParserMgr::GetInstance().DumpStack();
    return out;
}

// The text argument, after one error when its quote is left open (it then runs to the line's end,
// as written): the word an author most likely forgot.
const std::wstring& TextArgument(const std::wstring& token)
{
    if (!token.starts_with(L'"'))
        return token;
    bool open = false;
    for (size_t i = 0; i < token.size(); ++i)
        if (token[i] == L'"' && (i == 0 || token[i - 1] != L'\\'))
            open = !open;
    if (open)
        ZAV_LOG_ERROR(L"the text's quote is not closed: {}", token);
    return token;
}

}  // namespace

CommandResult Execute_releaseUnusedMemoryAutoBound(const ParseInfo& info)
{
    if (info.tokens.size() < 2 || !NHelper::checkStringIsNumber(info.tokens[1]))
        return CommandResult::error_invalid_input;
    // Leading sign and digits; a fraction is cut off.
    const int64_t mbs = std::wcstoll(info.tokens[1].c_str(), nullptr, 10);
    ZAV_LOG("setting releaseUnusedMemoryAutoBound: {} mbs", mbs);
    // A negative bound wraps to a byte count no budget reaches.
    CoreHelper::SysVars().releaseUnusedMemoryAutoBound.setCurVal(static_cast<uint64_t>(mbs) * kBytesPerMb);
    return CommandResult::success;
}

CommandResult Execute_SystemDialog(const ParseInfo& info)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    if (info.tokens.size() < 2)
        return CommandResult::error_invalid_input;
    const std::wstring message = CVarParserMgr::EvaluateArgument(info.tokens[1]);
    // Only a quoted title counts; the shell names an untitled box itself.
    std::wstring title;
    if (NHelper::checkArgsAreQuotes(info.tokens, {2}))
        title = CVarParserMgr::EvaluateArgument(info.tokens[2]);
    CoreHelper::App().ShowNativeMessageBox(NHelper::ws2s(message), NHelper::ws2s(title));
    return CommandResult::success;
}

CommandResult Execute_SystemError(const ParseInfo& info)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    if (info.tokens.size() < 2)
        return CommandResult::error_invalid_input;
    // The script's own error: the engine's place would only mislead.
    CLogMgr::Log(CLogMgr::error, CVarParserMgr::EvaluateArgument(info.tokens[1]));
    return CommandResult::success;
}

CommandResult Execute_SystemLog(const ParseInfo& info)
{
    if (info.tokens.size() < 2)
        return CommandResult::error_invalid_input;
    // The script's text cannot pass for a line of the engine's own ("(error) ..."); the stack can.
    const std::string text =
        NHelper::ScriptLogLine(NHelper::ws2s(CVarParserMgr::EvaluateArgument(TextArgument(info.tokens[1]))), "script: ");
    CLogMgr::Log(CLogMgr::normal, WithStackListing(NHelper::s2ws(text)));
    return CommandResult::success;
}

CommandResult Execute_SystemMessage(const ParseInfo& info)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    if (info.tokens.size() < 2)
        return CommandResult::error_invalid_input;
    CoreHelper::App().ShowNativeMessageBox(
        NHelper::ws2s(WithStackListing(CVarParserMgr::EvaluateArgument(TextArgument(info.tokens[1])))),
                                           std::string());
    return CommandResult::success;
}

CommandResult Execute_createDummyCG(const ParseInfo&) { return CommandResult::error_deprecated; }

CommandResult Execute_releaseUnusedMemory(const ParseInfo& info)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    Release_UnusedResources(CCommandHelper::tokenIsCmdOption(info.tokens, 1, L"all"));
    return CommandResult::success;
}

CommandResult Execute_setTitleSuffix(const ParseInfo& info)
{
    if (info.tokens.size() < 2)
        return CommandResult::error_invalid_input;
    CoreHelper::SysVars().title_suffix.setCurVal(CVarParserMgr::EvaluateArgument(info.tokens[1]));
    return CommandResult::success;
}

}  // namespace zav::NCommands
