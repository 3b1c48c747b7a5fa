#include "Code/88.Managers/RenderMgr/RenderMgr.h"

namespace zav {

// The objects are not drawn yet: the pass only starts the frame's counts.
void CRenderMgr::Render_Objects(double /*delta_ms*/)
{
    _draw_count = 0;
    _draw_counts_per_name.clear();
    _render_obj_names_this_frame.clear();
}

}  // namespace zav
