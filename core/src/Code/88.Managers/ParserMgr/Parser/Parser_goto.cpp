#include "Code/88.Managers/ParserMgr/Parser/Parser.h"

#include "Code/88.Managers/LogMgr/LogMgr.h"

namespace zav {

bool Parser::jump_to_line(int32_t n)
{
    // Only the position moves; the scan that replays the scenario and comment state up to the
    // target is still to come.
    const auto lineCount = static_cast<int32_t>(_lines.size());
    _curline.clear();
    _eof_flag = false;
    if (n > lineCount + 1) {
        ZAV_LOG(L"could not jump to line: '{}'. is eof.", n);
        readlineno = lineCount + 1;
        return false;
    }
    readlineno = n < 0 ? 0 : n;
    return true;
}

}  // namespace zav
