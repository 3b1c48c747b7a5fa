#include "Support/FontGame.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav::Testing {

std::string FontGame::FontBytes()
{
    std::ifstream in(ZAVREN_TEST_FONT, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

FontGame::FontGame()
{
    NHelperXML::ResetFileCachesForTests();
    ResetMemoryBudget();
    game.Write("Data/Fonts/DejaVuSans.ttf", FontBytes());
    _loader.emplace(game.WPath(), write.WPath());
    EXPECT_TRUE(_loader->Initialised());
    CFontMgr::Create();
}

FontGame::~FontGame()
{
    CFontMgr::Destroy();
    _loader.reset();
    ResetMemoryBudget();
}

std::shared_ptr<Font> FontGame::Get(const std::wstring& path) const
{
    return CFontMgr::GetInstance().GetResource(NFilepath(path), StreamLifetime::temporary);
}

}  // namespace zav::Testing
