// The engine's XML documents on disk: UTF-8, read and written through the stream loader, nested at
// most 1,000 elements deep; save data signed and scrambled (see XmlSaveData).
#pragma once

#include <string>

#include <pugixml.hpp>

#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"

namespace zav::NHelperXML {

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
// The name a document is stored under: save data outside developer mode gets its ".mcdat" name.
NFilepath StoredName(const NFilepath& filepath);
// The text of a document to be stored at filepath made into the bytes SaveFile writes: signed, and
// scrambled when stored so. False after one error. Any thread once StoredName has been asked on the
// core thread (it settles the developer mode).
bool PrepareStoredBytes(std::string& bytes, const NFilepath& filepath);
// To the write directory.
bool SaveFile(const pugi::xml_document& doc, const NFilepath& filepath);
// The text SaveFile writes for the document, before signing and scrambling.
std::string SerialiseDocument(const pugi::xml_document& doc);

// Why the bytes are no usable document (empty when they are): the parser's reason and offset, or a
// nesting beyond the limit (the document is then emptied).
std::wstring ParseDocument(pugi::xml_document& doc, const std::string& bytes);

}  // namespace zav::NHelperXML
