// Files of the small games tests write: the sample game's command-definition file and a minimal
// settings file.
#pragma once

#include <string>
#include <string_view>

namespace zav::Testing {

// The bytes of games/sample/Config/commands.xml, read once.
const std::string& SampleCommandsXml();
// "Config/settings.xml" with the initial script, "commands.xml" as the command file and "eng".
std::string MinimalSettingsXml(std::string_view initialScript);

}  // namespace zav::Testing
