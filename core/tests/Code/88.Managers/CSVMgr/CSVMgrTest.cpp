// The CSV manager before tables can be loaded: every line read reports the missing table.
#include "Code/88.Managers/CSVMgr/CSVMgr.h"

#include <gtest/gtest.h>

#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Support/LogCapture.h"

namespace zav {
namespace {

TEST(CSVMgrTest, ALineOfATableNotLoadedIsNothing)
{
    Testing::LogCapture capture;
    CCSVMgr mgr;
    EXPECT_FALSE(mgr.get_line(NFilepath(L"Tables/Lines.csv"), 0).has_value());
    EXPECT_FALSE(mgr.get_line(NFilepath(L"Tables/Lines.csv"), 3, false).has_value());
    EXPECT_EQ(capture.Count("file: '/tables/lines.csv' not loaded"), 2) << capture.Text();
}

}  // namespace
}  // namespace zav
