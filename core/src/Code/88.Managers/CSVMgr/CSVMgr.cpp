#include "Code/88.Managers/CSVMgr/CSVMgr.h"

#include <fmt/xchar.h>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"

namespace zav {

std::optional<std::wstring> CCSVMgr::get_line(const NFilepath& path, int32_t row, bool logMissingRow)
{
    (void)row;
    (void)logMissingRow;
    ZAV_LOG_ERROR(L"file: '{}' not loaded", path.GetFilepathFromTop());
    return std::nullopt;
}

}  // namespace zav
