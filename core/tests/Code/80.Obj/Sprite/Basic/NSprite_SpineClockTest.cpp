// Skeletal sprites made by consecutive lines of one step of the player's script start their
// animations together.
#include <gtest/gtest.h>

#include <memory>

#include "Code/00.Core/Core.h"
#include "Code/80.Obj/Sprite/Extern_Spine/NSprite_Spine.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Platform/Spine/AnimationState.h"
#include "Platform/Spine/Bone.h"
#include "Platform/Spine/Skeleton.h"
#include "Platform/Spine/TrackEntry.h"
#include "SpineFiles.h"
#include "Support/EngineGame.h"

namespace zav {
namespace {

TEST(NSprite_SpineClock, TwoSpritesMadeByConsecutiveLinesOfOneStepShowTheSamePoseAtEveryFrame)
{
    Testing::EngineGame game;
    Testing::WriteBar(game.game);
    game.WriteScript("start.txt", "spine_cg first bar.json bar.atlas 0 0 0 swing repeat\n"
                                  "spine_cg second bar.json bar.atlas 100 0 0 swing repeat\n"
                                  "wait\n");
    ASSERT_TRUE(game.Core().Init());
    const auto sprite = [](const wchar_t* name) {
        return std::dynamic_pointer_cast<NSprite_Spine>(CObjHelper::getObjWithName(name));
    };
    // Steps of 5 ms leave no render or fixed update due while the script reads, so both lines
    // run in the first step.
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        game.clock.AdvanceMs(5);
        game.Core().Tick(0);
        const auto first = sprite(L"first"), second = sprite(L"second");
        ASSERT_TRUE(first && second);
        EXPECT_DOUBLE_EQ(first->GetSkeleton()->time, second->GetSkeleton()->time);
        EXPECT_DOUBLE_EQ(first->GetAnimationState()->getCurrent(0)->getTrackTime(),
                         second->GetAnimationState()->getCurrent(0)->getTrackTime());
        const Spine::Bone &a = first->GetSkeleton()->bones[0], &b = second->GetSkeleton()->bones[0];
        EXPECT_DOUBLE_EQ(a.a, b.a);
        EXPECT_DOUBLE_EQ(a.c, b.c);
    }
    EXPECT_GT(sprite(L"first")->GetSkeleton()->time, 0.0);
}

}  // namespace
}  // namespace zav
