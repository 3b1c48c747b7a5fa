#include "Code/00.Core/LineTrackHelper.h"

#include <limits>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"

namespace zav::LineTrackHelper {

bool IsGameplayMode()
{
    // Every tracked value asks this on each read; the core variables never move, so they are
    // looked up once.
    static CoreVariables& vars = CoreHelper::CoreVars();
    return vars.gameplaymode.load();
}

int32_t GetGameplayTriggerLine() { return CoreHelper::CoreVars().gamemode_triggerline; }

int32_t GetCurScriptLine()
{
    // The manager is missing before start-up and while it is being recreated.
    if (!CParserMgr::Exists())
        return 0;
    CParserMgr& parserMgr = CParserMgr::GetInstance();
    if (parserMgr.GetParsers().empty())
        return 0;
    const Parser* mainParser = parserMgr.MainParser();
    return mainParser ? mainParser->readlineno : 0;
}

int32_t GetWriteKey()
{
    if (!IsGameplayMode())
        return GetCurScriptLine();
    const int32_t triggerLine = GetGameplayTriggerLine();
    // The last line has no line after it; stay on it rather than overflow.
    return triggerLine == std::numeric_limits<int32_t>::max() ? triggerLine : triggerLine + 1;
}

void DebugTrace(std::wstring_view) {}

}  // namespace zav::LineTrackHelper
