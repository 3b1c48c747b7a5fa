// Holds saves of the settings file for as long as it lives (NHelperXML::HoldConfigSaves): the
// changes made meanwhile reach the disk in one write.
#pragma once

namespace zav::NHelperXML {

class ConfigSavesHold {
public:
    ConfigSavesHold();
    ~ConfigSavesHold();
    ConfigSavesHold(const ConfigSavesHold&) = delete;
    ConfigSavesHold& operator=(const ConfigSavesHold&) = delete;
};

}  // namespace zav::NHelperXML
