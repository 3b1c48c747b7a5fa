// Puts line-tracked values where a test wants them: the main script's read line, the play mode and
// its trigger line. Everything it changed is put back when it goes.
#pragma once

#include <cstdint>

namespace zav::Testing {

class LineTrackFixture {
public:
    // Editing mode, trigger line 0, a parser manager holding a main parser that has read no line yet.
    LineTrackFixture();
    ~LineTrackFixture();
    LineTrackFixture(const LineTrackFixture&) = delete;
    LineTrackFixture& operator=(const LineTrackFixture&) = delete;

    // The main parser's read line; makes the manager and the main parser when they are missing.
    void SetLine(int32_t line);
    // A fresh manager without parsers in place of the present one.
    void RemoveParsers();
    // No parser manager at all.
    void RemoveParserMgr();
    void SetGameplayMode(bool on, int32_t triggerLine = 0);

private:
    bool _hadParserMgr = false;
    bool _gameplayMode = true;
    int32_t _triggerLine = 0;
};

}  // namespace zav::Testing
