// The scene graph: node transformations, drawable groups and cameras.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/90.Utility/Matrix.h"
#include "Platform/Gfx/SceneGraph/Camera.h"
#include "Platform/Gfx/SceneGraph/Drawable.h"
#include "Platform/Gfx/SceneGraph/Object.h"
#include "Support/GlmExpect.h"

using namespace zav;
using namespace zav::Gfx::SceneGraph;
namespace M4 = zav::CoreMath::Matrix4;

namespace {

using zav::Testing::ExpectNear;

// Exercises the scene graph without a GL context by recording draws instead of making them. A
// camera walks a drawable group and hands each RecordingDrawable the matrix from its node's space
// to the camera's, which is stored with the drawable's name as a DrawCall. The tests compare that
// log with matrices computed by hand, and also cover moving nodes to another parent and the
// lifetimes of nodes, drawables and groups. Drawables hold the log by reference, so it is declared
// before whatever owns them.
struct DrawCall {
    std::string name;
    glm::mat4 transformation;
};

class RecordingDrawable : public Drawable {
public:
    // The base constructor joins the group, and a null group leaves the drawable outside any. The
    // log is not owned and must outlive the drawable.
    RecordingDrawable(Object& object, DrawableGroup* group, std::string name, std::vector<DrawCall>& log)
        : Drawable(object, group), _name(std::move(name)), _log(log)
    {
    }
    void draw(const glm::mat4& transformation, Camera&) override { _log.push_back({_name, transformation}); }

private:
    std::string _name;
    std::vector<DrawCall>& _log;
};

}  // namespace

TEST(GfxSceneGraph, ChildAbsoluteTransformationIsParentTimesChild)
{
    Scene scene;
    Object& parent = scene.addChild();
    Object& child = parent.addChild();
    // Both matrices mix a translation with a rotation, so multiplying them in the wrong order
    // would give a different result.
    const glm::mat4 parentMatrix = M4::translation({10, 0, 0}) * M4::rotationZ(0.5f) * M4::scaling({2, 2, 2});
    const glm::mat4 childMatrix = M4::translation({0, 3, 1}) * M4::rotationX(0.25f);
    parent.setTransformation(parentMatrix);
    child.setTransformation(childMatrix);

    ExpectNear(child.absoluteTransformation(), parentMatrix * childMatrix);

    // Moving the child under the scene leaves it with its own transformation only.
    ASSERT_TRUE(child.setParent(scene));
    EXPECT_EQ(child.parent(), &scene);
    EXPECT_TRUE(parent.children().empty());
    ExpectNear(child.absoluteTransformation(), childMatrix);
    // A node cannot go below itself, nor can the scene move.
    EXPECT_FALSE(parent.setParent(parent));
    EXPECT_FALSE(scene.setParent(parent));
}

TEST(GfxSceneGraph, CameraDrawsGroupInInsertionOrder)
{
    Scene scene;
    Object& cameraNode = scene.addChild();
    cameraNode.setTransformation(M4::translation({0, 0, 5}) * M4::rotationY(0.3f));
    Camera& camera = cameraNode.addFeature<Camera>();
    camera.setProjectionMatrix(M4::orthographicProjection({2, 2}, 0, 10));

    Object& first = scene.addChild();
    Object& second = scene.addChild();
    Object& third = second.addChild();
    first.setTransformation(M4::translation({1, 2, 3}));
    second.setTransformation(M4::scaling({2, 2, 2}));
    // The parent's scaling applies to this offset: the node's origin lands at (0, 2, 0) in the
    // scene, not at (0, 1, 0).
    third.setTransformation(M4::translation({0, 1, 0}));

    std::vector<DrawCall> log;
    DrawableGroup group;
    // Joined in an order that differs from the node order.
    third.addFeature<RecordingDrawable>(&group, "third", log);
    first.addFeature<RecordingDrawable>(&group, "first", log);
    // With no group to reach it through, this drawable must not show up in the log, which is why
    // two entries are expected from three drawables.
    second.addFeature<RecordingDrawable>(nullptr, "not in the group", log);
    camera.draw(group);

    // The view matrix is the inverse of the camera node's placement, so moving the camera by +5
    // along z shifts the scene by -5.
    const glm::mat4 cameraMatrix = glm::inverse(cameraNode.absoluteTransformation());
    ExpectNear(camera.cameraMatrix(), cameraMatrix);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].name, "third");
    ExpectNear(log[0].transformation, cameraMatrix * third.absoluteTransformation());
    EXPECT_EQ(log[1].name, "first");
    ExpectNear(log[1].transformation, cameraMatrix * first.absoluteTransformation());
}

TEST(GfxSceneGraph, DrawablesAndGroupsLetGoOfEachOther)
{
    std::vector<DrawCall> log;
    auto scene = std::make_unique<Scene>();
    Camera& camera = scene->addFeature<Camera>();
    Object& node = scene->addChild();
    DrawableGroup group;
    {
        // Built on the stack and not through addFeature, so it ends with this block while its node
        // lives on.
        RecordingDrawable shortLived(node, &group, "short", log);
        node.addFeature<RecordingDrawable>(&group, "owned", log);
        EXPECT_EQ(group.size(), 2u);
    }
    // The destroyed drawable left the group.
    ASSERT_EQ(group.size(), 1u);
    camera.draw(group);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].name, "owned");

    // A group that dies before its drawables leaves them without a group.
    auto early = std::make_unique<DrawableGroup>();
    // The node owns the drawable, so this reference stays valid once the group is gone.
    auto& drawable = node.addFeature<RecordingDrawable>(early.get(), "early", log);
    early.reset();
    EXPECT_EQ(drawable.group(), nullptr);
    // Destroying the scene destroys the node with its drawables, which leave `group`.
    scene.reset();
    EXPECT_EQ(group.size(), 0u);
}
