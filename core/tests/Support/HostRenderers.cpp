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
    CBufferMgr::Create();
    if (!CShaderMgr::Create().Init())
        return;
    CCameraMgr::GetInstance().setBackbufferSize(renderSize);
    _valid = CRenderMgr::Create().Init(renderSize.x(), renderSize.y());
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
