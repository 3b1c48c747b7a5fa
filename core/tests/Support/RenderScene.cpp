/*
 * Adds the buffer and shader managers to a render host and draws whole frames of test sprites hung
 * under the scene root. Sprites go in through Add, Frame draws them, and the pixel and name
 * readers then report on that latest frame. The host is a member, so it is ready before the
 * constructor's body runs and is taken down after the destructor's.
 */
#include "Support/RenderScene.h"

#include "Code/00.Core/Entities.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/81.Components/Node.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"

namespace zav::Testing {

RenderScene::RenderScene(CoreMath::Vector2i render_size) : host(render_size)
{
    CBufferMgr::Create();
    CShaderMgr::Create().Init();
}

RenderScene::~RenderScene()
{
    // The objects go with the engine state; their GL parts before the managers they came from.
    host.Ents().pRoot->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>().GetChildrenMod().clear();
    CShaderMgr::Destroy();
    CBufferMgr::Destroy();
}

std::shared_ptr<TestSprite> RenderScene::Add(const std::wstring& name, TestSprite* parent)
{
    auto sprite = std::make_shared<TestSprite>(name);
    // The sprite keeps a plain pointer to the scene's log, so one that a test still holds must not
    // draw after the scene is gone.
    sprite->drawLog = &drawLog;
    if (parent)
        parent->Attach(sprite);
    else
        host.Ents().pRoot->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>().AddChild(sprite);
    return sprite;
}

bool RenderScene::Frame()
{
    drawLog.clear();
    CCameraMgr::GetInstance().RecomputeMatrices();
    return host.Render().Render();
}

glm::ivec4 RenderScene::Pixel(int x, int y) const
{
    // Reads the render manager's main buffer, not the window.
    return RenderHost::TargetPixel(*host.Render().GetBufferMain(), x, y);
}

std::vector<std::wstring> RenderScene::DrawnNames() const
{
    const auto& names = host.Render().GetRenderObjNamesThisFrame();
    // Returns a copy, so a test can hold one frame's names against a later frame's.
    return {names.begin(), names.end()};
}

}  // namespace zav::Testing
