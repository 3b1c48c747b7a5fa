// Element and attribute access in engine (wide) text over pugixml's UTF-8 storage; numbers and
// booleans follow pugixml's conversion rules but never depend on the locale.
//
// Also the engine's XML files on disk (the settings file, the developer settings file, save slots and
// global data): UTF-8 documents read and written through the stream loader, save data scrambled
// unless developer mode is on.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"

namespace zav::NHelperXML {

// The element's name; empty for an empty node.
std::wstring name(const pugi::xml_node& node);
// The attribute's text; empty when the attribute is missing.
std::wstring attributeText(const pugi::xml_node& node, std::wstring_view attribute);
// The first child element with that name, or an empty node.
pugi::xml_node childNamed(const pugi::xml_node& node, std::wstring_view child);
// Appends a child element with that name and returns it (an empty node when node is empty).
pugi::xml_node appendChild(pugi::xml_node node, std::wstring_view child);

// Always appends a new attribute, even when one of that name exists.
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, std::wstring_view value);
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, const wchar_t* value);
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, int value);
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, unsigned value);
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, float value);
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, double value);
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, bool value);

// Changes the first attribute of that name, appending it when missing.
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, std::wstring_view value);
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, const wchar_t* value);
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, int value);
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, unsigned value);
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, float value);
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, double value);
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, bool value);

// Numbers are read from the leading part of the text (leading white space, a sign, "0x" for hex);
// nothing usable or a missing attribute gives 0. Integers saturate at their range.
// Booleans are true when the text begins with 1, t, T, y or Y.
// Floats are written with 9 significant digits, doubles with 17, booleans as "true"/"false".
int attributeInt(const pugi::xml_node& node, std::wstring_view attribute);
unsigned attributeUint(const pugi::xml_node& node, std::wstring_view attribute);
float attributeFloat(const pugi::xml_node& node, std::wstring_view attribute);
double attributeDouble(const pugi::xml_node& node, std::wstring_view attribute);
bool attributeBool(const pugi::xml_node& node, std::wstring_view attribute);
// The same reading of a boolean for a text already taken from the settings.
bool textReadsAsTrue(std::wstring_view text);

// The text of an attribute handle; empty for an empty handle.
std::wstring attributeValue(const pugi::xml_attribute& attribute);

// The named child element, appended when missing.
pugi::xml_node getChildOrAdd(pugi::xml_node node, std::wstring_view child);
// The named attribute, and true when it was missing: it is then appended without a value.
std::pair<pugi::xml_attribute, bool> getAttribute(pugi::xml_node node, std::wstring_view attribute);
// The first child of that name whose attribute has that value; else such a child, appended.
pugi::xml_node getChildByAttributeOrAdd(pugi::xml_node node, std::wstring_view child, std::wstring_view attribute,
                                        std::wstring_view value);

// ---- Documents on disk ----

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

// True when the file exists (save data under its scrambled name), parses and nests its elements at
// most 1,000 deep; otherwise false, after one error naming the file and what is wrong, unless missing.
// Save data must also carry this player's signature (global data may still carry the older plain
// fingerprint) and stay within the bounds scripts meet: 100,000 variables, lists of 1,000,000
// elements, texts of 1,000,000 characters.
bool LoadFile_Actual(pugi::xml_document& doc, const NFilepath& filepath, CStreamLoadMgr::GetPath where);
// From the read directory.
bool LoadFile(pugi::xml_document& doc, const NFilepath& filepath);
// From the write directory; false without a message when there is no stream loader.
bool LoadFile_FromWriteDirectory(pugi::xml_document& doc, const NFilepath& filepath);
// UTF-8, tab indentation, no byte-order mark; save data signed, and scrambled under its ".mcdat" name.
bool SaveFile_Actual(const pugi::xml_document& doc, const NFilepath& filepath, CStreamLoadMgr::GetPath where);
// To the write directory.
bool SaveFile(const pugi::xml_document& doc, const NFilepath& filepath);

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

// The player's copy in the write directory first, the game's copy as the fallback.
bool LoadConfigFile(pugi::xml_document& doc);
bool LoadConfigFile_FromReadDirectory(pugi::xml_document& doc);
// Always to the write directory.
bool SaveConfigFile(const pugi::xml_document& doc);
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

// The name a document has on disk: save data outside developer mode gets ".mcdat" in place of the
// extension of its file name.
NFilepath GetSaveFilepath(const NFilepath& filepath);
// "SaveData/global0.xml"; "SaveData/test_global0.xml" under the headless host.
NFilepath GetGlobalSaveFilepath();

// Tests: forgets the configuration paths found, the developer-mode answer and the one-time log line.
void ResetFileCachesForTests();

// As attributeInt, over the 64-bit range: lets a reader tell a value beyond 32 bits from one at
// the 32-bit limit.
long long attributeInt64(const pugi::xml_node& node, std::wstring_view attribute);

}  // namespace zav::NHelperXML
