// A model as the walk area: its vertex positions, and objects kept on its surface frame by frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/80.Obj/Model/NModel.h"
#include "Code/81.Components/Terrain/Terrain.h"
#include "Code/81.Components/Transform.h"
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Support/GlbFiles.h"
#include "Support/TileSceneHost.h"

namespace zav {
namespace {

using R = CommandResult;
using Testing::TileSceneHost;

// A grid of 3 x 3 vertices one unit apart around the origin, at the heights given row by row
// (z = -1, 0, 1; x = -1, 0, 1 in each row), as two triangles per square. Its node scales it to a
// hundredth, so that the model's own hundredfold scale gives one pixel per file unit.
std::string GridGlb(const std::vector<float>& heights)
{
    Testing::GltfBuilder gltf;
    std::vector<float> positions;
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x)
            positions.insert(positions.end(), {static_cast<float>(x - 1), heights[static_cast<size_t>(z * 3 + x)],
                                               static_cast<float>(z - 1)});
    std::vector<std::uint16_t> indices;
    for (std::uint16_t z = 0; z < 2; ++z)
        for (std::uint16_t x = 0; x < 2; ++x) {
            const auto at = static_cast<std::uint16_t>(z * 3 + x);
            indices.insert(indices.end(), {at, static_cast<std::uint16_t>(at + 3), static_cast<std::uint16_t>(at + 1),
                                           static_cast<std::uint16_t>(at + 1), static_cast<std::uint16_t>(at + 3),
                                           static_cast<std::uint16_t>(at + 4)});
        }
    const int mesh = gltf.Mesh({{"POSITION", gltf.Floats(positions, "VEC3")}}, gltf.Shorts(indices, "SCALAR"));
    gltf.Scene({gltf.Node({{"mesh", mesh}, {"scale", {0.01, 0.01, 0.01}}})});
    return gltf.Glb();
}

class PathfinderTerrainTest : public ::testing::Test {
protected:
    PathfinderTerrainTest() : host(Player()) {}
    static Testing::ScriptHost::Options Player()
    {
        Testing::ScriptHost::Options options;
        options.appType = 1;
        return options;
    }
    void SetUp() override
    {
        host.WriteFile("Data/Models/flat.glb", GridGlb(std::vector<float>(9, 2.0f)));
        // Low at the back row, a peak in the middle, higher at the front row.
        host.WriteFile("Data/Models/hills.glb", GridGlb({2, 2, 2, 2, 8, 2, 5, 5, 5}));
        ASSERT_TRUE(host.StartEmpty());
    }

    // The model of the file at (x, y), in the scene.
    static bool Model(const std::wstring& name, const std::wstring& file, float x = 0.0f, float y = 0.0f)
    {
        const std::shared_ptr<NModel> model = NModel::Create(name, file);
        if (!model)
            return false;
        CmdHandlers::PlaceCreated(*model, 0, x, y, 0.0f, false);
        return CObjMgr::GetInstance().AddToEntities(model);
    }
    // An empty object at (x, y) standing on the walk area with the offset.
    bool Stander(const std::wstring& name, float x, float y, float offset)
    {
        return host.Run(L"empty " + name + L" " + std::to_wstring(x) + L" " + std::to_wstring(y) + L" 0") ==
                   R::success &&
               host.Run(L"attachToWalkArea " + name + L" " + std::to_wstring(offset)) == R::success;
    }
    // The centre of its bounds; the objects stand under the root, so this is the world point too.
    static CoreMath::Vector2f SortPoint(const wchar_t* name)
    {
        return TileSceneHost::Centre(*TileSceneHost::Obj(name));
    }
    // One drawn frame after ms of play.
    void Frame(double ms = 16.0)
    {
        host.Step(ms);
        CoreMgr::GetInstance().Draw(true);
    }

