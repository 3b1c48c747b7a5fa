// The engine's settings files in the read directory ("settings.xml" and the developer's
// "settings_dev.xml", each by itself or under "Config/"), the player's copy in the write directory, and
// their sections.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"

namespace zav::NHelperXML {

// A section of a settings document, with the document that owns it (the element lives as long as
// the record does). An empty node when the document or the section is missing.
struct XmlSection {
    pugi::xml_node node;
    pugi::xml_document doc;
};

// The settings document and its two sections; saved as the settings file when the last holder lets
// go. Only handed out after a successful load.
struct XmlAutoSave {
    XmlAutoSave() = default;
    ~XmlAutoSave();
    XmlAutoSave(const XmlAutoSave&) = delete;
    XmlAutoSave& operator=(const XmlAutoSave&) = delete;

    pugi::xml_document doc;
    pugi::xml_node settings;
    pugi::xml_node gameSettings;
    // Set once doc holds the loaded settings; a holder that failed to load is dropped unsaved.
    bool saveOnRelease = false;
};

// "settings.xml" or else "Config/settings.xml" loads from the read directory.
bool ConfigFileExists();
// Why neither settings file of the read directory can be used, for the player's fatal report: missing,
// unreadable (with the parser's reason and offset), or without its "Settings" element. Empty when
// one can.
std::wstring ConfigFileProblem();
// Where a configuration file lies in the read directory: the name itself, or under "Config/". Found
// once per process; a file that is nowhere is one failed check and the undefined path.
NFilepath getConfigFile_filepath_actual(const NFilepath& name);
NFilepath getConfigFile_filepath();
NFilepath getConfigDevFile_filepath();

// The player's copy in the write directory first, the game's copy as the fallback. A save held back
// (see HoldConfigSaves) is what the player's copy holds.
bool LoadConfigFile(pugi::xml_document& doc);
// Writes a held save first: the read directory may be the write directory.
bool LoadConfigFile_FromReadDirectory(pugi::xml_document& doc);
// Always to the write directory; while saves are held, kept in memory until the last hold ends.
bool SaveConfigFile(const pugi::xml_document& doc);
// Holds saves of the settings file while at least one hold is open, so that a run of changes (start-up
// adds each missing key by itself) is written once, not once per key. Ending the last hold writes the
// latest held save, and says so in the log when that fails.
void HoldConfigSaves();
void EndConfigSavesHold();
bool LoadConfigDevFile(pugi::xml_document& doc);
bool SaveConfigDevFile(const pugi::xml_document& doc);

// Sections of the root "BrindleNovel"; a document that does not load is a failed check and empty nodes.
XmlSection getConfigSettings();
XmlSection getConfigGameSettings();
XmlSection getConfigSettings_FromReadDirectory();
XmlSection getConfigDevEditorSettings();
// Empty (after a failed check) when the settings cannot be loaded.
std::shared_ptr<XmlAutoSave> getConfigSettings_autoSave();

// The attribute's text in "Settings" / "GameSettings"; a missing key is added empty and saved.
std::wstring getOrAddAttribute_fromConfigSetting(std::wstring_view attribute);
std::wstring getOrAddAttribute_fromConfigGameSetting(std::wstring_view attribute);

// True when a developer settings file lies in the read directory; asked once per process (false, and
// not remembered, while there is no stream loader).
bool IsDevMode();

// Tests: forgets the configuration paths found, the developer-mode answer and the one-time log line.
void ResetFileCachesForTests();

}  // namespace zav::NHelperXML
