// One running script.
#pragma once

#include <cstdint>

namespace zav {

class Parser {
public:
    // The script line read last (1-based); 0 before the first.
    int32_t readlineno = 0;
    // The parser's index on the manager's stack; 0 is the main parser, -1 before the first push.
    int32_t parserIdx = -1;
};

}  // namespace zav
