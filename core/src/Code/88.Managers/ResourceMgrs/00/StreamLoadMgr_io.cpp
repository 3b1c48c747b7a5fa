// File operations of the stream loader: every game path is joined to one of the three base folders
// and handed to the file layer, which keeps it beneath that folder (links included) and matches it
// case-insensitively.
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/ReadBound.h"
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

// The base folder a path is opened beneath and the path below it. The data folder's files are
// opened from the game folder, so a "Data" that is a link leading out is refused like any other.
std::pair<std::string, std::string> Rooted(CStreamLoadMgr& loader, CStreamLoadMgr::GetPath where,
                                           std::string relative)
{
    if (where != CStreamLoadMgr::GetPath::data_dir)
        return {NHelper::ws2s(loader.get_filepath_prefix(where)), std::move(relative)};
    const std::wstring& game = loader.GetReadDirectory();
    const std::wstring& data = loader.GetDataDirectory();
    return {NHelper::ws2s(game), NHelper::ws2s(data.substr(game.size())) + relative};
}

// One error when the file layer refused the path because a link on it leads out of its folder.
void ReportLinkOutside(CStreamLoadMgr::GetPath where, const std::string& relative)
{
    if (Fs::LastFailure() != Fs::Failure::outside)
        return;
    const bool inMod = relative.size() >= 4 && (relative[0] | 0x20) == 'm' && (relative[1] | 0x20) == 'o' &&
                       (relative[2] | 0x20) == 'd' && relative[3] == '/';
    const wchar_t* folder = where == CStreamLoadMgr::GetPath::write_dir ? L"write folder"
                            : inMod                                     ? L"mod folder"
                                                                        : L"game folder";
    ZAV_LOG_ERROR(L"'{}' leads outside the {}; refused", NHelper::s2ws(relative), folder);
}

thread_local std::wstring t_refusal;

// Why the file layer refused a file that is there, or nothing for a file that is not.
std::wstring RefusalOf(const ReadBound& bound)
{
    switch (Fs::LastFailure()) {
    case Fs::Failure::none:
    case Fs::Failure::missing:
    case Fs::Failure::outside:
        return {};
    case Fs::Failure::too_large:
        return bound.Refusal(Fs::LastFileSize());
    case Fs::Failure::not_a_file:
        return Fs::LastError() == EISDIR ? L"it is a folder" : L"it is not a regular file";
    case Fs::Failure::other:
        break;
    }
    if (Fs::LastError() == ELOOP)
        return L"too many levels of links";
    return L"it cannot be read: " + NHelper::s2ws(std::strerror(Fs::LastError()));
}

}  // namespace

const std::wstring& CStreamLoadMgr::LoadRefusal() { return t_refusal; }

void CStreamLoadMgr::ClearLoadRefusal() { t_refusal.clear(); }

std::wstring CStreamLoadMgr::FailureNote(const NFilepath& filepath, GetPath where)
{
    if (!t_refusal.empty())
        return L": " + t_refusal;
    return IsEmptyFile(filepath, where) ? L": the file is empty" : L"";
}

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

std::string CStreamLoadMgr::read_string(const NFilepath& filepath, GetPath where,
                                        std::optional<std::uint64_t> maxBytes)
{
    if (filepath.GetFilepathFromTop().empty())
        return {};
    auto relative = ContainedRelative(filepath);
    if (!relative)
        return {};
    const auto [base, below] = Rooted(*this, where, std::move(*relative));
    ReadBound bound = ReadBound::For(filepath.GetFilepathFromTop());
    if (maxBytes)
        bound.bytes = *maxBytes;
    std::optional<std::string> bytes = Fs::ReadFile(base, below, bound.bytes);
    if (!bytes) {
        ReportLinkOutside(where, below);
        t_refusal = RefusalOf(bound);
        return {};
    }
    return std::move(*bytes);
}

bool CStreamLoadMgr::IsEmptyFile(const NFilepath& filepath, GetPath where)
{
    if (filepath.IsUndefined())
        return false;
    const std::wstring relative = filepath.relative_path_from_zav_top();
    // The places a load looks, as load_stream looks: the overlays first for game data.
    std::vector<std::pair<GetPath, std::wstring>> places;
    if (where == GetPath::data_dir) {
        places = {{GetPath::read_dir, L"Mod/" + relative},
                  {GetPath::read_dir, L"Patch/" + relative},
                  {GetPath::data_dir, L"Patch/" + relative}};
    }
    places.emplace_back(where, relative);
    for (auto& [base, below] : places) {
        // Checked quietly: a path leaving its folder has had its error from the load.
        if (!Fs::Contain(NHelper::ws2s(below)))
            continue;
        const auto [root, rooted] = Rooted(*this, base, NHelper::ws2s(below));
        // Only whether it is empty: one byte is enough to tell.
        const std::optional<std::string> bytes = Fs::ReadFile(root, rooted, 1);
        if (bytes && bytes->empty())
            return true;
    }
    return false;
}

bool CStreamLoadMgr::write_string(const NFilepath& filepath, GetPath where, std::string_view data, unsigned mode)
{
    // A file named "undefined" would only hide the caller's mistake.
    if (filepath.IsUndefined())
        return false;
    auto relative = ContainedRelative(filepath);
    if (!relative)
        return false;
    const auto [base, below] = Rooted(*this, where, std::move(*relative));
    if (Fs::WriteFileAtomic(base, below, data, mode))
        return true;
    ReportLinkOutside(where, below);
    return false;
}

std::optional<size_t> CStreamLoadMgr::write_strings_together(const std::vector<std::pair<NFilepath, std::string_view>>& files,
                                                             GetPath where, unsigned mode)
{
    std::vector<Fs::FileBytes> contained;
    contained.reserve(files.size());
    std::string base;
    for (size_t i = 0; i < files.size(); ++i) {
        auto relative = files[i].first.IsUndefined() ? std::nullopt : ContainedRelative(files[i].first);
        if (!relative)
            return i;
        auto [root, below] = Rooted(*this, where, std::move(*relative));
        base = std::move(root);
        contained.push_back({std::move(below), files[i].second});
    }
    const std::optional<size_t> failed = Fs::WriteFilesAtomic(base, contained, mode);
    if (failed)
        ReportLinkOutside(where, contained[*failed].relative);
    return failed;
}

bool CStreamLoadMgr::remove(const NFilepath& filepath, GetPath where)
{
    if (filepath.IsUndefined())
        return false;
    auto relative = ContainedRelative(filepath);
    if (!relative)
        return false;
    const auto [base, below] = Rooted(*this, where, std::move(*relative));
    if (Fs::Remove(base, below))
        return true;
    ReportLinkOutside(where, below);
    return false;
}

bool CStreamLoadMgr::remove_files_in_folder(const NFilepath& filepath, GetPath where,
                                            const std::function<bool(std::string_view name)>& wanted)
{
    if (filepath.IsUndefined())
        return false;
    auto relative = ContainedRelative(filepath);
    if (!relative)
        return false;
    const auto [base, below] = Rooted(*this, where, std::move(*relative));
    bool removedAll = true;
    const bool listed = Fs::List(base, below, [&](const Fs::Entry& entry) {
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
        if (Fs::LastFailure() == Fs::Failure::outside) {
            ReportLinkOutside(where, below);
            return false;
        }
        // A folder that stopped giving entries part-way: some files may be left.
        ZAV_LOG_ERROR(L"could not list every entry of: '{}'", NHelper::s2ws(base + below));
        return false;
    }
    return removedAll;
}

}  // namespace zav
