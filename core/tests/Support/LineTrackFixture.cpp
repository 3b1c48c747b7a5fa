/*
 * Pins down the global state that line tracking reads, for the length of one test. The constructor
 * first notes the play mode, the trigger line and whether a parser manager existed, then sets its
 * own starting state. The destructor uses those notes to put the mode and line back and to leave a
 * manager only where one stood before.
 */
#include "Support/LineTrackFixture.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"

namespace zav::Testing {

namespace {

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
        // A test that began with a manager ends with a fresh empty one; a test that began without
        // ends with none.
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
    if (mgr.GetParsers().empty())
        mgr.PushParser(Parser::CreateWithContent(L"main", L"", ScriptType::MAIN_STACK_SCRIPT));
    // The push may leave the stack empty, so it is asked again before front() is used.
    if (!mgr.GetParsers().empty())
        mgr.GetParsers().front()->readlineno = line;
}

void LineTrackFixture::RemoveParsers()
{
    // The main parser never leaves a running manager's stack: a fresh manager stands in.
    if (CParserMgr::Exists())
        CParserMgr::Destroy();
    CParserMgr::Create();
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
