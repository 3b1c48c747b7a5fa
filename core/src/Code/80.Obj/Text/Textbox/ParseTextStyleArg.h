// The text token of a text command (a text line, text, textbox, btnText) turned into display text:
// expressions evaluated, escapes resolved, string macros applied. Style tags and the escapes of
// literal angle brackets stay for the layout.
#pragma once

#include <string>

namespace zav {

struct ParseInfo;

struct TextArgInfo {
    std::wstring text;
    // "\c": the line never stops on its own, whatever the automatic wait says.
    bool no_auto_wait = false;
    // "\w": the script stops after the line.
    bool force_wait = false;
};

// Only the command's source parser is read off the command line: its macro flag decides whether
// the string macros apply.
TextArgInfo ParseTextStyleArg(const ParseInfo& info, const std::wstring& token);

}  // namespace zav
