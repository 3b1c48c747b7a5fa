// Loading one stream: the overlays, the packaged data and its catalogue, the loose files.
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"

#include <exception>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>
#include <nlohmann/json.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/ReadBound.h"
#include "Code/88.Managers/ResourceMgrs/EncryptionMgr/EncryptionMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Platform/Fs.h"

namespace zav {

namespace {

const wchar_t* const kModFolder = L"Mod/";
const wchar_t* const kPatchFolder = L"Patch/";
const wchar_t* const kMainCatalogue = L"Data/_/0.mcdat";
const wchar_t* const kPatchCatalogue = L"Patch/0.mcdat";

bool IsHeadless() { return CoreHelper::CoreVars().app_type.load() == kHeadlessAppType; }

}  // namespace

void CStreamLoadMgr::DetectDataLayout()
{
    const std::string dataDirectory = NHelper::ws2s(GetDataDirectory());
    if (Fs::Exists(dataDirectory, "data001.vndat"))
        data_layout = DataLayout::vndat_archive;
    else if (Fs::IsFolder(dataDirectory, "_"))
        data_layout = DataLayout::scrambled_files;
    else
        data_layout = DataLayout::loose_files;
}

std::shared_ptr<NStream> CStreamLoadMgr::load_stream(const NFilepath& filepath, GetPath where)
{
    LogClockPassed timer(fmt::format(L"load_stream. filepath: {}", filepath.GetFilepathFromTop()), 0.0f);
    ClearLoadRefusal();

    if (where == GetPath::write_dir)
        return LoadLooseStream(filepath, where);

    if (data_layout == DataLayout::undetected || IsHeadless())
        DetectDataLayout();

    // Only game data has overlays and packages; the read directory is read as it is.
    if (where == GetPath::data_dir) {
        std::string modBytes = read_string(NFilepath(kModFolder + filepath.relative_path_from_zav_top()),
                                           GetPath::read_dir, ReadBound::For(filepath.GetFilepathFromTop()).bytes);
        if (!modBytes.empty())
            return MakeStream(filepath, std::move(modBytes), kModFolder);
        // A mod's file that is there but refused is not replaced by the game's own without a word.
        if (!LoadRefusal().empty())
            return {};

        if (data_layout == DataLayout::scrambled_files) {
            if (auto packaged = LoadPackagedStream(filepath, where))
                return packaged;
            if (!LoadRefusal().empty())
                return {};
        }
    }
    return LoadLooseStream(filepath, where);
}

std::shared_ptr<NStream> CStreamLoadMgr::LoadPackagedStream(const NFilepath& filepath, GetPath where)
{
    if (filepath.IsUndefined() || where != GetPath::data_dir)
        return {};
    // Loaded once (normally by Init); afterwards the catalogue is only read.
    load_encrypted_paths();
    if (!encrypted_paths)
        return {};
    const nlohmann::json& catalogue = *encrypted_paths;
    if (!catalogue.is_object())
        return {};
    const auto member = catalogue.find(NHelper::ws2s(filepath.relative_path_from_zav_top()));
    if (member == catalogue.end() || !member->is_string())
        return {};

    const std::wstring storedName = NHelper::s2ws(member->get_ref<const std::string&>());
    const std::wstring source = storedName.find(kPatchFolder) != std::wstring::npos ? kPatchFolder : L"";
    // The stored name says nothing of the reader: the bound is the game path's.
    std::string bytes =
        read_string(NFilepath(storedName), GetPath::read_dir, ReadBound::For(filepath.GetFilepathFromTop()).bytes);
    if (bytes.empty())
        return {};
    ScrambleBuffer(bytes, CEncryptionMgr::stored_file_scramble_limit, GetScrambleKey());
    return MakeStream(filepath, std::move(bytes), source);
}

std::shared_ptr<NStream> CStreamLoadMgr::LoadLooseStream(const NFilepath& filepath, GetPath where)
{
    if (filepath.IsUndefined())
        return {};
    std::string bytes;
    std::wstring source;
    switch (where) {
    case GetPath::read_dir:
        bytes = read_string(filepath, GetPath::read_dir);
        break;
    case GetPath::data_dir: {
        const NFilepath patched(kPatchFolder + filepath.relative_path_from_zav_top());
        const std::uint64_t bound = ReadBound::For(filepath.GetFilepathFromTop()).bytes;
        bytes = read_string(patched, GetPath::read_dir, bound);
        if (bytes.empty() && LoadRefusal().empty())
            bytes = read_string(patched, GetPath::data_dir, bound);
        if (!bytes.empty())
            source = kPatchFolder;
        else if (LoadRefusal().empty())
            bytes = read_string(filepath, GetPath::data_dir);
        break;
    }
    case GetPath::write_dir:
        bytes = read_string(filepath, GetPath::write_dir);
        break;
    }
    if (bytes.empty())
        return {};
    return MakeStream(filepath, std::move(bytes), source);
}

namespace {

// Unscrambles and parses one catalogue into name -> stored name; every fault adds one error text.
// Null (an empty package) is an empty catalogue. False when the file is missing or is no JSON at all.
bool ReadCatalogue(CStreamLoadMgr& loader, const wchar_t* relative, const std::string& key,
                   nlohmann::json& members, std::vector<std::string>& errors)
{
    const std::string relativeUtf8 = NHelper::ws2s(relative);
    std::string bytes = loader.read_string(NFilepath(relative), CStreamLoadMgr::GetPath::read_dir);
    if (bytes.empty()) {
        errors.push_back(fmt::format("file: '{}' does not exist", relativeUtf8));
        return false;
    }
    ScrambleBuffer(bytes, static_cast<int>(bytes.size()), key);

    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(bytes, nullptr, true, false);
    } catch (const std::exception& e) {
        errors.push_back(fmt::format("data parse failed. file: '{}'. error: '{}'", relativeUtf8, e.what()));
        return false;
    }
    if (parsed.is_null())
        return true;
    if (!parsed.is_object()) {
        errors.push_back(fmt::format("data catalogue is not a JSON object. file: '{}'", relativeUtf8));
        return true;
    }
    for (auto& [name, value] : parsed.items()) {
        if (!value.is_string()) {
            errors.push_back(fmt::format(
                "data catalogue entry skipped, its stored name is not a string. file: '{}'. entry: '{}'",
                relativeUtf8, name));
            continue;
        }
        // A stored name must stay inside the game folder, like any other path the engine is given.
        const std::string& storedName = value.get_ref<const std::string&>();
        const NFilepath storedPath(NHelper::s2ws(storedName));
        if (storedPath.IsUndefined() || !Fs::Contain(NHelper::ws2s(storedPath.relative_path_from_zav_top()))) {
            errors.push_back(fmt::format("data catalogue entry refused, its stored name leaves the game folder. "
                                         "file: '{}'. entry: '{}'. stored name: '{}'",
                                         relativeUtf8, name, storedName));
            continue;
        }
        members[name] = std::move(value);
    }
    return true;
}

}  // namespace

