// How a timed effect holds the script that made it with a '.' line and lets it go again.
#pragma once

#include <cstdint>

namespace zav {

class EffectParserSync {
public:
    // True when the current parser is ready to wait on this command (TRY_WAIT_CMDFIN); otherwise
    // the check "curparser.getParserState() == ParserState::TRY_WAIT_CMDFIN" fails.
    static bool CanHold();
    // Puts the current parser into WAIT_CMDFIN and gives its stack index.
    static int32_t Hold();
    // Lets the parser at that index go on when it still waits on a command.
    static void Release(int32_t parser_index);
    // Progress passed / duration, at most 1; a quotient that is no number (0 / 0) gives 1.
    static float Fraction(double passed_ms, double duration_ms);
};

}  // namespace zav
