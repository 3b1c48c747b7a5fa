#include "Code/88.Managers/ResourceMgrs/EncryptionMgr/EncryptionMgr_v2.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/88.Managers/ResourceMgrs/00/ReadBound.h"
#include "Platform/Fs.h"

namespace zav {

const std::vector<std::wstring>& GetPackerMainFolders()
{
    static const std::vector<std::wstring> folders = {L"BGM/",    L"Fonts/",  L"Images/", L"Movies/",
                                                      L"Scripts/", L"SFX/",    L"Shaders/", L"Voices/",
                                                      L"Models/",  L"Maps/",   L"Plugins/"};
    return folders;
}

const std::vector<std::wstring>& GetPackerPatchFolders()
{
    static const std::vector<std::wstring> folders = {L"Patch/"};
    return folders;
}

namespace {

const wchar_t* const kMainTarget = L"Data/_/";
const wchar_t* const kPatchTarget = L"Patch/";
const wchar_t* const kExclusionList = L"encrypt_exclusions.txt";
const char* const kCatalogueName = "0.mcdat";
// Beside the target: the run builds the new package here, the old one waits here while they swap.
const char* const kStagingSuffix = ".staging";
const char* const kRetiredSuffix = ".old";

std::string WithoutTrailingSlashes(std::string text)
{
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}

bool EntryExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// A folder that cannot even be opened would look empty to the walk.
bool CanOpenFolder(const std::string& path)
{
    std::error_code error;
    std::filesystem::directory_iterator it(path, error);
    return !error;
}

// Deletes whatever is at base + relative, folders with their content; links are removed, never followed.
bool RemoveTree(const std::string& base, const std::string& relative)
{
    const auto real = Fs::Resolve(base, relative);
    if (!real || !EntryExists(*real))
        return true;
    std::vector<std::string> entries;
    Fs::Walk(base, relative, [&entries](const Fs::Entry& entry) {
        entries.push_back(entry.relative);
        return true;
    });
    // The walk lists a folder before its content, so backwards empties every folder before removing it.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        Fs::Remove(base, *it);
    Fs::Remove(base, relative);
    return !EntryExists(*real);
}

// Path order: a folder's entries by name, a folder's content right after its own name.
bool PathLess(const std::string& a, const std::string& b)
{
    auto rank = [](char c) { return c == '/' ? 0 : static_cast<int>(static_cast<unsigned char>(c)) + 1; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&rank](char x, char y) { return rank(x) < rank(y); });
}

// The regular files below base + relative, sorted by path, so a package is reproducible. Links and
// other entries are passed over: a link must not pull a file from outside the game into a package.
// Nothing when the folder could not be read whole (one error naming the folder).
std::optional<std::vector<Fs::Entry>> CollectFiles(const std::string& base, const std::string& relative)
{
    std::vector<Fs::Entry> files;
    const auto real = Fs::Resolve(base, relative);
    if (!real)
        return files;
    std::error_code error;
    const auto status = std::filesystem::symlink_status(*real, error);
    if (!std::filesystem::is_directory(status))
        return files;
    if (!CanOpenFolder(*real)) {
        ZAV_LOG_ERROR("could not read folder: '{}'", *real);
        return std::nullopt;
    }
    bool failed = false;
    const bool complete = Fs::Walk(base, relative, [&](const Fs::Entry& entry) {
        switch (entry.kind) {
        case Fs::EntryKind::file:
            files.push_back(entry);
            return true;
        case Fs::EntryKind::folder:
            if (CanOpenFolder(entry.path))
                return true;
            ZAV_LOG_ERROR("could not read folder: '{}'", entry.path);
            break;
        case Fs::EntryKind::unknown:
            ZAV_LOG_ERROR("could not read the kind of entry: '{}'", entry.path);
            break;
        case Fs::EntryKind::link:
        case Fs::EntryKind::other:
            return true;
        }
        failed = true;
        return false;
    });
    if (failed)
        return std::nullopt;
    if (!complete) {
        ZAV_LOG_ERROR("could not read folder: '{}'", *real);
        return std::nullopt;
    }
    std::sort(files.begin(), files.end(),
              [](const Fs::Entry& a, const Fs::Entry& b) { return PathLess(a.relative, b.relative); });
    return files;
}

// The walk path without its first segments (the data folder, and in a patch run "Patch/"), as a game path.
std::wstring CatalogueKey(const std::string& walkPath, int segmentsToDrop)
{
    size_t start = 0;
    for (int i = 0; i < segmentsToDrop; ++i) {
        const size_t slash = walkPath.find('/', start);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return NFilepath(ToForwardSlashes(NHelper::s2ws(walkPath.substr(start)))).relative_path_from_zav_top();
}

// Puts the staging folder in the target's place; the old target is kept aside until the new one is in.
bool SwapIntoPlace(const std::string& base, const std::string& targetRelative, const std::string& stagingRelative)
{
    const std::string retiredRelative = targetRelative + kRetiredSuffix;
    const auto target = Fs::Resolve(base, targetRelative);
    const auto staging = Fs::Resolve(base, stagingRelative);
    const auto retired = Fs::Resolve(base, retiredRelative);
    if (!target || !staging || !retired || !RemoveTree(base, retiredRelative)) {
        ZAV_LOG_ERROR("could not replace folder: '{}'", base + targetRelative);
        return false;
    }
    std::error_code error;
    const bool hadTarget = EntryExists(*target);
    if (hadTarget) {
        std::filesystem::rename(*target, *retired, error);
        if (error) {
            ZAV_LOG_ERROR("could not replace folder: '{}'. error: '{}'", *target, error.message());
            return false;
        }
    }
    std::filesystem::rename(*staging, *target, error);
    if (error) {
        ZAV_LOG_ERROR("could not replace folder: '{}'. error: '{}'", *target, error.message());
        std::error_code restoreError;
        if (hadTarget)
            std::filesystem::rename(*retired, *target, restoreError);
        return false;
    }
    // The new package is in place; an old one that will not go is only clutter.
    if (hadTarget && !RemoveTree(base, retiredRelative))
        ZAV_LOG_WARNING("could not remove the previous package: '{}'", *retired);
    return true;
}

}  // namespace

bool CEncryptionMgr::create_encrypted_data(const std::wstring& deploymentDirectory)
{
    return create_encrypted_data_actual(deploymentDirectory, kMainTarget, GetPackerMainFolders());
}

bool CEncryptionMgr::create_encrypted_data_patch(const std::wstring& deploymentDirectory)
{
    return create_encrypted_data_actual(deploymentDirectory, kPatchTarget, GetPackerPatchFolders());
}

bool CEncryptionMgr::create_encrypted_data_actual(const std::wstring& deploymentDirectory, const std::wstring& target,
                                                  const std::vector<std::wstring>& folders)
{
    if (!CStreamLoadMgr::Exists()) {
        ZAV_LOG_ERROR("the archive packer needs the stream loader");
        return false;
    }
    // The sources come from the same game folder as the exclusion list.
    const std::string readBase = NHelper::ws2s(CStreamLoadMgr::GetInstance().GetReadDirectory());
    std::string deployBase = NHelper::ws2s(deploymentDirectory);
    if (!deployBase.empty() && deployBase.back() != '/')
        deployBase += '/';
    const std::wstring targetPrefix = target.empty() || target.back() == L'/' ? target : target + L'/';
    const std::string targetRelative = WithoutTrailingSlashes(NHelper::ws2s(targetPrefix));
    const std::string stagingRelative = targetRelative + kStagingSuffix;
    const std::wstring stagingFolder = NHelper::s2ws(deployBase + stagingRelative + '/');
    // The package folder is replaced whole, so it can never be the deployment folder itself.
    const auto containedTarget = Fs::Contain(targetRelative);
    if (!containedTarget || containedTarget->empty()) {
        ZAV_LOG_ERROR("the package folder must lie below the deployment folder: '{}'", NHelper::ws2s(target));
        return false;
    }

    // The deployment folder itself may be new; whatever an interrupted run left is not part of this one.
    std::error_code folderError;
    if (!deployBase.empty())
        std::filesystem::create_directories(deployBase, folderError);
    if (!RemoveTree(deployBase, stagingRelative) || !Fs::MakeFolders(deployBase, stagingRelative)) {
        ZAV_LOG_ERROR("could not create folder: '{}'", deployBase + stagingRelative);
        return false;
    }
    auto fail = [&]() {
        RemoveTree(deployBase, stagingRelative);
        return false;
    };

    const std::unordered_set<std::wstring> exclusions = get_exclude_filepaths();
    nlohmann::json catalogue;
    int counter = 1;
    // Main-run copies lie outside the package folder: they are made only once the package is complete.
    std::vector<std::pair<std::wstring, std::wstring>> looseCopies;

    for (const std::wstring& folder : folders) {
        const bool patchRun = folder == GetPackerPatchFolders().front();
        const auto files = CollectFiles(readBase, "Data/" + WithoutTrailingSlashes(NHelper::ws2s(folder)));
        if (!files)
            return fail();
        for (const Fs::Entry& file : *files) {
            const std::wstring walkPath = ToForwardSlashes(NHelper::s2ws(file.relative));
            const std::wstring key = CatalogueKey(file.relative, patchRun ? 2 : 1);
            const std::wstring source = NHelper::s2ws(readBase) + walkPath;
            if (is_excluded(key, exclusions)) {
                if (!patchRun) {
                    looseCopies.emplace_back(NHelper::s2ws(deployBase) + walkPath, source);
                    continue;
                }
                if (!copy_excluded_file(stagingFolder + key, source))
                    return fail();
                continue;
            }
            const std::string keyUtf8 = NHelper::ws2s(key);
            if (catalogue.contains(keyUtf8)) {
                ZAV_LOG_ERROR("attempting to re-add: '{}'", keyUtf8);
                return fail();
            }
            const std::wstring number = std::to_wstring(counter);
            catalogue[keyUtf8] = NHelper::ws2s(targetPrefix + number + L".mcdat");
            if (!write_encrypted_file(stagingFolder + number + L".mcdat", source))
                return fail();
            ++counter;
        }
    }

    const std::string catalogueRelative = stagingRelative + '/' + kCatalogueName;
    std::string text;
    try {
        text = catalogue.dump(4);
    } catch (const std::exception& e) {
        ZAV_LOG_ERROR("could not write file: '{}'. error: '{}'", deployBase + catalogueRelative, e.what());
        return fail();
    }
    ScrambleBuffer(text, static_cast<int>(text.size()));
    if (!Fs::WriteFileAtomic(deployBase, catalogueRelative, text)) {
        ZAV_LOG_ERROR("could not write file: '{}'", deployBase + catalogueRelative);
        return fail();
    }
    for (const auto& [copyTarget, copySource] : looseCopies)
        if (!copy_excluded_file(copyTarget, copySource))
            return fail();
    if (!SwapIntoPlace(deployBase, targetRelative, stagingRelative))
        return fail();
    return true;
}

std::unordered_set<std::wstring> CEncryptionMgr::get_exclude_filepaths()
{
    std::unordered_set<std::wstring> exclusions;
    if (!CStreamLoadMgr::Exists())
        return exclusions;
    auto stream = CStreamLoadMgr::GetInstance().get_stream_overwriteIfExists(
        NFilepath(kExclusionList), StreamLifetime::temporary, CStreamLoadMgr::GetPath::data_dir);
    if (!stream)
        return exclusions;
    const std::shared_ptr<const std::wstring> text = stream->GetWideText();
    if (!text)
        return exclusions;

    std::wstring_view rest(*text);
    for (;;) {
        const size_t lineFeed = rest.find(L'\n');
        std::wstring_view line = rest.substr(0, lineFeed);
        if (!line.empty() && line.back() == L'\r')
            line.remove_suffix(1);
        // Trailing blanks stay: they are part of the entry as written.
        const std::wstring entry = NHelper::trim_lhs(line);
        if (entry.size() >= 2 && entry.find(L"//") != 0)
            exclusions.insert(NFilepath(entry).relative_path_from_zav_top());
        if (lineFeed == std::wstring_view::npos)
            break;
        rest.remove_prefix(lineFeed + 1);
    }
    return exclusions;
}

bool CEncryptionMgr::is_excluded(const std::wstring& key, const std::unordered_set<std::wstring>& exclusions)
{
    return std::any_of(exclusions.begin(), exclusions.end(),
                       [&key](const std::wstring& entry) { return key.compare(0, entry.size(), entry) == 0; });
}

bool CEncryptionMgr::copy_excluded_file(const std::wstring& target, const std::wstring& source)
{
    const std::string targetPath = NHelper::ws2s(target);
    std::error_code error;
    if (std::filesystem::equivalent(targetPath, NHelper::ws2s(source), error))
        return true;

    const auto [sourceFolder, sourceName] = FolderAndName(source);
    // Packed no larger than the game's reader of it takes.
    const std::optional<std::string> data =
        Fs::ReadFile(sourceFolder, sourceName, ReadBound::For(NHelper::s2ws(sourceName)).bytes);
    if (!data) {
        ZAV_LOG_ERROR("could not read file: '{}'", sourceFolder + sourceName);
        return false;
    }
    const auto [targetFolder, targetName] = FolderAndName(target);
    if (!targetFolder.empty() && !std::filesystem::is_directory(targetFolder, error)) {
        std::filesystem::create_directories(targetFolder, error);
        if (!std::filesystem::is_directory(targetFolder, error)) {
            ZAV_LOG_ERROR("could not create folder: '{}'", targetFolder);
            return false;
        }
    }
    // Written beside and renamed over: an older copy is replaced whole.
    if (!Fs::WriteFileAtomic(targetFolder, targetName, *data)) {
        ZAV_LOG_ERROR("could not write file: '{}'", targetPath);
        return false;
    }
    return true;
}

bool CEncryptionMgr::write_encrypted_file(const std::wstring& target, const std::wstring& source)
{
    const auto [sourceFolder, sourceName] = FolderAndName(source);
    const std::string sourcePath = sourceFolder + sourceName;
    std::error_code error;
    const auto size = std::filesystem::file_size(sourcePath, error);
    if (error) {
        ZAV_LOG_ERROR("could not read the size of file: '{}'", sourcePath);
        return false;
    }
    std::optional<std::string> data =
        Fs::ReadFile(sourceFolder, sourceName, ReadBound::For(NHelper::s2ws(sourceName)).bytes);
    // A file that changed while it was read would be stored torn.
    if (!data || data->size() != size) {
        ZAV_LOG_ERROR("could not read file: '{}'", sourcePath);
        return false;
    }
    ScrambleBuffer(*data, stored_file_scramble_limit);
    const auto [targetFolder, targetName] = FolderAndName(target);
    if (!Fs::WriteFileAtomic(targetFolder, targetName, *data)) {
        ZAV_LOG_ERROR("could not write file: '{}'", targetFolder + targetName);
        return false;
    }
    return true;
}

}  // namespace zav
