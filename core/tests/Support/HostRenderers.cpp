#include "Support/HostRenderers.h"

#include <gtest/gtest.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Platform/Gfx/Framebuffer.h"

namespace zav::Testing {

HostRenderers::HostRenderers(CoreMath::Vector2i renderSize)
{
    CoreHelper::CoreVars().viewport_size = renderSize;
    // The player's core has made these already; the headless host has not.
    if (!CBufferMgr::Exists())
        CBufferMgr::Create();
    if (!CShaderMgr::Exists() && !CShaderMgr::Create().Init())
        return;
    CCameraMgr::GetInstance().setBackbufferSize(renderSize);
    CRenderMgr& render = CRenderMgr::Exists() ? CRenderMgr::GetInstance() : CRenderMgr::Create();
    _valid = render.Init(renderSize.x(), renderSize.y());
}

HostRenderers::~HostRenderers()
{
    CRenderMgr::Destroy();
    CShaderMgr::Destroy();
    CBufferMgr::Destroy();
}

bool HostRenderers::Render() const
{
    CCameraMgr::GetInstance().RecomputeMatrices();
    return CRenderMgr::GetInstance().Render();
}

Image::Image2D HostRenderers::Frame() const
{
    EXPECT_TRUE(Render());
    Gfx::Framebuffer& target = CRenderMgr::GetInstance().GetBufferMain()->GetFramebuffer();
    return target.read(target.viewport());
}

}  // namespace zav::Testing
