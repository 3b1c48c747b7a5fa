// The shared buffer cache: one instance of each shared part, released only when nobody else holds it.
#include "Code/81.Components/Buffers/BufferMgr.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <thread>

#include <GLES3/gl3.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/81.Components/Buffers/FaceBufferImpl.h"
#include "Code/81.Components/Buffers/ModelBuffer.h"
#include "Code/81.Components/Buffers/SpriteBuffer/SpriteBufferImpl.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Platform/Gfx/Mesh.h"
#include "Support/GlContext.h"
#include "Support/LogCapture.h"

namespace zav {
namespace {

// The cache, with the calling thread as the core thread so the release table can be run.
class BufferCache {
public:
    // Tests declare this before the shared parts they ask for. Locals go in reverse order, so
    // those parts are let go before the destructor destroys the cache.
    BufferCache()
    {
        CoreHelper::CoreVars(true);
        CoreHelper::CoreVars().core_thread_id = std::this_thread::get_id();
        CBufferMgr::Create();
    }
    ~BufferCache()
    {
        CBufferMgr::Destroy();
        CoreHelper::CoreVars(true);
    }
    // The instance is looked up on each access and not stored, so the wrapper holds no pointer
    // that could outlive the cache.
    CBufferMgr& operator*() const { return CBufferMgr::GetInstance(); }
    CBufferMgr* operator->() const { return &CBufferMgr::GetInstance(); }
};

TEST(BufferMgrTest, OneFaceImplementationIsSharedAndMadeAnewOnceNobodyHoldsIt)
{
    BufferCache cache;
    std::shared_ptr<CFaceBufferImpl> first = cache->GetFaceBufferImpl();
    // The second request must find what the first one made: equal pointers mean one object, held
    // by both handles.
    std::shared_ptr<CFaceBufferImpl> second = cache->GetFaceBufferImpl();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);

    // Still held by one holder: kept.
    second.reset();
    // One outside handle is enough to keep the object, so the next request must return the same
    // pointer.
    cache->ReleaseUnused();
    EXPECT_EQ(cache->GetFaceBufferImpl(), first);

    // Held by nobody: released through the release table, which asks the cache first.
    const std::weak_ptr<CFaceBufferImpl> released = first;
    // The weak pointer taken just before does not count as a holder. It lets the test watch the
    // object go without keeping it alive.
    first.reset();
    Release_UnusedResources(false);
    EXPECT_TRUE(released.expired());
    // The new object is not compared with the old address, since freed memory may be handed out
    // again. The expired weak pointer is the proof of release, and the repeated request shows that
    // the new object is shared in turn.
    const std::shared_ptr<CFaceBufferImpl> fresh = cache->GetFaceBufferImpl();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(cache->GetFaceBufferImpl(), fresh);
}

TEST(BufferMgrTest, AModelThatFailsToLoadGivesNothingAndIsTriedAgainOnEveryRequest)
{
    BufferCache cache;
    Testing::LogCapture log;
    const NFilepath path(L"Models/Ship.gltf");
    // The count must rise 1, 2, 3. If the failure were remembered, it would stay at 1 on the
    // second request.
    for (int request = 1; request <= 3; ++request) {
        SCOPED_TRACE(request);
        EXPECT_EQ(cache->GetModelBuffer(path), nullptr);
        // No stream loader here: the file cannot be read.
        EXPECT_EQ(log.Count("[CModelBuffer::getNewResource] loadFromStream FAILED. filepath:/models/ship.gltf"), request)
            << log.Text();
        // Releasing between the requests also shows that a path that failed to load does not upset
        // the release.
        cache->ReleaseUnused();
    }
}

TEST(BufferMgrTest, TheCacheLeavesTheReleaseTableWhenItGoes)
{
    // The steps of BufferCache are written out here because the release has to run after Destroy
    // but before the core variables are reset.
    CoreHelper::CoreVars(true);
    CoreHelper::CoreVars().core_thread_id = std::this_thread::get_id();
    CBufferMgr::Create();
    CBufferMgr::Destroy();
    // Would reach the destroyed cache if it had stayed in the table.
    Release_UnusedResources(false);
    CoreHelper::CoreVars(true);
}

class BufferMgrGlTest : public Test::GlTest {};

TEST_F(BufferMgrGlTest, TheQuadIsAUnitTriangleStripWithItsTextureFlippedAgainstY)
{
    BufferCache cache;
    const std::shared_ptr<Gfx::Mesh> quad = cache->GetSharedQuadMesh();
    ASSERT_TRUE(quad);
    EXPECT_EQ(quad->primitive(), Gfx::MeshPrimitive::TriangleStrip);
    EXPECT_EQ(quad->count(), 4);

    // The attribute queries below read the vertex array that is bound, so the quad's own must be
    // bound first.
    glBindVertexArray(quad->id());
    GLint buffer = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    GLint stride = 0;
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    void* offset = nullptr;
    glGetVertexAttribPointerv(1, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
    // A vertex is five floats, three of position and two of texture: 5 * 4 = 20 bytes, with the
    // texture pair starting after 3 * 4 = 12.
    EXPECT_EQ(stride, 20);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(offset), 12u);
    ASSERT_NE(buffer, 0);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(buffer));
    std::array<float, 20> vertices{};
    // OpenGL ES 3 has no call that copies buffer data back, so the vertices are read through a
    // mapping, and copied out before it is unmapped.
    const void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, sizeof(vertices), GL_MAP_READ_BIT);
    ASSERT_NE(mapped, nullptr);
    std::memcpy(vertices.data(), mapped, sizeof(vertices));
    glUnmapBuffer(GL_ARRAY_BUFFER);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    // Each row is x, y, z, u, v. Where y is 0, v is 1, and where y is 1, v is 0, which is the
    // flip. The row order makes the two triangles of the strip.
    const std::array<float, 20> expected{
        0, 0, 0, 0, 1,  //
        0, 1, 0, 0, 0,  //
        1, 0, 0, 1, 1,  //
        1, 1, 0, 1, 0,
    };
    EXPECT_EQ(vertices, expected);
}

TEST_F(BufferMgrGlTest, TheSpriteImplementationAndTheQuadOutliveReleaseUnused)
{
    BufferCache cache;
    // Both handles are weak, so once these statements end the test itself holds neither object. If
    // they survive ReleaseUnused, it is not because of the test.
    const std::weak_ptr<CSpriteBufferImpl> sprite = cache->GetSpriteBufferImpl();
    const std::weak_ptr<Gfx::Mesh> quad = cache->GetSharedQuadMesh();
    ASSERT_FALSE(sprite.expired());
    // The implementation draws the cache's own quad.
    EXPECT_EQ(sprite.lock()->GetQuad(), quad.lock());
    cache->ReleaseUnused();
    ASSERT_FALSE(sprite.expired());
    ASSERT_FALSE(quad.expired());
    EXPECT_EQ(cache->GetSpriteBufferImpl(), sprite.lock());
    EXPECT_EQ(cache->GetSharedQuadMesh(), quad.lock());
}

}  // namespace
}  // namespace zav
