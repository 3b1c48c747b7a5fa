#include "Support/LineTrackFixture.h"

#include <deque>
#include <memory>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"

namespace zav::Testing {

namespace {

// The manager offers no way yet to push a parser, so the fixture reaches its stack directly. An
// explicit instantiation may name private members; the friend function hands the pointer out.
template <typename Tag, typename Tag::type Member>
struct MemberAccess {
    friend typename Tag::type MemberOf(Tag) { return Member; }
};

struct ParserDequeTag {
    using type = std::deque<std::shared_ptr<Parser>> CParserMgr::*;
    friend type MemberOf(ParserDequeTag);
};
struct MainParserTag {
    using type = std::shared_ptr<Parser> CParserMgr::*;
    friend type MemberOf(MainParserTag);
};

template struct MemberAccess<ParserDequeTag, &CParserMgr::_parserDeque>;
template struct MemberAccess<MainParserTag, &CParserMgr::_main_parser>;

CParserMgr& ParserMgr()
{
    return CParserMgr::Exists() ? CParserMgr::GetInstance() : CParserMgr::Create();
}

}  // namespace

LineTrackFixture::LineTrackFixture()
    : _hadParserMgr(CParserMgr::Exists()),
      _gameplayMode(CoreHelper::CoreVars().gameplaymode.load()),
      _triggerLine(CoreHelper::CoreVars().gamemode_triggerline)
{
    SetGameplayMode(false, 0);
    RemoveParsers();
    SetLine(0);
}

LineTrackFixture::~LineTrackFixture()
{
    if (CParserMgr::Exists()) {
        if (_hadParserMgr)
            RemoveParsers();
        else
            CParserMgr::Destroy();
    }
    SetGameplayMode(_gameplayMode, _triggerLine);
}

void LineTrackFixture::SetLine(int32_t line)
{
    CParserMgr& mgr = ParserMgr();
    auto& parsers = mgr.*MemberOf(ParserDequeTag{});
    auto& mainParser = mgr.*MemberOf(MainParserTag{});
    if (parsers.empty()) {
        mainParser = std::make_shared<Parser>();
        mainParser->parserIdx = 0;
        parsers.push_back(mainParser);
    }
    mainParser->readlineno = line;
}

void LineTrackFixture::RemoveParsers()
{
    CParserMgr& mgr = ParserMgr();
    (mgr.*MemberOf(ParserDequeTag{})).clear();
    (mgr.*MemberOf(MainParserTag{})).reset();
}

void LineTrackFixture::RemoveParserMgr()
{
    if (CParserMgr::Exists())
        CParserMgr::Destroy();
}

void LineTrackFixture::SetGameplayMode(bool on, int32_t triggerLine)
{
    CoreHelper::CoreVars().gameplaymode = on;
    CoreHelper::CoreVars().gamemode_triggerline = triggerLine;
}

}  // namespace zav::Testing
