// The CSV tables scripts read, with their line-tracked state. No table is loaded yet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Code/90.Utility/Singleton.h"

namespace zav {

class NFilepath;

class CCSVMgr : public CoreUtility::Singleton<CCSVMgr> {
public:
    CCSVMgr() = default;

    // Puts the tables' state back to the current script line; without tables there is none.
    void RevertToCurrentLine() {}

    // The text of a data row of the table in the selected column. With no table loaded there is
    // none: logs "file: '{}' not loaded".
    std::optional<std::wstring> get_line(const NFilepath& path, int32_t row, bool logMissingRow = true);
};

}  // namespace zav
