// An empty object puts nothing on screen, whatever its colour; a visible one's children draw.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "Code/00.Core/Entities.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/Empty/NEmpty.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Transform.h"
#include "Support/GlContext.h"
#include "Support/GlmExpect.h"
#include "Support/RenderScene.h"

namespace zav {
namespace {

// The scene sits in an optional so that it can be built after the base fixture's set-up and
// destroyed before the base's teardown; a plain member would outlive that teardown.
class NEmptyDrawTest : public Test::GlTest {
protected:
    void SetUp() override
    {
        zav::Test::GlTest::SetUp();
        scene.emplace(CoreMath::Vector2i(64, 36));
    }
    void TearDown() override
    {
        scene.reset();
        zav::Test::GlTest::TearDown();
    }

    std::optional<Testing::RenderScene> scene;
};

TEST_F(NEmptyDrawTest, DrawsNothingWhateverItsAlphaWhileItsChildDraws)
{
    ASSERT_TRUE(scene->Frame());
    // Taken before any object is added, so the later comparisons hold whatever the clear colour
    // is.
    const glm::ivec4 clear = scene->Pixel(4, 4);

    for (const float alpha : {0.0f, 255.0f}) {
        SCOPED_TRACE(alpha);
        const auto group = NEmpty::Create(L"group");
        sEmpty& record = group->GetState(NStateGetMethod::PUSH);
        record.GetComponent<CTransform>().SetXYR(0, 0, 0);
        // The group spans the whole 64 x 36 target, so anything it drew would reach all three
        // sampled points, the last being the far corner at (63, 35).
        record.GetComponent<CTransform>().SetBounds(64, 36, 0);
        record.GetComponent<CColour>().SetRaw(CoreMath::Colour(255, 255, 255, alpha));
        auto& root = scene->host.Ents().pRoot->GetState(NStateGetMethod::PUSH).GetComponent<CNode>();
        ASSERT_TRUE(root.AddChild(group));
        auto child = std::make_shared<Testing::TestSprite>(L"child");
        // With its corner at (40, 20) and a side of 8, the child has (44, 24) at its middle and
        // touches none of the three points sampled for the clear colour.
        child->Place(40, 20, 0).Size(8, 8).Tint(CoreMath::Colour(0, 0, 255, 255));
        record.GetComponent<CNode>().AddChild(child);

        ASSERT_TRUE(scene->Frame());
        for (const auto [x, y] : {std::array{4, 4}, std::array{32, 18}, std::array{63, 35}})
            Testing::ExpectNear(scene->Pixel(x, y), clear);
        // A hidden group hides its children too.
        if (alpha == 255.0f)
            Testing::ExpectNear(scene->Pixel(44, 24), glm::ivec4(0, 0, 255, 255));
        // Takes this pass's group off the root, so the next alpha is tested without the previous
        // group and child in the frame.
        root.GetChildrenMod().clear();
    }
}

}  // namespace
}  // namespace zav
