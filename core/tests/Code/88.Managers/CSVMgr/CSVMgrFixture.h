// A game whose Scripts/tt.csv holds the columns jap and eng with the rows one, two and three, a
// stream loader on it, an engine state whose user variable my_name is "fufu", the expression manager,
// editing mode on line 0, and a fresh text-table manager.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Support/CheckCapture.h"
#include "Support/LineTrackFixture.h"
#include "Support/RecordingApp.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav::Testing {

class CSVMgrFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        NHelperXML::ResetFileCachesForTests();
        game.Write("Data/Scripts/tt.csv", "jap,eng\nichi,one\nni,two\nsan,three\n");
        loader.emplace(game.WPath(), write.WPath());
        ASSERT_TRUE(loader->Initialised());
        CoreMgr::Create(&app);
        CoreMgr::GetInstance().vnstates.push_back(std::make_shared<VNState>());
        if (!CVarParserMgr::Exists())
            CVarParserMgr::Create();
        CoreHelper::SysVars().user_vars.getCurValMod().el.insert_or_assign(
            L"my_name", VNVar(std::wstring(L"fufu"), VNVarRange::GLOBAL));
        mgr = std::make_unique<CCSVMgr>();
        checks.emplace();
    }

    void TearDown() override
    {
        mgr.reset();
        CoreMgr::Destroy();
        loader.reset();
    }

    static const NFilepath& Table()
    {
        static const NFilepath path(L"Scripts/tt.csv");
        return path;
    }

    RecordingApp app;
    LineTrackFixture lines;
    TempGameDir game;
    TempGameDir write;
    std::optional<ScopedStreamLoadMgr> loader;
    std::unique_ptr<CCSVMgr> mgr;
    // What the manager logged and the failed checks, from the end of the set-up on.
    std::optional<CheckCapture> checks;
};

}  // namespace zav::Testing