bool CStreamLoadMgr::load_encrypted_paths()
{
    std::lock_guard<std::mutex> lock(_encrypted_paths_mutex);
    if (_encrypted_paths_loaded)
        return _encrypted_paths_result;
    // Only the packaged layout has a catalogue; a loose "Patch/" folder is an overlay, not a package.
    if (data_layout != DataLayout::scrambled_files)
        return false;
    _encrypted_paths_loaded = true;
    _encrypted_paths_result = false;

    const std::string readDirectory = NHelper::ws2s(GetReadDirectory());
    if (!Fs::IsFolder(readDirectory, "Data/_"))
        return false;
    const std::string key = GetScrambleKey();

    std::vector<std::string> errors;
    nlohmann::json catalogue = nlohmann::json::object();
    bool result = ReadCatalogue(*this, kMainCatalogue, key, catalogue, errors);
    if (result && Fs::IsFolder(readDirectory, "Patch")) {
        // Patch members replace or add to the main ones; a broken patch leaves the main catalogue.
        nlohmann::json patch = nlohmann::json::object();
        if (ReadCatalogue(*this, kPatchCatalogue, key, patch, errors)) {
            for (auto& [name, value] : patch.items())
                catalogue[name] = std::move(value);
        } else {
            result = false;
        }
    }
    for (const std::string& error : errors)
        ZAV_LOG_ERROR("{}", error);
    encrypted_paths = std::make_unique<nlohmann::json>(std::move(catalogue));
    _encrypted_paths_result = result;
    return result;
}

namespace {

// The "ScrambleKey" setting of the read directory's settings; the built-in key when it is missing,
// and, after one error, when it is not a valid key.
std::string ReadScrambleKeySetting()
{
    if (!NHelperXML::ConfigFileExists())
        return std::string(kBuiltInScrambleKey);
    const NHelperXML::XmlSection settings = NHelperXML::getConfigSettings_FromReadDirectory();
    const std::string value = NHelper::ws2s(NHelperXML::attributeText(settings.node, L"ScrambleKey"));
    if (value.empty())
        return std::string(kBuiltInScrambleKey);
    if (!IsValidScrambleKey(value)) {
        ZAV_LOG_ERROR("ScrambleKey setting refused: it must be exactly {} ASCII letters or digits. the built-in "
                      "key is used",
                      kScrambleKeyLength);
        return std::string(kBuiltInScrambleKey);
    }
    return value;
}

}  // namespace

const std::string& CStreamLoadMgr::GetScrambleKey()
{
    static const std::string builtIn(kBuiltInScrambleKey);
    // Reading the settings goes through this loader; should that ever ask for the key again, the
    // built-in one answers instead of a deadlock.
    static thread_local bool reading = false;
    if (reading)
        return builtIn;
    std::lock_guard<std::mutex> lock(_scramble_key_mutex);
    if (_scramble_key.empty()) {
        // The settings are reached through the process's loader; another instance keeps the built-in key.
        if (Exists() && &GetInstance() == this) {
            struct Reading {
                Reading() { reading = true; }
                ~Reading() { reading = false; }
            } guard;
            _scramble_key = ReadScrambleKeySetting();
        } else {
            _scramble_key = builtIn;
        }
    }
    return _scramble_key;
}

}  // namespace zav
