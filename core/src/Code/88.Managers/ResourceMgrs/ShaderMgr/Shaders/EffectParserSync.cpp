#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/EffectParserSync.h"

#include <cmath>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool EffectParserSync::CanHold()
{
    Parser* parser = CParserMgr::Exists() ? CParserMgr::GetInstance().CurParser_Parsing_Optional() : nullptr;
    if (!parser || parser->getParserState() != ParserState::TRY_WAIT_CMDFIN) {
        CHECK_FAILED("curparser.getParserState() == ParserState::TRY_WAIT_CMDFIN");
        return false;
    }
    return true;
}

int32_t EffectParserSync::Hold()
{
    Parser* parser = CParserMgr::GetInstance().CurParser_Parsing_Optional();
    parser->setParserState(ParserState::WAIT_CMDFIN);
    return parser->parserIdx;
}

void EffectParserSync::Release(int32_t parser_index)
{
    if (!CParserMgr::Exists())
        return;
    const std::shared_ptr<Parser> parser = CParserMgr::GetInstance().GetParserAtIndex_Optional(parser_index);
    if (!parser || parser->getParserState() != ParserState::WAIT_CMDFIN)
        return;
    ZAV_LOG(L"[NShader::OnFinish] releasing unfinished parser state sync");
    parser->setParserState(ParserState::PARSE_CONT);
}

float EffectParserSync::Fraction(double passed_ms, double duration_ms)
{
    const double t = passed_ms / duration_ms;
    if (std::isnan(t) || t >= 1.0)
        return 1.0f;
    return static_cast<float>(t);
}

}  // namespace zav
