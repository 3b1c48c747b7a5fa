/*
 * Makes a uniquely named folder with mkdtemp and keeps its path, closing slash included, as the
 * prefix for the paths the other methods build. The destructor deletes the whole tree under it.
 * Folder creation, removal and listing take an error code, so a filesystem failure there does not
 * throw.
 */
#include "Support/TempGameDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Code/89.Misc/Helper.h"

namespace zav::Testing {

namespace fs = std::filesystem;

TempGameDir::TempGameDir()
{
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X's in place, so the pattern needs a writable buffer. An unset or
    // empty TMPDIR falls back to /tmp.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zavren_game_XXXXXX";
    if (char* made = ::mkdtemp(pattern.data()))
        _path = std::string(made) + "/";
}

TempGameDir::~TempGameDir()
{
    // The path stays empty when mkdtemp fails, and then there is no folder to remove.
    if (_path.empty())
        return;
    std::error_code ignored;
    fs::remove_all(fs::path(_path), ignored);
}

std::wstring TempGameDir::WPath() const { return NHelper::s2ws(_path); }

void TempGameDir::Write(std::string_view relative, std::string_view bytes) const
{
    const fs::path file(Full(relative));
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TempGameDir::WriteSparse(std::string_view relative, std::string_view bytes, std::uint64_t size) const
{
    Write(relative, bytes);
    // truncate needs an existing file, hence the write first; the bytes it adds past the written
    // ones read as zeros.
    if (::truncate(Full(relative).c_str(), static_cast<off_t>(size)) != 0)
        ADD_FAILURE() << "could not stretch " << Full(relative) << " to " << size << " bytes";
}

void TempGameDir::MakeDir(std::string_view relative) const
{
    std::error_code ignored;
    fs::create_directories(fs::path(Full(relative)), ignored);
}

bool TempGameDir::Exists(std::string_view relative) const
{
    std::error_code ignored;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing.
    return fs::exists(fs::symlink_status(fs::path(Full(relative)), ignored));
}

std::optional<std::string> TempGameDir::Read(std::string_view relative) const
{
    std::ifstream in(fs::path(Full(relative)), std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempGameDir::Remove(std::string_view relative) const
{
    std::error_code ignored;
    fs::remove_all(fs::path(Full(relative)), ignored);
}

std::vector<std::string> TempGameDir::List(std::string_view relative) const
{
    std::vector<std::string> names;
    std::error_code error;
    // An error, such as a missing folder, ends the loop and leaves the names found so far.
    for (fs::directory_iterator it(fs::path(Full(relative)), error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zav::Testing
