/*
 * Registers the script commands, reads the language and the command definition file, and works out
 * which words name which object type. Each command is filed by name, and then either under its
 * exact words or as a prefix command, the two tables that line execution searches. Init needs the
 * commands registered and the file loaded before type words are derived, because those draw on
 * both. The test helpers change a handler or the table entries for as long as an object lives and
 * put the former state back when it ends.
 */
#include "Code/88.Managers/CommandMgr/CommandMgr.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include <pugixml.hpp>

#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/VNLayerMgr/SettingsFallback.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// The language of the definition file; no value when "jap" had to be written back and could not be.
std::optional<std::wstring> ChooseLanguage(NHelperXML::XmlSection& settings)
{
    if (!settings.node) {
        // The settings did not load (already reported): the default language, and nothing is
        // written over a file that could not be read.
        return L"jap";
    }
    pugi::xml_attribute attribute = NHelperXML::getAttribute(settings.node, L"lang").first;
    std::wstring lang = NHelperXML::attributeValue(attribute);
    // A language set in the file is taken as it stands, without comparing it with a list of known
    // ones.
    if (!lang.empty())
        return lang;
    // Written into the loaded settings and saved, so the next start finds a language there. If the
    // save fails, Init gives up as well.
    attribute.set_value("jap");
    pugi::xml_document& config = settings.doc;
    const bool saved = NHelperXML::SaveConfigFile(config);
    CHECK(saved, "NHelperXML::SaveConfigFile(config)");
    if (!saved)
        return std::nullopt;
    return L"jap";
}

}  // namespace

CCommandMgr::CCommandMgr() = default;

CCommandMgr::~CCommandMgr()
{
    // Logged first: the commands go with the manager.
    ZAV_LOG(L"[~CCommandMgr] DESTRUCTION COMPLETE");
}

CommandList& CCommandMgr::Commands()
{
    CHECK(_commands);
    // Asked before Init: the list is built now rather than handing out nothing; Init keeps it.
    if (!_commands)
        _commands = RegisterCommandTable();
    return *_commands;
}

// A nonzero symbol makes a prefix command; zero makes one matched by exact word. With the name
// "cg" and suffixes "_a" and "_b", the exact words are "cg", "cg_a" and "cg_b", all sharing one
// command object.
std::shared_ptr<NCommand> CCommandMgr::createCommand(const std::wstring& name, CommandFunction execfunc,
                                                     std::vector<std::wstring> suffixes, int32_t min, int32_t max,
                                                     int32_t symbol)
{
    CHECK(CCommandMgr::Exists());
    if (!CCommandMgr::Exists())
        return {};
    Data& data = CCommandMgr::GetInstance()._data;
    // The handler is moved but the suffixes are copied, because the loop below still needs them.
    auto command = std::make_shared<NCommand>(name, std::move(execfunc), suffixes, min, max, symbol);
    // A later command of the same name replaces the entry here, while the emplace calls below keep
    // the earlier one.
    data.command_map[name] = command;
    if (symbol != 0) {
        // The order list grows only when the map took the name, so registering a prefix name twice
        // does not make it be tried twice.
        if (data.command_prefix_map.emplace(name, command).second)
            data.command_prefix_order.push_back(command);
    } else {
        data.command_equal_map.emplace(name, command);
        for (const std::wstring& suffix : suffixes)
            data.command_equal_map.emplace(name + suffix, command);
    }
    return command;
}

// Any step that cannot go on returns false, except a badly formed file, which is logged and used
// as far as it was parsed. The final answer is whether the word map and the type map ended at the
// same size.
bool CCommandMgr::Init()
{
    // A list already built by Commands() is kept, so the commands are not registered a second
    // time.
    if (!_commands)
        _commands = RegisterCommandTable();

    NHelperXML::XmlSection settings = NHelperXML::getConfigSettings();
    const std::optional<std::wstring> lang = ChooseLanguage(settings);
    if (!lang)
        return false;
    _lang = *lang;

    const std::optional<std::wstring> fileSetting =
        SettingsFallback::FileSetting(settings.node, L"CommandFile", L"Config/");
    if (!fileSetting)
        return false;
    const std::wstring& commandFile = *fileSetting;
    const std::wstring pathText = L"Config/" + commandFile;
    // With no stream manager this stays null and is handled like a file that cannot be opened.
    std::shared_ptr<NStream> stream;
    if (CStreamLoadMgr::Exists())
        stream = CStreamLoadMgr::GetInstance().get_stream_createIfNone(NFilepath(pathText), StreamLifetime::temporary,
                                                                       CStreamLoadMgr::GetPath::read_dir);
    if (!stream) {
        ZAV_LOG_ERROR(L"cannot open the command definition file '{}' (setting CommandFile=\"{}\")", pathText,
                      commandFile);
    }
    CHECK(stream);
    if (!stream)
        return false;

    pugi::xml_document doc;
    const std::string& bytes = stream->GetData();
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size());
    if (!parsed) {
        // Going on with what the parser kept, but a broken file must not pass unnoticed.
        ZAV_LOG_ERROR(L"command definition file '{}' is not well-formed: {} at offset {}", pathText,
                      NHelper::s2ws(parsed.description()), static_cast<int64_t>(parsed.offset));
    }

    // Must precede DeriveTypeWords, which reports the type entries against this file and adds the
    // commands' words to them.
    LoadCommandFile(doc, _lang);
    DeriveTypeWords(pathText);

    // A type name in the file that matches no known type has an entry in the first map but none in
    // the second. With all 32 types present, one such name gives 33 against 32, and Init fails.
    const bool same = _data.typeStringMap.size() == _data.typeMap.size();
    CHECK(_data.typeStringMap.size() == _data.typeMap.size());
    return same;
}

