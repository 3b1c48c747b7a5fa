// The sort point of an object's record.
#include "Code/88.Managers/RenderMgr/SortPoint.h"

#include <gtest/gtest.h>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

TEST(SortPointTest, TheBoundsCentreWithTheLayerOrItsInternalDepth)
{
    NState_Abstract state;
    CTransform& transform = state.AddComponent<CTransform>();
    transform.SetBounds(4.0f, 6.0f, 0.0f);
    transform.SetXYR(10.0f, 20.0f, 12.5f);
    // The point is the position plus half the bounds: 10 + 4 / 2 = 12 and 20 + 6 / 2 = 23.
    EXPECT_EQ(obj_sort_point_xyr(state), CoreMath::Vector3f(12.0f, 23.0f, 12.5f));
    // The xyz form gives the depth as a hundred times the layer: 12.5 becomes 1250.
    EXPECT_EQ(obj_sort_point_xyz(state), CoreMath::Vector3f(12.0f, 23.0f, 1250.0f));

    NState_Abstract bare;
    Testing::CheckCapture capture;
    // Without a transform the answer is the zero vector, along with one failed check.
    EXPECT_EQ(obj_sort_point_xyz(bare), CoreMath::Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(capture.Checks(), 1);
}

// Without a walk area the cell cannot be placed: the transform's point stays. The path finder is
// asked when it exists, and a double's answer places the point on the cell.
TEST(SortPointTest, AnObjectOnACellStandsWhereThePathFinderPutsTheCell)
{
    struct PlacingPathfinder : CPathfinderMgr {
        std::optional<CoreMath::Vector3f> TileToWorld(int32_t column, int32_t row) override
        {
            // Cell {2, 5} becomes 2 * 32 + 16 = 80 and 5 * 32 + 16 = 176.
            return CoreMath::Vector3f(column * 32.0f + 16.0f, row * 32.0f + 16.0f, 0.0f);
        }
    };
    NState_Abstract state;
    CTransform& transform = state.AddComponent<CTransform>();
    transform.SetBounds(4.0f, 6.0f, 0.0f);
    transform.SetXYR(10.0f, 20.0f, 3.0f);
    state.AddComponent<CTileConfiguration>().SetCurrentTile({2, 5});
    {
        // No path finder exists yet, so the transform's point is used silently. This needs earlier
        // tests to have destroyed theirs.
        Testing::CheckCapture capture;
        EXPECT_EQ(obj_sort_point_xyr(state), CoreMath::Vector3f(12.0f, 23.0f, 3.0f));
        EXPECT_EQ(capture.Count("FAILED CHECK: result"), 0) << capture.Text();
        EXPECT_EQ(capture.Count("without walkarea object"), 0) << capture.Text();
    }
    CPathfinderMgr::Create();
    {
        // A path finder without a walk area gives the same point, but now with one failed check
        // and one message.
        Testing::CheckCapture capture;
        EXPECT_EQ(obj_sort_point_xyr(state), CoreMath::Vector3f(12.0f, 23.0f, 3.0f));
        EXPECT_EQ(capture.Count("FAILED CHECK: result"), 1) << capture.Text();
        EXPECT_EQ(capture.Count("attempting to get pixel info from walkarea, without walkarea object"), 1)
            << capture.Text();
    }
    CPathfinderMgr::Destroy();
    CPathfinderMgr::CreateDerived<PlacingPathfinder>();
    // Only x and y come from the path finder: its z of 0 is dropped and the transform's layer 3
    // stays.
    EXPECT_EQ(obj_sort_point_xyr(state), CoreMath::Vector3f(80.0f, 176.0f, 3.0f));
    // Leaves no path finder behind, since the first block above expects none.
    CPathfinderMgr::Destroy();
}

}  // namespace
}  // namespace zav
