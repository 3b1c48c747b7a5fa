/*
 * Sets up a core, a camera and a renderer around the GL context that is already current, and reads
 * single pixels back for comparison. The managers are singletons, so two hosts must not live at
 * once; the constructor creates them in order of need and the destructor takes them down in
 * reverse.
 */
#include "Support/RenderHost.h"

#include <memory>

#include <gtest/gtest.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Platform/Gfx/DefaultFramebuffer.h"
#include "Platform/Gfx/Framebuffer.h"

namespace zav::Testing {

namespace {

glm::ivec4 PixelOf(Gfx::AbstractFramebuffer& framebuffer, int x, int y)
{
    const CoreMath::Range2Di viewport = framebuffer.viewport();
    const Image::Image2D image = framebuffer.read(viewport);
    // The image has its bottom row first while y counts from the top: in a viewport 16 high, y = 0
    // reads row 15.
    const std::uint8_t* pixel = image.pixel(x, viewport.sizeY() - 1 - y);
    EXPECT_NE(pixel, nullptr) << "pixel (" << x << ", " << y << ") lies outside";
    // No real channel is negative, so -1 cannot pass for a colour in the caller's comparison.
    if (!pixel)
        return glm::ivec4(-1);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

}  // namespace

RenderHost::RenderHost(CoreMath::Vector2i render_size)
{
    CoreHelper::CoreVars(true);
    CoreHelper::CoreVars().app_type = 3;
    // The engine state goes in before the camera manager is made, because that takes the camera
    // entity.
    CoreMgr::Create(&app).vnstates.push_back(std::make_shared<VNState>());
    CCameraMgr& camera = CCameraMgr::Create(CoreHelper::Entities().pCamera);
    camera.setBackbufferSize(render_size);
    // The core's draw recomputes them before every frame.
    camera.RecomputeMatrices();
    EXPECT_TRUE(CRenderMgr::Create().Init(render_size.x(), render_size.y()));
}

RenderHost::~RenderHost()
{
    CRenderMgr::Destroy();
    CCameraMgr::Destroy();
    // The core was given a pointer to app; members are destroyed after this body, so app is still
    // there for it.
    CoreMgr::Destroy();
    CoreHelper::CoreVars(true);
}

CRenderMgr& RenderHost::Render() const { return CRenderMgr::GetInstance(); }
CCameraMgr& RenderHost::Camera() const { return CCameraMgr::GetInstance(); }
SysVars& RenderHost::Vars() const { return CoreHelper::SysVars(); }
Entities& RenderHost::Ents() const { return CoreHelper::Entities(); }

glm::ivec4 RenderHost::WindowPixel(int x, int y) { return PixelOf(Gfx::defaultFramebuffer, x, y); }

glm::ivec4 RenderHost::TargetPixel(RenderBuffer& target, int x, int y) { return PixelOf(target.GetFramebuffer(), x, y); }

}  // namespace zav::Testing
