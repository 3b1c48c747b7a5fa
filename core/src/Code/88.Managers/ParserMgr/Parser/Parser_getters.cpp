/*
 * Answers where a parser stands in its lines and swaps its script text in place. Line positions
 * are 1-based, so readlineno doubles as the 0-based index of the line that follows it.
 */
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

std::wstring Parser::getCustomId() { return _custom_id.getCurVal(); }

// Having read the last line is not yet the end: with 5 lines, readlineno 5 gives false and 6 gives
// true, unless the flag is already set.
bool Parser::isEOF() const { return _eof_flag || readlineno > static_cast<int32_t>(_lines.size()); }

bool Parser::IsFinished() const
{
    if (isEOF())
        return true;
    // The main parser stays even after script_fin; one not yet pushed has not run.
    return parserIdx > 0 && _ParserState == ParserState::PARSE_SCRIPT_FIN;
}

bool Parser::setNextReadLine(int32_t n) { return jump_to_line(n - 1); }

std::wstring Parser::getNextLine() const
{
    if (readlineno < 0 || readlineno >= static_cast<int32_t>(_lines.size()))
        return {};
    return NHelper::trim(_lines[static_cast<size_t>(readlineno)]);
}

std::wstring Parser::GetWaitBtnPrefix() { return wait_btn_prefix.getCurVal(); }

void Parser::reset_with_content(const NFilepath& filepath, const std::wstring& content)
{
    _filepath_from_zav_top = filepath;
    _custom_id.reset(JoinCommandLine(filepath.GetFilepathFromTop(), {}, {}));
    stream_source.clear();
    create_content_from_text(content);
    ZAV_LOG(L"[Parser::reset_with_content] filename: '{}'", filepath.GetFilepathFromTop());
}

}  // namespace zav
