#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"

#include <array>
#include <string>
#include <unordered_set>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

namespace {

// The asset folders plus "SaveData/": scripts may name saves, the stream cache never serves them.
const std::unordered_set<std::wstring>& ScriptTopFolders()
{
    static const std::unordered_set<std::wstring> folders = [] {
        constexpr std::array<const wchar_t*, 12> names = {
            L"BGM/",    L"Fonts/",   L"Images/", L"Maps/",   L"Models/", L"Movies/",
            L"Scripts/", L"SFX/",    L"Shaders/", L"Voices/", L"Plugins/", L"SaveData/"};
        std::unordered_set<std::wstring> set;
        for (const wchar_t* name : names)
            set.insert(NFilepath::Normalise(name));
        return set;
    }();
    return folders;
}

// The path prefix of the script whose line is being parsed; empty outside a parse.
std::wstring ParsingScriptPathPrefix()
{
    if (!CParserMgr::Exists())
        return {};
    CParserMgr& mgr = CParserMgr::GetInstance();
    if (mgr.GetParsers().empty())
        return {};
    Parser* parser = mgr.CurParser_Parsing_Optional();
    return parser ? parser->filepath_prefix.getCurVal() : std::wstring();
}

}  // namespace

NFilepath EvalZavPath(std::wstring_view defaultFolder, std::wstring_view text)
{
    std::wstring path = NHelper::RemoveQuotes(text);
    if (path.empty()) {
        CLogMgr::Log(CLogMgr::error, std::wstring(L"empty path"));
        return NFilepath();
    }

    path.insert(0, ParsingScriptPathPrefix());
    if (CVarParserMgr::Exists())
        path = CVarParserMgr::GetInstance().EvaluateBrackets(path);
    path = ToForwardSlashes(path);

    if (!path.empty() && path.front() == L'/') {
        const std::wstring_view rest = std::wstring_view(path).substr(1);
        const size_t slash = rest.find(L'/');
        if (slash != std::wstring_view::npos &&
            ScriptTopFolders().contains(NFilepath::Normalise(rest.substr(0, slash + 1))))
            return NFilepath(rest);
        // Still used as written: a typo in a folder name costs a log entry, not the asset.
        ZAV_LOG_ERROR(L"invalid path:'{}'", path);
        return NFilepath(path);
    }

    if (defaultFolder.empty() || path.starts_with(defaultFolder))
        return NFilepath(path);
    // Case-sensitive on purpose: "images/a.png" under "Images/" becomes "/images/images/a.png".
    std::wstring joined(defaultFolder);
    joined += path;
    return NFilepath(joined);
}

}  // namespace zav
