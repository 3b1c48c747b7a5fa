// A script's text as one log line that cannot pass for one of the engine's own: what zeLog and
// SystemLog write.
#pragma once

#include <string>
#include <string_view>

namespace zav::NHelper {

// Line breaks and other control characters become escapes ("\n", "\x1b"); a text that starts as the
// log's kinds do ("(error) ", "<<extern>>") gets the mark ("lua: ") in front. UTF-8 in and out.
std::string ScriptLogLine(std::string_view text, std::string_view mark);

}  // namespace zav::NHelper
