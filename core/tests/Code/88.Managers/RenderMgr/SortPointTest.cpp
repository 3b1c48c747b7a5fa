// The sort point of an object's record.
#include "Code/88.Managers/RenderMgr/SortPoint.h"

#include <gtest/gtest.h>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Transform.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

TEST(SortPointTest, TheBoundsCentreWithTheLayerOrItsInternalDepth)
{
    NState_Abstract state;
    CTransform& transform = state.AddComponent<CTransform>();
    transform.SetBounds(4.0f, 6.0f, 0.0f);
    transform.SetXYR(10.0f, 20.0f, 12.5f);
    EXPECT_EQ(obj_sort_point_xyr(state), CoreMath::Vector3f(12.0f, 23.0f, 12.5f));
    EXPECT_EQ(obj_sort_point_xyz(state), CoreMath::Vector3f(12.0f, 23.0f, 1250.0f));

    NState_Abstract bare;
    Testing::CheckCapture capture;
    EXPECT_EQ(obj_sort_point_xyz(bare), CoreMath::Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(capture.Checks(), 1);
}

}  // namespace
}  // namespace zav
