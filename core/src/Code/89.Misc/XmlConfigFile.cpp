#include "Code/89.Misc/XmlConfigFile.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/89.Misc/TextEdit.h"
#include "Code/89.Misc/XmlAttributes.h"
#include "Code/89.Misc/XmlDocumentFile.h"
#include "Code/90.Utility/Check.h"

namespace zav::NHelperXML {

namespace {

using GetPath = CStreamLoadMgr::GetPath;

constexpr std::wstring_view kRoot = L"BrindleNovel";

// Configuration files found, by normalised name. Guarded: the loader's worker may read the settings
// (for the scrambler key) while the core thread does.
std::mutex s_configPathsMutex;
std::unordered_map<std::wstring, NFilepath> s_configPaths;
// 0 not asked yet, 1 off, 2 on.
std::atomic<int> s_devMode{0};
std::atomic<bool> s_writeDirectoryLoadLogged{false};

// Open holds, and the latest settings save they held back. Guarded: the loader's worker may load
// the settings while the core thread saves them.
std::mutex s_heldMutex;
int s_holds = 0;
std::unique_ptr<pugi::xml_document> s_held;

void LogWriteDirectoryLoadOnce()
{
    if (!s_writeDirectoryLoadLogged.exchange(true))
        ZAV_LOG(L"LoadConfigFile from write directory success. path: '{}'",
                CStreamLoadMgr::GetInstance().GetWriteDirectory() + getConfigFile_filepath().relative_path_from_zav_top());
}

// Keys of "Settings" the engine writes for the player (the script commands of those names store
// them): the player's copy keeps them. Every other key is the game's make-up, from its own file.
constexpr std::wstring_view kPlayerSettingKeys[] = {L"render_fps", L"cpu_low_usage_mode"};
// Keys naming a file of the game: a copy's other value is said when it gives way.
constexpr std::wstring_view kFileSettingKeys[] = {L"InitialScript", L"CommandFile", L"Icon"};

// Warnings of the merge, said once per key and run. The first load comes while the log manager is
// starting, so what is said before it exists is also kept for its file.
std::mutex s_notesMutex;
std::vector<std::wstring> s_pendingNotes;
std::unordered_set<std::wstring> s_notedKeys;

void Note(const std::wstring& key, std::wstring text)
{
    {
        std::lock_guard<std::mutex> lock(s_notesMutex);
        if (!s_notedKeys.insert(key).second)
            return;
        if (!CLogMgr::Exists())
            s_pendingNotes.push_back(text);
    }
    CLogMgr::Log(CLogMgr::warning, text);
}

void SayPendingNotes()
{
    if (!CLogMgr::Exists())
        return;
    std::vector<std::wstring> notes;
    {
        std::lock_guard<std::mutex> lock(s_notesMutex);
        notes.swap(s_pendingNotes);
    }
    for (const std::wstring& note : notes)
        CLogMgr::Log(CLogMgr::warning, note);
}

// Set once the player's copy has taken the game's make-up in this run (and kept it on disk or in a
// held save): later loads find it there.
std::atomic<bool> s_gameSettingsAdopted{false};

// The player's copy from the write folder takes the game's own "Settings", all but the player's
// keys: a new version of the game reaches a player who has played the old one. Keys the game's file
// leaves out keep the copy's value (what the engine filled in). True when the copy changed.
bool AdoptGameSettings(pugi::xml_document& copy)
{
    CStreamLoadMgr& loader = CStreamLoadMgr::GetInstance();
    // Then the copy is the game's own file.
    if (loader.GetWriteDirectory() == loader.GetReadDirectory())
        return false;
    pugi::xml_document own;
    if (!LoadFile(own, getConfigFile_filepath()))
        return false;
    const pugi::xml_node ownSettings = childNamed(childNamed(own, kRoot), L"Settings");
    pugi::xml_node settings = childNamed(childNamed(copy, kRoot), L"Settings");
    if (!ownSettings || !settings)
        return false;
    for (std::wstring_view key : kFileSettingKeys) {
        const std::wstring held = attributeText(settings, key);
        const std::wstring given = attributeText(ownSettings, key);
        const std::string name = NHelper::ws2s(std::wstring(key));
        if (held == given || !ownSettings.attribute(name.c_str()) || !settings.attribute(name.c_str()))
            continue;
        Note(std::wstring(key), fmt::format(L"settings file '{}': the player's copy held {}=\"{}\"; the game's own "
                                            L"setting {}=\"{}\" is used",
                                            getConfigFile_filepath().GetFilepathFromTop(), key, held, key, given));
    }
    bool changed = false;
    for (const pugi::xml_attribute& attribute : ownSettings.attributes()) {
        const std::wstring key = NHelper::s2ws(attribute.name());
        const bool playerKey = std::find(std::begin(kPlayerSettingKeys), std::end(kPlayerSettingKeys), key) !=
                               std::end(kPlayerSettingKeys);
        pugi::xml_attribute held = settings.attribute(attribute.name());
        if (playerKey && held)
            continue;
        if (!held)
            held = settings.append_attribute(attribute.name());
        if (std::string_view(held.value()) != attribute.value()) {
            held.set_value(attribute.value());
            changed = true;
        }
    }
    return changed;
}

// The held save, written; the caller holds s_heldMutex.
void WriteHeldLocked()
{
    if (!s_held)
        return;
    const std::unique_ptr<pugi::xml_document> held = std::move(s_held);
    if (!SaveFile(*held, getConfigFile_filepath()))
        ZAV_LOG_WARNING(L"{} update failed. potential write-failure to read-only directory", L"settings.xml");
}

}  // namespace

bool IsDevMode()
{
    const int known = s_devMode.load();
    if (known != 0)
        return known == 2;
    if (!CStreamLoadMgr::Exists())
        return false;
    CStreamLoadMgr& loader = CStreamLoadMgr::GetInstance();
    // Only whether the file is there counts; it is not parsed.
    const bool on =
        loader.get_stream_overwriteIfExists(NFilepath(L"settings_dev.xml"), StreamLifetime::temporary,
                                            GetPath::read_dir, false) != nullptr ||
        loader.get_stream_overwriteIfExists(NFilepath(L"Config/settings_dev.xml"), StreamLifetime::temporary,
                                            GetPath::read_dir, false) != nullptr;
    s_devMode.store(on ? 2 : 1);
    return on;
}

namespace {

pugi::xml_node Section(const pugi::xml_document& doc, std::wstring_view section)
{
    return childNamed(childNamed(doc, kRoot), section);
}

std::wstring GetOrAddAttribute(std::wstring_view section, std::wstring_view attribute)
{
    pugi::xml_document config;
    if (!LoadConfigFile(config)) {
        CHECK_FAILED("LoadConfigFile(config)");
        return {};
    }
    const auto [found, wasMissing] = getAttribute(Section(config, section), attribute);
    if (wasMissing && !SaveConfigFile(config))
        ZAV_LOG_WARNING(L"{} update failed. potential write-failure to read-only directory", L"settings.xml");
    return attributeValue(found);
}

// The section of a settings document as the loader left it; one that did not load is the failed
// check named and empty nodes.
XmlSection LoadedSection(bool (*load)(pugi::xml_document&), const char* loadText, std::wstring_view section)
{
    XmlSection out;
    if (!load(out.doc))
        CHECK_FAILED(loadText);
    out.node = Section(out.doc, section);
    return out;
}

}  // namespace

XmlAutoSave::~XmlAutoSave()
{
    // A failed write (a full disk) has given its one error with the reason; the settings in use stay.
    if (saveOnRelease)
        SaveConfigFile(doc);
}

bool ConfigFileExists()
{
    pugi::xml_document doc;
    return LoadFile(doc, NFilepath(L"settings.xml")) || LoadFile(doc, NFilepath(L"Config/settings.xml"));
}

std::wstring ConfigFileProblem()
{
    if (!CStreamLoadMgr::Exists())
        return L"settings.xml file does not exist";
    CStreamLoadMgr& loader = CStreamLoadMgr::GetInstance();
    std::wstring first;
    for (const wchar_t* name : {L"settings.xml", L"Config/settings.xml"}) {
        const auto stream = loader.get_stream_overwriteIfExists(NFilepath(name), StreamLifetime::temporary,
                                                                GetPath::read_dir, false);
        if (!stream)
            continue;
        pugi::xml_document doc;
        std::wstring problem = ParseDocument(doc, stream->GetData());
        if (problem.empty() && !Section(doc, L"Settings"))
            problem = fmt::format(L"has no <{}> element with a <Settings> element in it", kRoot);
        if (problem.empty())
            return {};
        if (first.empty())
            first = fmt::format(L"{} exists but {}", name, problem);
    }
    return first.empty() ? std::wstring(L"settings.xml file does not exist") : first;
}

NFilepath getConfigFile_filepath_actual(const NFilepath& name)
{
    const std::wstring& key = name.GetFilepathFromTop();
    {
        std::lock_guard<std::mutex> lock(s_configPathsMutex);
        const auto cached = s_configPaths.find(key);
        if (cached != s_configPaths.end())
            return cached->second;
    }

    NFilepath found;
    pugi::xml_document doc;
    if (LoadFile(doc, name)) {
        found = name;
    } else {
        const NFilepath underConfig(L"Config/" + name.relative_path_from_zav_top());
        if (LoadFile(doc, underConfig)) {
            found = underConfig;
        } else {
            CHECK_FAILED("false",
                        NHelper::ws2s(fmt::format(L"file: '{}' does not exist.", key)));
        }
    }
    std::lock_guard<std::mutex> lock(s_configPathsMutex);
    // Another thread may have got there first; both found the same file.
    return s_configPaths.emplace(key, found).first->second;
}

NFilepath getConfigFile_filepath() { return getConfigFile_filepath_actual(NFilepath(L"settings.xml")); }

NFilepath getConfigDevFile_filepath() { return getConfigFile_filepath_actual(NFilepath(L"settings_dev.xml")); }

bool LoadConfigFile(pugi::xml_document& doc)
{
    const NFilepath filepath = getConfigFile_filepath();
    bool heldLoaded = false;
    {
        std::lock_guard<std::mutex> lock(s_heldMutex);
        if (s_held) {
            // Through the written text, so the document is the one a load of the file would give.
            heldLoaded = ParseDocument(doc, SerialiseDocument(*s_held)).empty();
            // Otherwise the file answers, with its own error.
            if (!heldLoaded)
                WriteHeldLocked();
        }
    }
    if (heldLoaded) {
        LogWriteDirectoryLoadOnce();
        SayPendingNotes();
        return true;
    }
    if (LoadFile_FromWriteDirectory(doc, filepath)) {
        LogWriteDirectoryLoadOnce();
        // Once a run: the engine writes its own forms of the values back, which stay.
        if (!s_gameSettingsAdopted.load() && (!AdoptGameSettings(doc) || SaveConfigFile(doc)))
            s_gameSettingsAdopted.store(true);
        SayPendingNotes();
        return true;
    }
    // No copy yet: the one this run writes starts from the game's own file.
    s_gameSettingsAdopted.store(true);
    return LoadConfigFile_FromReadDirectory(doc);
}

bool LoadConfigFile_FromReadDirectory(pugi::xml_document& doc)
{
    {
        std::lock_guard<std::mutex> lock(s_heldMutex);
        WriteHeldLocked();
    }
    return LoadFile(doc, getConfigFile_filepath());
}

bool SaveConfigFile(const pugi::xml_document& doc)
{
    const NFilepath filepath = getConfigFile_filepath();
    {
        std::lock_guard<std::mutex> lock(s_heldMutex);
        if (s_holds > 0) {
            if (!s_held)
                s_held = std::make_unique<pugi::xml_document>();
            s_held->reset(doc);
            s_gameSettingsAdopted.store(true);
            return true;
        }
    }
    if (!SaveFile(doc, filepath))
        return false;
    // What this run writes is what later loads should find.
    s_gameSettingsAdopted.store(true);
    return true;
}

void HoldConfigSaves()
{
    std::lock_guard<std::mutex> lock(s_heldMutex);
    ++s_holds;
}

void EndConfigSavesHold()
{
    std::lock_guard<std::mutex> lock(s_heldMutex);
    if (s_holds == 0 || --s_holds > 0)
        return;
    WriteHeldLocked();
}

bool LoadConfigDevFile(pugi::xml_document& doc) { return LoadFile(doc, getConfigDevFile_filepath()); }

bool SaveConfigDevFile(const pugi::xml_document& doc) { return SaveFile(doc, getConfigDevFile_filepath()); }

XmlSection getConfigSettings() { return LoadedSection(&LoadConfigFile, "LoadConfigFile(config)", L"Settings"); }

XmlSection getConfigGameSettings()
{
    return LoadedSection(&LoadConfigFile, "LoadConfigFile(config)", L"GameSettings");
}

XmlSection getConfigSettings_FromReadDirectory()
{
    return LoadedSection(&LoadConfigFile_FromReadDirectory, "LoadConfigFile_FromReadDirectory(config)", L"Settings");
}

XmlSection getConfigDevEditorSettings()
{
    return LoadedSection(&LoadConfigDevFile, "NHelperXML::LoadFile(config, filepath_from_zav_top)",
                         L"EditorSettings");
}

std::shared_ptr<XmlAutoSave> getConfigSettings_autoSave()
{
    auto ret_ = std::make_shared<XmlAutoSave>();
    if (!LoadConfigFile(ret_->doc)) {
        CHECK_FAILED("LoadConfigFile(ret_.doc)");
        return {};
    }
    ret_->settings = Section(ret_->doc, L"Settings");
    ret_->gameSettings = Section(ret_->doc, L"GameSettings");
    ret_->saveOnRelease = true;
    return ret_;
}

std::wstring getOrAddAttribute_fromConfigSetting(std::wstring_view attribute)
{
    return GetOrAddAttribute(L"Settings", attribute);
}

std::wstring getOrAddAttribute_fromConfigGameSetting(std::wstring_view attribute)
{
    return GetOrAddAttribute(L"GameSettings", attribute);
}

void ResetFileCachesForTests()
{
    {
        std::lock_guard<std::mutex> lock(s_configPathsMutex);
        s_configPaths.clear();
    }
    s_devMode.store(0);
    s_writeDirectoryLoadLogged.store(false);
    s_gameSettingsAdopted.store(false);
    std::lock_guard<std::mutex> lock(s_notesMutex);
    s_pendingNotes.clear();
    s_notedKeys.clear();
}

}  // namespace zav::NHelperXML
