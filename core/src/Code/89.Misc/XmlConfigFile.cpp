#include "Code/89.Misc/XmlConfigFile.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>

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
    {
        std::lock_guard<std::mutex> lock(s_heldMutex);
        if (s_held) {
            // Through the written text, so the document is the one a load of the file would give.
            if (ParseDocument(doc, SerialiseDocument(*s_held)).empty()) {
                LogWriteDirectoryLoadOnce();
                return true;
            }
            // The file then answers, with its own error.
            WriteHeldLocked();
        }
    }
    if (LoadFile_FromWriteDirectory(doc, filepath)) {
        LogWriteDirectoryLoadOnce();
        return true;
    }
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
            return true;
        }
    }
    return SaveFile(doc, filepath);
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
}

}  // namespace zav::NHelperXML
