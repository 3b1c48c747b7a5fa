// What the guide's tests read: files of the repository, by path or below its top.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zav::Docs {

inline std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::filesystem::path RepositoryPath(const std::string& relative)
{
    return std::filesystem::path(ZAVREN_SOURCE_DIR) / relative;
}

}  // namespace zav::Docs
