#include "Code/88.Managers/RenderMgr/RenderMgr.h"

#include <sstream>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/DefaultFramebuffer.h"
#include "Platform/Gfx/Renderer.h"

namespace zav {

bool CRenderMgr::Init(CoreMath::Vector2i size)
{
    if (size.x() <= 0 || size.y() <= 0)
        return false;
    _render_size = size;
    return true;
}

Gfx::DefaultFramebuffer& CRenderMgr::GetWindowFramebuffer() { return Gfx::defaultFramebuffer; }

void CRenderMgr::Render()
{
    if (!Gfx::Context::hasCurrent())
        return;
    CoreMath::Colour colour(0, 0, 0, CoreMath::Colour::ValOne);
    if (CoreHelper::SysVars_Exists())
        colour = CoreHelper::SysVars().windowClearColour.getCurVal();
    const float one = CoreMath::Colour::ValOne;
    Gfx::defaultFramebuffer.clearColor({colour.r / one, colour.g / one, colour.b / one, colour.a / one});
}

void TVCORE_CHECK_RENDERER_STATUS_IMPL(const char* file, int line)
{
    if (!Gfx::Context::hasCurrent())
        return;
    for (Gfx::Renderer::Error error = Gfx::Renderer::error(); error != Gfx::Renderer::Error::NoError;
         error = Gfx::Renderer::error()) {
        std::ostringstream info;
        info << "\n\ngl error: " << error << "\nFILE:" << ShortenSourcePath(file ? file : "") << "\nLINE:" << line;
        ReportFailedCheck("false", __FILE__, __LINE__, "TVCORE_CHECK_RENDERER_STATUS_IMPL", info.str());
        Os::BreakIfDebuggerPresent(false);
        if (error == Gfx::Renderer::Error::OutOfMemory) {
            CLogMgr::Log(CLogMgr::warning,
                         std::string_view("Gfx::Renderer::Error::OutOfMemory. attempting to release unused resources"));
            Release_UnusedResources(false);
        }
    }
}

}  // namespace zav
