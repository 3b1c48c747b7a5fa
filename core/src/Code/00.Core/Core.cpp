#include "Code/00.Core/Core.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

CoreMgr::CoreMgr(CoreApp::MyAppAbstract* app) : _app(app) {}

CoreMgr::~CoreMgr() { vnstates.clear(); }

void CoreMgr::RemoveEntitiesFromLine(int32_t line)
{
    if (CoreHelper::CoreVars().engineState != EngineState::normal) {
        CHECK(CoreHelper::CoreVars().engineState == EngineState::normal);
        return;
    }
    Parser* mainParser = CParserMgr::Exists() && !CParserMgr::GetInstance().GetParsers().empty()
                             ? CParserMgr::GetInstance().MainParser()
                             : nullptr;
    if (mainParser && CObjMgr::Exists()) {
        const int32_t savedLine = mainParser->readlineno;
        mainParser->readlineno = line - 1;
        CObjMgr::GetInstance().Update(0);
        mainParser->readlineno = savedLine;
    }
    ZAV_LOG(L"(Core::RemoveEntitiesFromLine) complete. line: {}", line);
}

}  // namespace zav
