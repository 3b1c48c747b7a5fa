/*
 * Checks the comparison that decides drawing order. Keys come from RenderSortKey::Make or
 * MakeWithoutTransform, and pairs of them go to CompareRenderOrder together with the context they
 * were made with. One table of awkward keys feeds both the exhaustive ordering test and the
 * std::sort test, while a second table pins single steps of the comparison with pairs whose answer
 * is known. The sort test expects particular keys at particular places, so a row added to the
 * shared table can change what it should expect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Code/88.Managers/RenderMgr/RenderOrder.h"

namespace zav {
namespace {

// Every < with a NaN operand is false, so a bare comparison would make NaN equivalent to each
// number: 1 ~ NaN and NaN ~ 2, yet 1 < 2. That breaks the ordering std::sort requires.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Keys that stress every step: equal keys, NaN in each field, infinities, no transform, on_camera.
std::vector<RenderSortKey> KeyTable(const RenderOrderContext& context)
{
    struct Row {
        float x, y, r;
        bool on_camera;
    };
    // The sort test leans on these rows: one has layer -inf, one has +inf and two have a NaN
    // layer. The NaN values in x and y matter only where the camera distance is used.
    const Row rows[] = {
        {0, 0, 0, false},     {0, 0, 0, false},    {0, 5, 0, false},     {0, -5, 0, false},
        {0, 0, 1, false},     {3, 4, 1, true},     {0, 0, -1, true},     {0, 0, kNaN, false},
        {0, 5, kNaN, false},  {0, kNaN, 2, false}, {0, kNaN, 2, true},   {kNaN, 0, 0, false},
        {0, 0, kInf, false},  {0, 0, -kInf, false}, {100, 0, 0, false},  {-100, 0, 0, true},
    };
    std::vector<RenderSortKey> keys;
    // The running number gives each key its own place in the tree, so even the first two rows,
    // which are otherwise identical, have a definite order.
    size_t tree_order = 0;
    for (const Row& row : rows)
        keys.push_back(RenderSortKey::Make(context, {row.x, row.y, row.r}, row.on_camera, tree_order++));
    // The sort test counts exactly three keys without a transform.
    keys.push_back(RenderSortKey::MakeWithoutTransform(false, tree_order++));
    keys.push_back(RenderSortKey::MakeWithoutTransform(true, tree_order++));
    keys.push_back(RenderSortKey::MakeWithoutTransform(false, tree_order++));
    return keys;
}

TEST(RenderOrder, IsAStrictWeakOrderingForEveryTripleOfKeys)
{
    for (const bool byCameraZ : {false, true}) {
        for (const bool onCameraToFront : {false, true}) {
            SCOPED_TRACE(testing::Message() << "by camera z " << byCameraZ << ", on camera to front " << onCameraToFront);
            // Keys are made anew for each of the four contexts, because Make takes the context and
            // the key's order value depends on it.
            const RenderOrderContext context{{0, 0, 0}, byCameraZ, onCameraToFront};
            const std::vector<RenderSortKey> keys = KeyTable(context);
            const auto less = [&](size_t i, size_t j) { return CompareRenderOrder(context, keys[i], keys[j]); };
            // Equivalent in the sense of a strict weak ordering: neither key comes before the
            // other.
            const auto equivalent = [&](size_t i, size_t j) { return !less(i, j) && !less(j, i); };
            for (size_t a = 0; a < keys.size(); ++a) {
                EXPECT_FALSE(less(a, a)) << a;
                for (size_t b = 0; b < keys.size(); ++b) {
                    // Sixteen rows and three keys without a transform make 19 keys, so 19 * 19 *
                    // 19 = 6859 triples are tried per context.
                    for (size_t c = 0; c < keys.size(); ++c) {
                        if (less(a, b) && less(b, c)) {
                            EXPECT_TRUE(less(a, c)) << a << ' ' << b << ' ' << c;
                        }
                        if (equivalent(a, b) && equivalent(b, c)) {
                            EXPECT_TRUE(equivalent(a, c)) << a << ' ' << b << ' ' << c;
                        }
                    }
                }
            }
            // Distinct places in the tree make the order total, so a sort gives one answer.
            for (size_t a = 0; a < keys.size(); ++a)
                for (size_t b = a + 1; b < keys.size(); ++b)
                    EXPECT_NE(less(a, b), less(b, a)) << a << ' ' << b;
        }
    }
}

TEST(RenderOrder, OrdersByLayerDistanceTreeOrderAndCameraFlag)
{
    const RenderOrderContext byLayer{{0, 0, 0}, false, false};
    // The camera stands at layer 100, so {0, 0, 90} has squared distance 100 and beats {0, 0, 89}
    // with 121. At the camera's own layer {3, 4} gives 25 against 36 for {0, 6}, and {0, 5} ties
    // with {5, 0} at 25, which leaves the choice to the tree order.
    const RenderOrderContext byCamera{{0, 0, 100}, true, false};
    const RenderOrderContext cameraToFront{{0, 0, 0}, false, true};
    struct Case {
        const char* what;
        RenderOrderContext context;
        CoreMath::Vector3f first_point;
        bool first_on_camera;
        CoreMath::Vector3f second_point;
        bool second_on_camera;
        // The first one's place in the tree comes after the second's unless this is set.
        bool first_earlier_in_tree = false;
    };
    const Case cases[] = {
        {"ascending layer", byLayer, {0, 900, 89}, false, {0, 0, 90}, false},
        {"nearest to the camera", byCamera, {0, 0, 90}, false, {0, 0, 89}, false},
        {"nearest in the plane too", byCamera, {3, 4, 100}, false, {0, 6, 100}, false},
        // Of one layer the one made earlier, wherever either stands.
        {"one layer, earlier in the tree, lower on screen", byLayer, {0, 500, 1}, false, {0, 5, 1}, false, true},
        {"one layer, earlier in the tree, higher on screen", byLayer, {0, 5, 1}, false, {0, 500, 1}, false, true},
        {"equal distances, earlier in the tree", byCamera, {0, 5, 100}, false, {5, 0, 100}, false, true},
        {"on_camera at layer 0 after layer 500", cameraToFront, {0, 0, 500}, false, {0, 0, 0}, true},
        {"on_camera at layer 0 first without the switch", byLayer, {0, 0, 0}, true, {0, 0, 500}, false},
        {"numbers before NaN", byLayer, {0, 0, 1e30f}, false, {0, 0, kNaN}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // By default the first key gets place 2 and the second 1, so the first wins only if a step
        // before the tree order decides. In the tie cases the places are swapped.
        const size_t first_place = c.first_earlier_in_tree ? 1 : 2;
        const RenderSortKey first = RenderSortKey::Make(c.context, c.first_point, c.first_on_camera, first_place);
        const RenderSortKey second = RenderSortKey::Make(c.context, c.second_point, c.second_on_camera, 3 - first_place);
        EXPECT_TRUE(CompareRenderOrder(c.context, first, second));
        // The reverse must be false too, otherwise a comparison that always answered true would
        // pass.
        EXPECT_FALSE(CompareRenderOrder(c.context, second, first));
    }

    // Without a transform a record goes last, whatever its place in the tree.
    const RenderSortKey without = RenderSortKey::MakeWithoutTransform(false, 0);
    // This key has a NaN layer and a late place, 99 against 0, and still has to come before the
    // one without a transform.
    const RenderSortKey with = RenderSortKey::Make(byLayer, {0, 0, kNaN}, false, 99);
    EXPECT_TRUE(CompareRenderOrder(byLayer, with, without));
    EXPECT_FALSE(CompareRenderOrder(byLayer, without, with));
}

TEST(RenderOrder, CameraDistanceSquaresSinglePrecisionDifferences)
{
    // 16777217 is not a float: the difference is taken in single precision before it is squared.
    const RenderOrderContext context{{16777216.0f, 0, 0}, true, false};
    // In float, -1 - 16777216 rounds to -16777216. Its square is taken in double, where adding 9 +
    // 16 = 25 is still exact; a float sum would lose the 25.
    const RenderSortKey key = RenderSortKey::Make(context, {-1, 3, 4}, false, 1);
    EXPECT_DOUBLE_EQ(key.order, 16777216.0 * 16777216.0 + 25.0);
    // Without the camera distance the order value is the layer alone, so the 7 and 8 play no part.
    const RenderSortKey layer = RenderSortKey::Make({{0, 0, 0}, false, false}, {7, 8, 2.5f}, false, 1);
    EXPECT_DOUBLE_EQ(layer.order, 2.5);
}

TEST(RenderOrder, SortsAListWithNaNAndMissingTransforms)
{
    const RenderOrderContext context{{0, 0, 0}, false, false};
    std::vector<RenderSortKey> keys = KeyTable(context);
    std::sort(keys.begin(), keys.end(),
              [&](const RenderSortKey& a, const RenderSortKey& b) { return CompareRenderOrder(context, a, b); });
    EXPECT_EQ(keys.front().order, -kInf);
    // The NaN layers come after every number and before the records without a transform.
    const auto firstWithout = std::find_if(keys.begin(), keys.end(), [](const RenderSortKey& k) { return !k.has_transform; });
    // An ASSERT, because the lines below step back from this iterator and need it to be where they
    // expect.
    ASSERT_EQ(keys.end() - firstWithout, 3);
    // Exactly two keys have a NaN order here: by layer, the rows with NaN only in x or y still
    // have a plain number.
    EXPECT_TRUE(std::isnan((firstWithout - 1)->order));
    EXPECT_TRUE(std::isnan((firstWithout - 2)->order));
    EXPECT_EQ((firstWithout - 3)->order, kInf);
}

}  // namespace
}  // namespace zav
