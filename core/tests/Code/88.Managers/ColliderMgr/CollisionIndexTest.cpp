// The detection's index gives the contacts a plain pairwise scan gives, pair for pair and in order.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Code/81.Components/Location.h"
#include "CollisionHost.h"

namespace zav {
namespace {

using Testing::CollisionHost;
using Pair = CColliderMgr::CollidedPair;

// Every pair i < j of the objects, in their order, judged by the test of its shape.
std::vector<Pair> PairwiseScan(const std::vector<std::shared_ptr<NObj>>& objects)
{
    // A snapshot of what the judgement needs from one collider. Which geometry fields count
    // depends on the shape: rect for rectangles, position and radius for spheres, position alone
    // for tiles. The collider pointer is borrowed from the object, so the objects must outlive the
    // scan.
    struct Entry {
        std::wstring name;
        CCollider* collider;
        std::wstring space;
        CoreMath::Vector3f position;
        CoreMath::Rect<int32_t> rect;
        float radius = 0.0f;
    };
    std::vector<Entry> entries;
    for (const auto& obj : objects) {
        NState_Abstract& state = obj->GetAbstractState();
        CCollider& collider = state.GetComponent<CCollider>();
        // The position starts as the transform's world sort point. Rectangles keep it, because the
        // pair reports it even though their contact is judged by rect; spheres and tiles replace
        // it below.
        Entry e{obj->getName(), &collider, state.GetComponent<CLocation>().GetScreenspaceName(),
                state.GetComponent<CTransform>().getWorldSortPoint(), {}, 0.0f};
        if (collider.shape == ColliderType::rect) {
            e.rect = collider.getCollisionRectWorld().rect;
        } else if (collider.shape == ColliderType::sphere) {
            // The centre comes from the collider's own world radius, the same source as the
            // radius, so that distance and reach are measured in one space.
            e.position = collider.getCollisionRadiusWorld().center;
            e.radius = collider.getCollisionRadiusWorld().radius;
        } else {
            // A tile is compared by its cell, not by its place in pixels. Storing the cell as
            // floats in position lets the pair report it and lets the test below be a plain
            // equality.
            const CoreMath::Vector2i cell = state.GetComponent<CTileConfiguration>().GetCurrentTile();
            e.position = {static_cast<float>(cell.x()), static_cast<float>(cell.y()), 0.0f};
        }
        entries.push_back(e);
    }
    std::vector<Pair> pairs;
    // The outer loop takes the earlier object and the inner one the later, so the left side of a
    // pair is the one that comes first in the list. The comparison goes by position in the result,
    // so changing this nesting would break it even with the same set of pairs.
    for (size_t i = 0; i < entries.size(); ++i) {
        for (size_t j = i + 1; j < entries.size(); ++j) {
            const Entry& a = entries[i];
            const Entry& b = entries[j];
            // Rectangles, spheres and tiles meet only their own kind, members of one group ignore
            // each other, and the screen space names must match. Whether a collision check is
            // registered for the two groups plays no part here.
            if (a.collider->shape != b.collider->shape || a.collider->group_id == b.collider->group_id ||
                a.space != b.space)
                continue;
            CoreMath::Vector3f overlap;
            bool touch = false;
            if (a.collider->shape == ColliderType::rect) {
                // The smaller right edge minus the larger left edge gives the shared width:
                // positive when overlapping, 0 when the edges meet, negative across a gap. For r1
                // (x 0 to 10) and r2 (x 10 to 20) in the first row it is 10 - 10 = 0.
                const long long ow = std::min<long long>(a.rect.x + a.rect.w, b.rect.x + b.rect.w) -
                                     std::max<long long>(a.rect.x, b.rect.x);
                const long long oh = std::min<long long>(a.rect.y + a.rect.h, b.rect.y + b.rect.h) -
                                     std::max<long long>(a.rect.y, b.rect.y);
                // Zero counts as touching, on both axes at once, so two rectangles that share just
                // a corner are a pair with overlap (0, 0).
                touch = ow >= 0 && oh >= 0;
                overlap = {static_cast<float>(ow), static_cast<float>(oh), 0.0f};
            } else if (a.collider->shape == ColliderType::sphere) {
                const float dx = a.position.x() - b.position.x();
                const float dy = a.position.y() - b.position.y();
                const float dz = a.position.z() - b.position.z();
                // The bound is inclusive: centres (0, 0) and (3, 4) with radii 3 and 2 give 5 <=
                // 5, a contact. The overlap of spheres and tiles stays at its default, as just
                // rectangles measure one.
                touch = std::sqrt(dx * dx + dy * dy + dz * dz) <= a.radius + b.radius;
            } else {
                touch = a.position == b.position;
            }
            if (touch)
                pairs.push_back({a.name, b.name, a.collider->group_id, b.collider->group_id, a.position, b.position,
                                 overlap, a.space});
        }
    }
    return pairs;
}

// Runs one frame, then calls the detection directly on the objects that frame collected and
// compares it with the scan of the same list. The scene must be fully built beforehand, since the
// frame is what collects it.
void ExpectIndexMatchesScan(CollisionHost& host)
{
    host.Frame();
    const auto& objects = host.mgr().get_collider_objs_cur_frame();
    std::vector<Pair> indexed;
    host.mgr().DetectCollisions_ThisFrame(objects, indexed);
    const std::vector<Pair> scanned = PairwiseScan(objects);
    // The sizes must agree before the loop indexes both lists. A failure here leaves this helper
    // but not the calling test, which goes on to its own check.
    ASSERT_EQ(indexed.size(), scanned.size());
    for (size_t k = 0; k < scanned.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(indexed[k], scanned[k]);
    }
    // The manager's own update gives the same list.
    EXPECT_EQ(host.mgr().get_collided_pairs_cur_frame(), indexed);
}

TEST(CollisionIndex, TheIndexFindsThePairsOfAPairwiseScanInItsOrder)
{
    // A scene and the least number of contacts it must produce. The minimum keeps a row from
    // passing because the index and the scan both found nothing.
    struct Row {
        const char* what;
        std::function<void(CollisionHost&)> make;
        size_t at_least;
    };
    const std::vector<Row> rows = {
        {"shared edges and corners", [](CollisionHost& h) {
             // Each rectangle is given by its centre, so r1 covers 0 to 10 on both axes. The five
             // contacts are r1-r2 and r2-r3 along an edge, and r1-r3, r3-r4 and r1-r5 at a corner.
             h.Rect(L"r1", L"a", 5, 5, 10, 10);
             h.Rect(L"r2", L"b", 15, 5, 10, 10);
             h.Rect(L"r3", L"c", 15, 15, 10, 10);
             h.Rect(L"r4", L"a", 25, 25, 10, 10);
             h.Rect(L"r5", L"b", -5, -5, 10, 10);
         }, 5},
        {"equal positions", [](CollisionHost& h) {
             // Three rectangles of each group on one spot give 3 × 3 = 9 pairs. With nothing to
             // tell the positions apart, the order of the pairs has to come from the order of the
             // objects.
             for (int i = 0; i < 6; ++i)
                 h.Rect(L"e" + std::to_wstring(i), i % 2 ? L"a" : L"b", 0, 0, 4, 4);
             // The spheres s0 and s3 are in group c and the other four in a, which gives 2 × 4 = 8
             // pairs and 17 with the rectangles.
             for (int i = 0; i < 6; ++i)
                 h.Sphere(L"s" + std::to_wstring(i), i % 3 ? L"a" : L"c", 7, 7, 1);
         }, 17},
        {"spheres exactly the sum of their radii apart", [](CollisionHost& h) {
             // The distances equal the sums of the radii: 5 = 3 + 2, 1 = 0.5 + 0.5 and 0.5 = 0.25
             // + 0.25. The last two pairs lie far from the origin, where floats are coarser and an
             // index that rounds its bounds inward would lose them.
             h.Sphere(L"s1", L"a", 0, 0, 3);
             h.Sphere(L"s2", L"b", 3, 4, 2);
             h.Sphere(L"s3", L"a", 3.1f, 40000, 0.5f);
             h.Sphere(L"s4", L"b", 3.1f, 40001, 0.5f);
             h.Sphere(L"s5", L"c", 100000.5f, 0, 0.25f);
             h.Sphere(L"s6", L"a", 100000, 0, 0.25f);
         }, 3},
        {"mixed shapes, groups and screen spaces", [](CollisionHost& h) {
             // The five contacts are m1-m8, m6-m7 and the three pairs among the tiles m3, m4 and
             // m5. The sphere m2 finds no other sphere, and m1 does not meet m6 or m7 at the same
             // place because their screen space differs.
             h.Rect(L"m1", L"a", 0, 0, 10, 10);
             h.Sphere(L"m2", L"b", 0, 0, 10);
             h.Tile(L"m3", L"a", 2, 2);
             h.Tile(L"m4", L"b", 2, 2);
             h.Tile(L"m5", L"c", 2, 2);
             auto other = h.Rect(L"m6", L"b", 0, 0, 10, 10);
             other->GetState().GetComponent<CLocation>().screenspace_name = L"elsewhere";
             auto other2 = h.Rect(L"m7", L"c", 0, 0, 10, 10);
             other2->GetState().GetComponent<CLocation>().screenspace_name = L"elsewhere";
             h.Rect(L"m8", L"c", 3, 3, 2, 2);
         }, 5},
        {"a layer of one group with walkers on its edges and corners", [](CollisionHost& h) {
             // The 64 tiles touch their neighbours but share one group, so they add no pairs among
             // themselves. An index that sees many near candidates here still has to drop them.
             for (int row = 0; row < 8; ++row)
                 for (int column = 0; column < 8; ++column)
                     h.Rect(L"t" + std::to_wstring(row * 8 + column), L"wall", column * 10.0f + 5, row * 10.0f + 5,
                            10, 10);
             // w1 lies across the corner (20, 20) that four tiles share, w2 meets the last column
             // at x = 80 in two rows, and w3 touches the first tile at (0, 0). The sphere w4 meets
             // nothing.
             h.Rect(L"w1", L"a", 20, 20, 4, 4);
             h.Rect(L"w2", L"b", 85, 40, 10, 10);
             h.Rect(L"w3", L"a", -2, -2, 4, 4);
             h.Sphere(L"w4", L"b", 30, 30, 5);
         }, 6},
        {"every collider its own group, two screen spaces taking turns", [](CollisionHost& h) {
             // With a group for each collider the group test rejects no pair, so shape and screen
             // space alone decide. Odd numbers go to the other space, which mixes the two
             // throughout the list.
             std::mt19937 random(7);
             std::uniform_int_distribution<int> place(0, 40);
             for (int i = 0; i < 80; ++i) {
                 const std::wstring name = L"g" + std::to_wstring(i);
                 auto obj = i % 3 ? h.Rect(name, name, static_cast<float>(place(random)),
                                           static_cast<float>(place(random)), 6, 6)
                                  : h.Sphere(name, name, static_cast<float>(place(random)),
                                             static_cast<float>(place(random)), 3);
                 if (i % 2)
                     obj->GetState().GetComponent<CLocation>().screenspace_name = L"elsewhere";
             }
         }, 40},
        {"500 random colliders", [](CollisionHost& h) {
             // The fixed seed repeats the scene from run to run. Of the ten kinds, six make
             // rectangles, three spheres and one a tile; sizes start at 0, so rectangles without
             // area and spheres without radius occur too.
             std::mt19937 random(64);
             std::uniform_real_distribution<float> place(0, 400);
             std::uniform_int_distribution<int> size(0, 24);
             std::uniform_int_distribution<int> kind(0, 9);
             const wchar_t* groups[] = {L"a", L"b", L"c", L"d"};
             for (int i = 0; i < 500; ++i) {
                 const std::wstring name = L"x" + std::to_wstring(i);
                 const wchar_t* group = groups[i % 4];
                 const int k = kind(random);
                 if (k < 6)
                     h.Rect(name, group, std::round(place(random)), std::round(place(random)), size(random), size(random));
                 else if (k < 9)
                     h.Sphere(name, group, place(random), place(random), static_cast<float>(size(random)) / 2,
                              static_cast<float>(kind(random) % 3));
                 else
                     h.Tile(name, group, size(random) % 5, size(random) % 5);
             }
         }, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CollisionHost host;
        // One check between a and b is registered for every row, yet pairs of other groups are
        // expected as well: the detected list is not limited to the groups that have a check.
        ASSERT_TRUE(host.mgr().AddCollisionCheck(L"a", L"b", CColliderMgr::CollisionType::collision_start, L"x", L""));
        row.make(host);
        ExpectIndexMatchesScan(host);
        EXPECT_GE(host.mgr().get_collided_pairs_cur_frame().size(), row.at_least);
    }
}

}  // namespace
}  // namespace zav
