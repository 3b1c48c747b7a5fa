// Reading the command-definition file: the type and option words of Keywords, and the further words
// of each command under Commands, for every language.
#include <string>
#include <unordered_map>

#include <pugixml.hpp>

#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

namespace {

const std::wstring kOriginLang = L"_origin_";

// A fresh entry that knows only the built-in word.
void resetToOrigin(StringConfiguration& configuration, const std::wstring& origin)
{
    configuration.token = origin;
    configuration.tokens.insert(origin);
    configuration.tokens_by_lang[kOriginLang] = origin;
}

// One language's word: the configured language's word names the entry; every word is accepted.
void addWord(StringConfiguration& configuration, const std::wstring& wordLang, const std::wstring& word,
             const std::wstring& lang)
{
    if (wordLang == lang)
        configuration.token = word;
    configuration.tokens.insert(word);
    configuration.tokens_by_lang[wordLang] = word;
}

// Types and CmdOptions: entries keep what an earlier entry of the same word gave them.
void readKeywords(const pugi::xml_node& section, std::unordered_map<std::wstring, StringConfiguration>& map,
                  const std::wstring& lang)
{
    for (const pugi::xml_node& entry : section.children()) {
        if (entry.type() != pugi::node_element)
            continue;
        const std::wstring name = NHelper::trim(NHelperXML::attributeText(entry, L"name"));
        if (name.empty())
            continue;
        StringConfiguration& configuration = map[name];
        resetToOrigin(configuration, name);
        for (const pugi::xml_node& child : entry.children()) {
            if (child.type() != pugi::node_element)
                continue;
            addWord(configuration, NHelperXML::attributeText(child, L"lang"),
                    NHelperXML::attributeText(child, L"value"), lang);
        }
    }
}

}  // namespace

void CCommandMgr::LoadCommandFile(const pugi::xml_document& doc, const std::wstring& lang)
{
    const pugi::xml_node root = NHelperXML::childNamed(doc, L"ScriptStrings");
    const pugi::xml_node keywords = NHelperXML::childNamed(root, L"Keywords");
    readKeywords(NHelperXML::childNamed(keywords, L"Types"), _data.typeStringMap, lang);
    readKeywords(NHelperXML::childNamed(keywords, L"CmdOptions"), _data.cmdOptionMap, lang);

    for (const pugi::xml_node& entry : NHelperXML::childNamed(root, L"Commands").children()) {
        if (entry.type() != pugi::node_element)
            continue;
        const std::wstring name = NHelper::trim(NHelperXML::attributeText(entry, L"cmd"));
        if (name.empty())
            continue;
        const auto command = _data.command_map.find(name);
        if (command == _data.command_map.end()) {
            ZAV_LOG(L"skipping Command cmd=\"{}\"", name);
            continue;
        }
        StringConfiguration configuration;
        resetToOrigin(configuration, name);
        for (const pugi::xml_node& child : entry.children()) {
            if (child.type() != pugi::node_element)
                continue;
            std::wstring word = NHelperXML::attributeText(child, L"name");
            // Only the first word counts: a command word holds no space.
            if (const auto space = word.find(L' '); space != std::wstring::npos)
                word.resize(space);
            addWord(configuration, NHelperXML::attributeText(child, L"lang"), word, lang);
        }
        command->second->Reset_WithStringConfiguration(configuration);
    }
}

}  // namespace zav
