#include "Support/DrawingHost.h"

#include "Code/00.Core/CoreHelper.h"

namespace zav::Testing {

bool DrawingHost::Start()
{
    if (!gl.valid() || !host.Start("// the benchmark's lines come from the code\n"))
        return false;
    CoreHelper::CoreVars().viewport_size = CoreMath::Vector2i(1280, 720);
    renderers = std::make_unique<HostRenderers>(CoreHelper::CoreVars().viewport_size);
    host.Step();
    return true;
}

bool DrawingHost::DrawFrame() const { return renderers && renderers->valid() && renderers->Render(); }

}  // namespace zav::Testing