// ---- Test hooks ----

CCommandMgr::HandlerSwap::HandlerSwap(std::shared_ptr<NCommand> command, CommandFunction previous)
    : _command(std::move(command)), _previous(std::move(previous))
{
}

CCommandMgr::HandlerSwap::~HandlerSwap() { Restore(); }

CCommandMgr::HandlerSwap::HandlerSwap(HandlerSwap&& other) noexcept
    : _command(std::move(other._command)), _previous(std::move(other._previous))
{
    // A null command is how Restore knows there is nothing to undo, so the emptied source leaves
    // the handler alone when it is destroyed.
    other._command.reset();
}

CCommandMgr::HandlerSwap& CCommandMgr::HandlerSwap::operator=(HandlerSwap&& other) noexcept
{
    if (this != &other) {
        // The swap held so far is undone before the new one is taken over; otherwise its saved
        // handler would be lost and the command would keep the test handler.
        Restore();
        _command = std::move(other._command);
        _previous = std::move(other._previous);
        other._command.reset();
    }
    return *this;
}

// Works once: the command is released afterwards, so a second call does nothing. Swaps nested on
// one command must end in reverse order, since each puts back the handler it found, which may be
// that of an earlier swap.
void CCommandMgr::HandlerSwap::Restore()
{
    if (!_command)
        return;
    _command->_execfunc = std::move(_previous);
    _command.reset();
}

// The returned object has to be kept for as long as the new handler is wanted; if it is dropped,
// its destructor restores the old one at once. A null command gives an empty swap that undoes
// nothing.
CCommandMgr::HandlerSwap CCommandMgr::SwapHandlerForTest(const std::shared_ptr<NCommand>& command,
                                                         CommandFunction handler)
{
    CHECK(command);
    if (!command)
        return {};
    CommandFunction previous = std::exchange(command->_execfunc, std::move(handler));
    return HandlerSwap(command, std::move(previous));
}

// Puts the command over whatever holds its words now and remembers each displaced entry for
// Unregister. A null command, or no manager, leaves the tables unchanged.
CCommandMgr::TestCommandRegistration::TestCommandRegistration(std::shared_ptr<NCommand> command)
    : _command(std::move(command))
{
    if (!_command || !CCommandMgr::Exists())
        return;
    Data& data = CCommandMgr::GetInstance()._data;
    if (_command->isSymbol()) {
        // Indexing creates a null slot for a name not yet in the map. That null is saved as the
        // displaced entry and later tells Unregister to erase the name instead of restoring
        // something.
        auto& slot = data.command_prefix_map[_command->getCommandTokenOrigin()];
        _displaced.emplace_back(_command->getCommandTokenOrigin(), std::exchange(slot, _command));
        // Placed in front so that ExecuteLine asks this command before the other prefix commands;
        // a displaced one stays in the list behind it.
        data.command_prefix_order.insert(data.command_prefix_order.begin(), _command);
        return;
    }
    for (const std::wstring& word : _command->getAcceptedTokens()) {
        auto& slot = data.command_equal_map[word];
        _displaced.emplace_back(word, std::exchange(slot, _command));
    }
}

CCommandMgr::TestCommandRegistration::~TestCommandRegistration() { Unregister(); }

CCommandMgr::TestCommandRegistration::TestCommandRegistration(TestCommandRegistration&& other) noexcept
    : _command(std::move(other._command)), _displaced(std::move(other._displaced))
{
    other._command.reset();
    other._displaced.clear();
}

CCommandMgr::TestCommandRegistration& CCommandMgr::TestCommandRegistration::operator=(
    TestCommandRegistration&& other) noexcept
{
    if (this != &other) {
        // Takes this object's own command out of the tables first, as its list of displaced
        // entries is about to be overwritten.
        Unregister();
        _command = std::move(other._command);
        _displaced = std::move(other._displaced);
        other._command.reset();
        other._displaced.clear();
    }
    return *this;
}

