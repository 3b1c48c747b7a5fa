// Tiny game folders built by tests in temporary directories.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav::Testing {

// A fresh folder under the temporary directory, removed with its content when the object goes.
class TempGameDir {
public:
    TempGameDir();
    ~TempGameDir();
    TempGameDir(const TempGameDir&) = delete;
    TempGameDir& operator=(const TempGameDir&) = delete;

    // UTF-8 and wide forms, ending with '/'.
    const std::string& Path() const { return _path; }
    std::wstring WPath() const;
    // relative is the path on disk, case as written.
    std::string Full(std::string_view relative) const { return _path + std::string(relative); }

    // Writes the file, making its folders first.
    void Write(std::string_view relative, std::string_view bytes) const;
    // Writes the file, then stretches it with ftruncate to size bytes: a sparse file that takes
    // almost no disk, whatever size it claims.
    void WriteSparse(std::string_view relative, std::string_view bytes, std::uint64_t size) const;
    void MakeDir(std::string_view relative) const;
    bool Exists(std::string_view relative) const;
    // The file's bytes, or nothing when it cannot be read.
    std::optional<std::string> Read(std::string_view relative) const;
    void Remove(std::string_view relative) const;
    // The names in a folder, sorted.
    std::vector<std::string> List(std::string_view relative = {}) const;

private:
    std::string _path;
};

}  // namespace zav::Testing
