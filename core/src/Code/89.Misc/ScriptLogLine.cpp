#include "Code/89.Misc/ScriptLogLine.h"

#include <fmt/format.h>

namespace zav::NHelper {

std::string ScriptLogLine(std::string_view text, std::string_view mark)
{
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else if ((byte < 0x20 && c != '\t') || byte == 0x7f)
            line += fmt::format("\\x{:02x}", byte);
        else
            line += c;
    }
    if (line.starts_with('(') || line.starts_with('<'))
        line.insert(0, mark);
    return line;
}

}  // namespace zav::NHelper
