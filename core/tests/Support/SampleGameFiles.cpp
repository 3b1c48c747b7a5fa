/*
 * Supplies test games with file contents: one text is read from the sample game's folder, the
 * other is put together in memory.
 */
#include "Support/SampleGameFiles.h"

#include <fstream>
#include <sstream>

namespace zav::Testing {

const std::string& SampleCommandsXml()
{
    // The lambda runs on the first call only; if the file can't be opened, the empty text is kept.
    static const std::string bytes = [] {
        std::ifstream in(ZAVREN_SAMPLE_GAME_DIR "/Config/commands.xml", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    return bytes;
}

std::string MinimalSettingsXml(std::string_view initialScript)
{
    return "<?xml version=\"1.0\"?>\n<BrindleNovel>\n\t<Settings InitialScript=\"" + std::string(initialScript)
           + "\" CommandFile=\"commands.xml\" lang=\"eng\" />\n\t<GameSettings />\n</BrindleNovel>\n";
}

}  // namespace zav::Testing
