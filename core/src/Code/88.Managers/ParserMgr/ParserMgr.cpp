#include "Code/88.Managers/ParserMgr/ParserMgr.h"

#include "Code/90.Utility/Check.h"

namespace zav {

Parser* CParserMgr::MainParser()
{
    CHECK(!_parserDeque.empty());
    CHECK(_main_parser);
    return _main_parser.get();
}

Parser* CParserMgr::CurParser()
{
    CHECK(!_parserDeque.empty());
    // A negative index turns huge here and fails the check, as it should.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
    CHECK(_parserDeque.size() > _cur_parser_index);
#pragma GCC diagnostic pop
    if (_cur_parser_index < 0 || static_cast<size_t>(_cur_parser_index) >= _parserDeque.size())
        return nullptr;
    return _parserDeque[static_cast<size_t>(_cur_parser_index)].get();
}

std::shared_ptr<Parser> CParserMgr::GetParserWithUniqueId_Optional(int32_t uniqueId) const
{
    if (uniqueId < 0)
        return {};
    for (const auto& parser : _parserDeque)
        if (parser && parser->unique_id == uniqueId)
            return parser;
    return {};
}

std::wstring CParserMgr::DumpStack() const { return {}; }

}  // namespace zav
