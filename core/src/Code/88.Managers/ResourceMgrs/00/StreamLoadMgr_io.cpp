// File operations of the stream loader: every game path is joined to one of the three base folders
// and handed to the file layer, which keeps it inside that folder and matches it case-insensitively.
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Fs.h"

namespace zav {

namespace {

// The path below its base folder in UTF-8, or nothing (after one error) when it would leave it.
std::optional<std::string> ContainedRelative(const NFilepath& filepath)
{
    if (!CStreamLoadMgr::IsContainedPath(filepath))
        return std::nullopt;
    return NHelper::ws2s(filepath.relative_path_from_zav_top());
}

}  // namespace

bool CStreamLoadMgr::IsContainedPath(const NFilepath& filepath)
{
    if (Fs::Contain(NHelper::ws2s(filepath.relative_path_from_zav_top())))
        return true;
    ZAV_LOG_ERROR(L"path leaves its base folder, refused: '{}'", filepath.GetFilepathFromTop());
    return false;
}

std::wstring CStreamLoadMgr::get_filepath_prefix(GetPath where)
{
    switch (where) {
    case GetPath::read_dir:
        return GetReadDirectory();
    case GetPath::data_dir:
        return GetDataDirectory();
    case GetPath::write_dir:
        return GetWriteDirectory();
    }
    CHECK(false);
    return {};
}

std::string CStreamLoadMgr::read_string(const NFilepath& filepath, GetPath where)
{
    if (filepath.GetFilepathFromTop().empty())
        return {};
    auto relative = ContainedRelative(filepath);
    if (!relative)
        return {};
    return Fs::ReadFile(NHelper::ws2s(get_filepath_prefix(where)), *relative).value_or(std::string());
}

bool CStreamLoadMgr::write_string(const NFilepath& filepath, GetPath where, std::string_view data, unsigned mode)
{
    // A file named "undefined" would only hide the caller's mistake.
    if (filepath.IsUndefined())
        return false;
    auto relative = ContainedRelative(filepath);
    if (!relative)
        return false;
    return Fs::WriteFileAtomic(NHelper::ws2s(get_filepath_prefix(where)), *relative, data, mode);
}

std::optional<size_t> CStreamLoadMgr::write_strings_together(const std::vector<std::pair<NFilepath, std::string_view>>& files,
                                                             GetPath where, unsigned mode)
{
    std::vector<Fs::FileBytes> contained;
    contained.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        auto relative = files[i].first.IsUndefined() ? std::nullopt : ContainedRelative(files[i].first);
        if (!relative)
            return i;
        contained.push_back({std::move(*relative), files[i].second});
    }
    return Fs::WriteFilesAtomic(NHelper::ws2s(get_filepath_prefix(where)), contained, mode);
}

bool CStreamLoadMgr::remove(const NFilepath& filepath, GetPath where)
{
    if (filepath.IsUndefined())
        return false;
    auto relative = ContainedRelative(filepath);
    if (!relative)
        return false;
    return Fs::Remove(NHelper::ws2s(get_filepath_prefix(where)), *relative);
}

bool CStreamLoadMgr::remove_files_in_folder(const NFilepath& filepath, GetPath where,
                                            const std::function<bool(std::string_view name)>& wanted)
{
    if (filepath.IsUndefined())
        return false;
    auto relative = ContainedRelative(filepath);
    if (!relative)
        return false;
    const std::string base = NHelper::ws2s(get_filepath_prefix(where));
    bool removedAll = true;
    const bool listed = Fs::List(base, *relative, [&](const Fs::Entry& entry) {
        if (entry.kind != Fs::EntryKind::file)
            return true;
        const size_t slash = entry.relative.find_last_of('/');
        const std::string_view name =
            std::string_view(entry.relative).substr(slash == std::string::npos ? 0 : slash + 1);
        if (!wanted(name))
            return true;
        // The entry's real name, so a case twin is never taken for it.
        if (!Fs::Remove(base, entry.relative)) {
            ZAV_LOG_ERROR(L"could not remove: '{}'", NHelper::s2ws(entry.path));
            removedAll = false;
            return false;
        }
        return true;
    });
    if (removedAll && !listed) {
        // A folder that stopped giving entries part-way: some files may be left.
        ZAV_LOG_ERROR(L"could not list every entry of: '{}'", NHelper::s2ws(base + *relative));
        return false;
    }
    return removedAll;
}

}  // namespace zav