void CCommandMgr::TestCommandRegistration::Unregister()
{
    // If the manager is already gone, so are its tables, and only this object's own fields are
    // cleared.
    if (_command && CCommandMgr::Exists()) {
        Data& data = CCommandMgr::GetInstance()._data;
        auto& map = _command->isSymbol() ? data.command_prefix_map : data.command_equal_map;
        // Newest first, so a word listed twice gets its oldest entry back.
        for (auto it = _displaced.rbegin(); it != _displaced.rend(); ++it) {
            const auto found = map.find(it->first);
            // A word that now points to another command was taken over after this registration, so
            // it is left as it is.
            if (found == map.end() || found->second != _command)
                continue;
            if (it->second)
                found->second = it->second;
            else
                map.erase(found);
        }
        if (_command->isSymbol())
            std::erase(data.command_prefix_order, _command);
    }
    _command.reset();
    _displaced.clear();
}

CCommandMgr::TestCommandRegistration CCommandMgr::RegisterCommandForTest(std::shared_ptr<NCommand> command)
{
    CHECK(command);
    return TestCommandRegistration(std::move(command));
}

// Fills typeMap from two sources. The five reserved types have their words from the definition
// file alone; the other 27 also take those of the command that creates such an object, found by
// name in command_map. The file name serves only the log messages.
void CCommandMgr::DeriveTypeWords(const std::wstring& file)
{
    static const std::array<std::pair<const wchar_t*, NType>, 5> reserved = {{
        {L"all", NType::all},
        {L"camera", NType::sysCamera},
        {L"backlog", NType::sysBacklog},
        {L"screenspace", NType::screenspace},
        {L"screen", NType::screen},
    }};
    static const std::array<std::pair<const wchar_t*, NType>, 27> creating = {{
        {L"cg", NType::cg},
        {L"bg", NType::bg},
        {L"model", NType::model},
        {L"text", NType::text},
        {L"textbox", NType::textbox},
        {L"button", NType::button},
        {L"trackbar", NType::trackbar},
        {L"soundEffect", NType::sound_effect},
        {L"voice", NType::sound_voice},
        {L"bgvoice", NType::sound_bgvoice},
        {L"syncSound", NType::sound_sync},
        {L"soundChecker", NType::sound_checker},
        {L"movie", NType::movie},
        {L"particleMaker", NType::particle_maker},
        {L"timer", NType::timer},
        {L"varChecker", NType::var_checker},
        {L"mask", NType::mask},
        {L"ninecg", NType::nine_cg},
        {L"flow_cg", NType::flow_cg},
        {L"sound_cg", NType::sound_cg},
        {L"light", NType::light},
        {L"tilemap", NType::tilemap},
        {L"walkAreaTileChar", NType::tilemap_char},
        {L"colliderRect", NType::collider_rect},
        {L"stateLoop", NType::state_loop},
        {L"bgm", NType::sysBackgroundMusic},
        {L"sky", NType::sysSkybox},
    }};

    // The file's faults are said first; the checks below stay for the engine's own tables.
    for (const auto& [name, configuration] : _data.typeStringMap) {
        // An unknown name is logged but stays in typeStringMap, which is what makes the size
        // comparison in Init fail.
        const auto named = [&name](const auto& known) { return name == known.first; };
        if (std::none_of(reserved.begin(), reserved.end(), named)
            && std::none_of(creating.begin(), creating.end(), named))
            ZAV_LOG_ERROR(L"command definition file '{}': <Type name=\"{}\"> is not a type word (the types are "
                          L"all, camera, backlog, screenspace and screen)",
                          file, name);
    }
    for (const auto& [string, type] : reserved) {
        if (!_data.typeStringMap.count(string))
            ZAV_LOG_ERROR(L"command definition file '{}': <Type name=\"{}\"> is missing", file, string);
    }

    // Cleared so that a repeated run keeps no type from the run before.
    _data.typeMap.clear();
    for (const auto& [string, type] : reserved) {
        CHECK(_data.typeStringMap.count(string));
        // If the word is missing, indexing adds an empty configuration for it, so the type still
        // gets an entry and the two maps stay equal in size.
        _data.typeMap[type] = _data.typeStringMap[string];
    }
    for (const auto& [name, type] : creating) {
        const auto found = _data.command_map.find(name);
        CHECK(found != _data.command_map.end() && found->second, name);
        // Skipped before either map is touched, so a missing command does not upset their sizes;
        // its type simply gets no words from here.
        if (found == _data.command_map.end() || !found->second)
            continue;
        const NCommand& command = *found->second;
        // A reference into the map, created if absent, so the command's words join those already
        // there.
        StringConfiguration& entry = _data.typeStringMap[command.getCommandTokenOrigin()];
        entry.token = command.getCommandToken();
        for (const auto& [lang, word] : command.getStringConfiguration().tokens_by_lang) {
            // Words of all languages go into one set, which lets stringToType accept a type word
            // whichever language is configured.
            entry.tokens.insert(word);
            entry.tokens_by_lang[lang] = word;
        }
        // Copies the entry, so it has to come after the words were added.
        _data.typeMap[type] = entry;
    }
}

}  // namespace zav