    TileSceneHost host;
};

TEST_F(PathfinderTerrainTest, ObjectsStandOnTheLowestHeightAroundThem)
{
    ASSERT_TRUE(Model(L"ground", L"flat.glb")) << host.Log();
    ASSERT_EQ(host.Run(L"setWalkArea_Model ground"), R::success) << host.Log();
    const CPathfinderMgr::TerrainPositions& terrain = TileSceneHost::Pathfinder().GetTerrainPositions();
    ASSERT_EQ(terrain.size(), 3u);
    EXPECT_FLOAT_EQ(terrain.begin()->first, -0.01f);
    EXPECT_FLOAT_EQ(*terrain.begin()->second.begin()->second.begin(), 0.02f);
    EXPECT_EQ(host.LogCount(", z:"), 9) << host.Log();

    ASSERT_TRUE(Stander(L"e", 0.0f, 50.0f, 10.0f));
    Frame();
    EXPECT_FLOAT_EQ(SortPoint(L"e").y(), 12.0f);

    // Beside the peak the lowest of the four heights around wins, not the nearest vertex.
    ASSERT_TRUE(Model(L"hills", L"hills.glb"));
    ASSERT_EQ(host.Run(L"walkArea hills"), R::success) << host.Log();
    ASSERT_TRUE(Stander(L"f", 40.0f, -30.0f, 10.0f));
    Frame();
    EXPECT_FLOAT_EQ(SortPoint(L"f").y(), 12.0f);
    EXPECT_FLOAT_EQ(SortPoint(L"f").x(), 40.0f);
}

TEST_F(PathfinderTerrainTest, OnlyObjectsFarFromTheModelArePulledTowardIt)
{
    ASSERT_TRUE(Model(L"ground", L"flat.glb", 1000.0f, 0.0f));
    ASSERT_EQ(host.Run(L"setWalkArea_Model ground"), R::success) << host.Log();
    ASSERT_TRUE(Stander(L"on", 1000.0f, 2.0f, 0.0f));
    ASSERT_TRUE(Stander(L"off", 1601.0f, 2.0f, 0.0f));
    // A frame pulls by the time between the two frames before it.
    Frame();
    Frame();
    CoreMgr::GetInstance().Draw(true);
    const float pulled = SortPoint(L"off").x();
    EXPECT_LT(pulled, 1601.0f);
    // No time passed between the last two frames: this one pulls nothing.
    CoreMgr::GetInstance().Draw(true);
    EXPECT_FLOAT_EQ(SortPoint(L"off").x(), pulled);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_FLOAT_EQ(SortPoint(L"on").x(), 1000.0f);
    EXPECT_FLOAT_EQ(SortPoint(L"on").y(), 2.0f);
    EXPECT_LT(SortPoint(L"off").x(), pulled);
    EXPECT_GT(SortPoint(L"off").x(), 1000.0f);
}

TEST_F(PathfinderTerrainTest, WithoutAModelWalkAreaTerrainObjectsStay)
{
    ASSERT_TRUE(Stander(L"e", 0.0f, 50.0f, 10.0f));
    Frame();
    EXPECT_FLOAT_EQ(SortPoint(L"e").y(), 50.0f);
    ASSERT_TRUE(host.BindTown());
    Frame();
    EXPECT_FLOAT_EQ(SortPoint(L"e").y(), 50.0f);

    // A model that cannot be bound keeps the tile layer bound.
    ASSERT_TRUE(Model(L"ground", L"flat.glb"));
    host.ClearLog();
    EXPECT_EQ(host.Run(L"setWalkArea_Model nobody"), R::failure_error_handled);
    EXPECT_EQ(host.LogCount("could not find obj: nobody that can be a walkable area (model)"), 1) << host.Log();
    EXPECT_EQ(host.Run(L"setWalkArea_Model town_ground"), R::failure_error_handled);
    EXPECT_EQ(TileSceneHost::Pathfinder().GetWalkAreaObj()->getName(), L"town_ground");
}

}  // namespace
}  // namespace zav
