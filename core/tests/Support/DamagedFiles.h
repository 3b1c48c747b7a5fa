// Damaged files played by script lines in the script host: one line per file, each followed by a
// marker line, so a case that stalls or ends the script shows; then what the log said of each file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zav::Testing {

class ScriptHost;

struct DamagedFile {
    std::string name;
    std::string bytes;
    // The start of the one error line that must name the file (the whole line, or its first part).
    std::string error;
    // Not 0: the file is stretched to this size, sparse (see TempGameDir::WriteSparse).
    std::uint64_t sparseSize = 0;
    // Set: made by this, given the file's full path, in place of the bytes (a pipe, links).
    std::function<void(const std::string& path)> make = nullptr;
};

// Writes (or stretches, or makes) the files under folder ("Data/Images/"), then plays: for each file the line with "{}"
// replaced by its name and "var mark<i> = 1", then the closing lines and "var done = 1". started runs
// after the engine starts, before the first line. False, with the test failed, when the script does
// not reach its end.
bool PlayThroughFiles(ScriptHost& host, std::string_view folder, const std::vector<DamagedFile>& files,
                      std::string_view line, std::string_view closing, const std::function<void()>& started = nullptr);

// Each file ("'<gamePath><name>'") is named by exactly one error line, which starts with its error
// (after the script line's place, if any), and the log holds no other error.
void ExpectOneErrorEach(ScriptHost& host, std::string_view gamePath, const std::vector<DamagedFile>& files);

}  // namespace zav::Testing
