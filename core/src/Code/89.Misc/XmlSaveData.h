// Save data on disk: documents under "SaveData/" are signed with this player's key, scrambled under a
// ".mcdat" name outside developer mode, and held to the bounds scripts meet before they are parsed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"

namespace zav::NHelperXML {

// The name a document has on disk: save data outside developer mode gets ".mcdat" in place of the
// extension of its file name.
NFilepath GetSaveFilepath(const NFilepath& filepath);
// "SaveData/global0.xml"; "SaveData/test_global0.xml" under the headless host.
NFilepath GetGlobalSaveFilepath();

// Save data outside developer mode: stored scrambled, under ToScrambledSaveName.
bool IsScrambledSavePath(const NFilepath& filepath);
// The extension of the file name replaced by ".mcdat"; a dot in a folder name is not an extension.
NFilepath ToScrambledSaveName(const NFilepath& filepath);

// The bytes of a document read from filepath, unscrambled: true when they are no save data, or save
// data that may be read (its check line and bounds); else false after one log entry.
bool SaveDataReadable(const std::string& bytes, const NFilepath& filepath);
// The permission bits a document at filepath is written with: save data is the player's alone.
unsigned StoredFileMode(const NFilepath& filepath);
// Whether "SaveData/" in the write directory holds a document (".xml", or scrambled ".mcdat") that
// ends with a signed line: a slot or global data that a key signed.
bool HoldsSignedSaveData(const std::string& writeDirectory);
// Whether the unscrambled bytes end with a check line, signed or plain.
bool HasCheckLine(std::string_view bytes);
// Test hook: the bounds of a whole save document, its elements and attributes together and the
// characters of its texts and attribute values; zero restores the engine's (4,000,000 and 32,000,000).
void SetWholeSaveBoundsForTests(size_t nodes, size_t characters);
// Appends the signed check line to the bytes of a document to be saved at filepath when it is save
// data; false (after an error) when it cannot be signed.
bool SignSaveData(std::string& bytes, const NFilepath& filepath);

}  // namespace zav::NHelperXML
