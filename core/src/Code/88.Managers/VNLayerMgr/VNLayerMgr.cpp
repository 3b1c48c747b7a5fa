#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool CVNLayerMgr::Init()
{
    // A fresh manager: an earlier one and its parsers go.
    CParserMgr& parserMgr = CParserMgr::Exists() ? CParserMgr::Recreate() : CParserMgr::Create();
    const NHelperXML::XmlSection settings = NHelperXML::getConfigSettings_FromReadDirectory();
    const std::wstring initialScript = NHelperXML::attributeValue(settings.node.attribute("InitialScript"));
    const bool created = parserMgr.Init(CoreHelper::SysVars(), initialScript);
    CHECK(created);
    if (!created)
        return false;
    if (Parser* mainParser = parserMgr.MainParser())
        mainParser->setParserState(ParserState::PARSE_CONT);
    return true;
}

void CVNLayerMgr::Update(double frameTimeMs)
{
    if (CParserMgr::Exists())
        CParserMgr::GetInstance().Continue(frameTimeMs);
}

}  // namespace zav
