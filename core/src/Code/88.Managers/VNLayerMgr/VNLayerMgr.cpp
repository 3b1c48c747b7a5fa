#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"

#include <optional>
#include <string>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/80.Obj/UI/Dialog/NDialog.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/VNLayerMgr/SettingsFallback.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// Any other text would become extra tokens of the screen command.
bool IsWholeNumber(const std::wstring& text)
{
    size_t first = (!text.empty() && (text.front() == L'-' || text.front() == L'+')) ? 1 : 0;
    if (first == text.size())
        return false;
    for (size_t i = first; i < text.size(); ++i)
        if (text[i] < L'0' || text[i] > L'9')
            return false;
    return true;
}

}  // namespace

bool CVNLayerMgr::Init()
{
    if (!LoadSettings(true))
        return false;

    const NHelperXML::XmlSection settings = NHelperXML::getConfigSettings();
    const pugi::xml_node gameSettings = settings.doc.child("BrindleNovel").child("GameSettings");

    // A fresh manager: an earlier one and its parsers go.
    CParserMgr& parserMgr = CParserMgr::Exists() ? CParserMgr::Recreate() : CParserMgr::Create();
    const std::optional<std::wstring> initial_script =
        SettingsFallback::FileSetting(settings.node, L"InitialScript", L"Scripts/");
    if (!initial_script)
        return false;
    if (!parserMgr.Init(CoreHelper::SysVars(), *initial_script)) {
        // A manager that made its main parser failed a check of its own, which it has reported.
        if (parserMgr.HasMainParser()) {
            ReportFailedCheck("CParserMgr::GetInstance().Init(CoreHelper::SysVars(), initial_script)", __FILE__,
                              __LINE__, __func__, {});
            return false;
        }
        // The parser has logged why; the start ends with one fatal line naming the file.
        const std::wstring reason =
            fmt::format(L"the first script '{}' is missing, empty or not text; the game cannot start",
                        EvalZavPath(L"Scripts/", *initial_script).GetFilepathFromTop());
        if (CoreMgr::Exists())
            CoreMgr::GetInstance().StopStart(reason);
        else
            ZAV_LOG_ERROR(L"{}", reason);
        return false;
    }
    if (Parser* mainParser = parserMgr.MainParser())
        mainParser->setParserState(ParserState::PARSE_CONT);

    const int32_t appType = CoreHelper::CoreVars().app_type.load();
    if (appType == 1 || appType == 2) {
        // A size no render target can have is the game's fault, said once; the game still starts.
        const CoreMath::Vector2i size = SettingsFallback::RenderSize(settings.node);
        if (!CoreHelper::App().setAppResolution(size))
            return false;
        const std::wstring windowMode = NHelperXML::attributeText(gameSettings, L"vn_sysWindowMode");
        const std::wstring line = fmt::format(L"screen {}", IsWholeNumber(windowMode) ? windowMode : L"1");
        RunCommandHandler(L"screen", ParseInfo::CreateFromLine(line));
    }

    if (NDialog::Exists())
        NDialog::Recreate();
    else
        NDialog::Create();
    return true;
}

void CVNLayerMgr::RunCommandHandler(const std::wstring& builtInName, const ParseInfo& info)
{
    if (!CCommandMgr::Exists())
        return;
    const auto& commands = CCommandMgr::GetInstance()._data.command_map;
    const auto found = commands.find(builtInName);
    CHECK(found != commands.end() && found->second, fmt::format(L"command: '{}'", builtInName));
    if (found != commands.end() && found->second)
        found->second->RunHandler(info);
}

}  // namespace zav
