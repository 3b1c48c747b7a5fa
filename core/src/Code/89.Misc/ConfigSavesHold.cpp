#include "Code/89.Misc/ConfigSavesHold.h"

#include "Code/89.Misc/XmlConfigFile.h"

namespace zav::NHelperXML {

ConfigSavesHold::ConfigSavesHold() { HoldConfigSaves(); }

ConfigSavesHold::~ConfigSavesHold() { EndConfigSavesHold(); }

}  // namespace zav::NHelperXML
