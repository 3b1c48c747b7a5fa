/*
 * Plans a frame and then draws it. PlanFrame gathers the objects of each screen space, sorts them
 * and decides for each layer whether it needs a target of its own and a depth test; Render_Objects
 * carries the plan out, from the background through the layers to the cursor. Render_Layer picks
 * the target and Render_SortedList draws the objects, opening further targets for render parents
 * and the automatic shader. Those targets nest on _bound_buffers, so each one pushed has to be
 * finished before the one beneath it. The lists hold plain pointers, so the objects must stay
 * alive until the plan has been drawn.
 */
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include <glm/mat4x4.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/Camera/NAxes.h"
#include "Code/80.Obj/Camera/NGrid.h"
#include "Code/80.Obj/System/Cursor/NCursor.h"
#include "Code/81.Components/Collider/Collider.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/LogMgr/LogClockPassed.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/RenderMgr/RenderOrder.h"
#include "Code/88.Managers/RenderMgr/SortPoint.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderPipelineBatch.h"

namespace zav {

namespace {

// How a layer (a screen space, the whole screen) is composited: its colour and its effects. One
// without these components is composited plainly.
struct LayerLook {
    CoreMath::Colour colour = CoreMath::Colour::White;
    std::vector<NShader*> effects;
};

// Composited in opaque white without effects: compositing changes nothing of the layer itself.
bool IsPlain(const CoreMath::Colour& colour, const std::vector<NShader*>& effects)
{
    return colour == CoreMath::Colour::White && effects.empty();
}

// A null layer keeps the defaults, white and no effects, and so does each component that is
// absent. That makes it plain in the sense of IsPlain.
LayerLook LookOf(NObj* layer)
{
    LayerLook look;
    if (!layer)
        return look;
    NState_Abstract& state = layer->GetAbstractState(NStateGetMethod::GET);
    if (const CColour* colour = state.TryGetComponent<CColour>())
        look.colour = colour->GetRawVal();
    if (const CShaderCtrl* shaders = state.TryGetComponent<CShaderCtrl>())
        look.effects = shaders->GetActiveShaders();
    return look;
}

bool IsOnCamera(const CRenderable* renderable)
{
    return renderable && renderable->_camera_relationship == CameraRelationship::on_camera;
}

// An object without a renderable counts as harmless, since Render_SortedList skips it and it
// cannot alter the picture's alpha.
bool KeepsOpaque(NObj& obj)
{
    const CRenderable* renderable = obj.GetAbstractState(NStateGetMethod::GET).TryGetComponent<CRenderable>();
    return !renderable || renderable->blendMode.KeepsOpaque();
}

// What the screen layer itself draws: the debug lines and the sky box draw in whatever blending
// they find, the cursor in its own.
bool ScreenLayerKeepsOpaque(const Entities& entities, const NObj* skybox)
{
    const CoreVariables& core = CoreHelper::CoreVars();
    if (core.show_axes_and_grid || core.show_colliders || skybox)
        return false;
    // With no cursor the screen layer adds nothing at this point, so the picture stays opaque.
    return !entities.pMouseCursor || KeepsOpaque(*entities.pMouseCursor);
}

// The one depth that every pixel of a plain sprite's quad gets: its matrix is orthographic and its
// depth does not vary with x and y, so the quad (z = 0) lies at the matrix's depth offset exactly, on
// the graphics side too. Empty for anything else.
std::optional<float> FlatQuadDepth(NObj& obj, const CRenderable& renderable)
{
    if (!obj.DrawsOneSpriteQuad() || !CCameraMgr::Exists())
        return std::nullopt;
    CTransform* transform = obj.GetAbstractState(NStateGetMethod::GET).TryGetComponent<CTransform>();
    if (!transform)
        return std::nullopt;
    const glm::mat4 m =
        CCameraMgr::GetInstance().GetTransformationProjectionMatrix(*transform, renderable._camera_relationship);
    // In glm the first index is the column. m[0][2] and m[1][2] are what x and y add to the depth,
    // m[0][3] and m[1][3] what they add to w. With these at 0 and m[3][3] at 1, the divide by w
    // changes nothing and m[3][2] alone is the depth. The z column needs no test because the quad
    // has z = 0.
    if (m[0][2] != 0.0f || m[1][2] != 0.0f || m[0][3] != 0.0f || m[1][3] != 0.0f || m[3][3] != 1.0f)
        return std::nullopt;
    return m[3][2];
}

// Where the run of particles that starts at `first` ends: each drawn normally with an effect, all of
// one maker. Wireframes would be drawn between them, so there is no run while they show.
size_t MakerParticleRunEnd(const std::vector<NObj*>& list, size_t first)
{
    // Returning first means a run of length 0, which the caller takes as nothing to batch.
    if (CoreHelper::CoreVars().show_bounding_boxes)
        return first;
    const NObj* maker = nullptr;
    size_t end = first;
    for (; end < list.size(); ++end) {
        NObj& obj = *list[end];
        if (obj.getNType() != NType::particle || obj.GetRunState() != NRunState::running)
            break;
        NState_Abstract& state = obj.GetAbstractState(NStateGetMethod::GET);
        const CRenderable* renderable = state.TryGetComponent<CRenderable>();
        const CShaderCtrl* shaders = state.TryGetComponent<CShaderCtrl>();
        const CNode* node = state.TryGetComponent<CNode>();
        const NObj* parent = node ? node->GetParent() : nullptr;
        // The first particle fixes the maker, and later ones must share it. For particles of
        // makers A, A, B starting at index 0 the result is 2, one past the last that fits.
        if (!renderable || renderable->getRenderType() != RenderType::normal || !shaders ||
            shaders->GetActiveShaders().empty() || !parent || (maker && parent != maker))
            break;
        maker = parent;
    }
    return end;
}

}  // namespace

// Turns the current settings and scene into a plan without drawing. Lists gathered earlier may be
// passed in and are moved out of collected, so they can be used once; where none is usable the
// tree is walked here. The plan stays invalid when there are no system variables or entities, and
// Render_Objects then draws nothing.
CRenderMgr::FramePlan CRenderMgr::PlanFrame(CollectedScene* collected)
{
    FramePlan plan;
    Entities* entities = Entities::Current();
    if (!CoreHelper::SysVars_Exists() || !entities)
        return plan;
    plan.valid = true;
    SysVars& vars = CoreHelper::SysVars();
    plan.skybox = collected ? collected->skybox : CObjHelper::getObjWithNType(NType::sysSkybox);

    const SysVars::DistanceFilterObj& filter_var = vars.render_filter_from_obj.getCurVal();
    // Copied before the reset below, which may change what filter_var refers to.
    const DistanceFilter filter{filter_var.distance_squared, filter_var.includes_z};
    if (_render_filter_ref.Refresh(filter_var.name) == NObjRefResult::lost) {
        // Once gone, the name is not searched for again on every frame.
        vars.render_filter_from_obj.setCurVal(vars.render_filter_from_obj.getDefaultVal()).name.clear();
    }
    // The walk depends on nothing else that the refresh may change.
    if (collected && collected->filter_obj != _render_filter_ref.Get().get())
        collected = nullptr;

    // A layer drawn straight into the picture beneath gives what compositing it would while that
    // picture stays opaque; the automatic shader's range keeps every layer on its own target.
    const bool straight =
        vars.clear.getCurVal().a >= CoreMath::Colour::ValOne && !vars.shader_auto_applied.getCurVal().shader;
    const LayerLook screen = LookOf(vars.screen.get());
    plan.screen_colour = screen.colour;
    plan.screen_effects = screen.effects;
    // The screen layer has to pass the same tests as the others, and what it draws itself must
    // leave the picture opaque too.
    plan.screen_straight = straight && IsPlain(screen.colour, screen.effects) && ScreenLayerKeepsOpaque(*entities, plan.skybox.get());

    const bool depth = vars.use_depth_test.getCurVal();
    const auto add_layer = [&](std::vector<NObj*>&& list, const LayerLook& look) {
        LayerPlan& layer = plan.layers.emplace_back();
        layer.colour = look.colour;
        layer.effects = look.effects;
        // One object whose blending would not keep the picture opaque is enough to give the whole
        // layer its own target.
        layer.straight = straight && IsPlain(look.colour, look.effects) &&
                         std::all_of(list.begin(), list.end(), [](NObj* obj) { return KeepsOpaque(*obj); });
        // Sorting comes before the depth decision, because DrawsInDepthOrder judges the list in
        // the order it will be drawn. The list is moved into the plan only after both have used
        // it.
        SortRenderables(list);
        // Objects are depth-tested among themselves as in a target of their own, unless the order
        // already makes every test pass.
        layer.depth = depth && !DrawsInDepthOrder(list);
        layer.list = std::move(list);
    };
    // A copy: drawing must not change the stack, but if it did this walk stays valid.
    const SysVars::ScreenspaceStack screenspaces = vars.screenSpaceStack.getCurVal();
    // Counts the collected lists used so far. They are matched by position: with two screen
    // spaces, lists 0 and 1 belong to them and list 2 to the objects outside.
    size_t taken = 0;
    const auto collected_layer = [&]() -> std::vector<NObj*>* {
        return collected && taken < collected->layers.size() ? &collected->layers[taken++] : nullptr;
    };
    for (const std::shared_ptr<Screenspace>& screenspace : screenspaces) {
        // An empty entry uses up no collected list, so whoever fills collected has to skip such
        // entries as well or the later lists would shift.
        if (!screenspace)
            continue;
        std::vector<NObj*> list;
        if (std::vector<NObj*>* layer = collected_layer())
            list = std::move(*layer);
        else
            CollectRenderables(entities->pRoot.get(), screenspace->GetState(NStateGetMethod::GET)._aliases, filter,
                               _render_filter_ref, list);
        add_layer(std::move(list), LookOf(screenspace.get()));
    }
    // The objects outside the screen spaces: neither filter applies.
    std::vector<NObj*> list;
    if (std::vector<NObj*>* layer = collected_layer())
        list = std::move(*layer);
    else if (entities->pAux)
        CollectRenderables(entities->pAux.get(), {}, filter, NObjRef{}, list);
    // Added even when the list is empty, and with a plain look, as these objects belong to no
    // screen space that could give them a colour or effects.
    add_layer(std::move(list), LayerLook{});
    return plan;
}

// True when the frame can be drawn without any target of its own and without depth tests between
// objects. A render parent rules that out, since Render_SortedList asks for a separate target for
// it.
bool CRenderMgr::FramePlan::AllStraight() const
{
    if (!valid || !screen_straight)
        return false;
    for (const LayerPlan& layer : layers) {
        if (!layer.straight || layer.depth)
            return false;
        for (NObj* obj : layer.list) {
            const CRenderable* renderable = obj->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CRenderable>();
            if (renderable && renderable->getRenderType() == RenderType::render_parent)
                return false;
        }
    }
    return true;
}

const SceneLights& CRenderMgr::LightsForModels()
{
    // Outside a pass the lights are gathered anew on each call. Inside one, the first call gathers
    // them and later calls share the result. The reference returned is good only until the next
    // gathering or reset.
    if (_object_passes == 0 || !_pass_lights)
        _pass_lights = SceneLights::Gather();
    return *_pass_lights;
}

// Draws the plan from back to front. The counters are cleared before the plan is tested, so an
// invalid plan leaves them at zero and not at the last frame's values.
void CRenderMgr::Render_Objects(const FramePlan& plan, double delta_ms)
{
    LogClockPassed clock("Render_Objects", 1000.0f);
    _draw_count = 0;
    _draw_counts_per_name.clear();
    _render_obj_names_this_frame.clear();
    Entities* entities = Entities::Current();
    if (!plan.valid || !entities)
        return;
    // The lights of the last pass are no longer this one's.
    if (_object_passes == 0)
        _pass_lights.reset();
    ++_object_passes;
    // The destructor lowers the count on every way out of the function, an exception included. A
    // count left too high would keep old lights in use.
    struct PassEnd {
        int32_t& passes;
        ~PassEnd() { --passes; }
    } pass_end{_object_passes};

    // False both when the plan wants no screen target and when pushing one fails. In either case
    // drawing goes straight into what is bound, and nothing is composited at the end.
    const bool screen_pushed = !plan.screen_straight && PushLayer(GetBufferScreen());
    if (!screen_pushed)
        BeginStraightLayer(false);
    RenderBackgroundObjects(delta_ms, plan.skybox.get());
    for (const LayerPlan& layer : plan.layers)
        Render_Layer(layer, delta_ms);

    // The layers leave behind the depth mode of their last object, so it is set again before the
    // collider outlines and the cursor, which belong on top.
    ApplyDepthMode(0);
    if (CoreHelper::CoreVars().show_colliders) {
        for (const std::shared_ptr<NObj>& obj :
             CObjHelper::getObjsWithNTypes({NType::tilemap_cg, NType::tilemap_char, NType::collider_rect})) {
            CCollider* collider = obj->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CCollider>();
            if (collider && collider->IsActive())
                collider->RenderDebug();
        }
    }
    if (entities->pMouseCursor)
        entities->pMouseCursor->DrawObj(delta_ms);

    // Finishes only what was pushed above, so the stack of targets ends as it began.
    if (screen_pushed)
        FinishBufferForRendering(_buffer_screen, std::nullopt, plan.screen_colour, plan.screen_effects,
                                 BlendMode::BlendAlpha());
}

// A layer that is not straight is drawn into its own target and then composited with its colour
// and effects, even if its list is empty, because the effects may still have something to show. If
// that target cannot be pushed, the objects are drawn straight instead.
void CRenderMgr::Render_Layer(const LayerPlan& layer, double delta_ms)
{
    if (!layer.straight && PushLayer(GetBufferSpare00())) {
        Render_SortedList(layer.list, delta_ms);
        FinishBufferForRendering(_buffer_spare_00, std::nullopt, layer.colour, layer.effects,
                                 BlendMode::BlendAlpha());
        return;
    }
    if (layer.list.empty())
        return;
    BeginStraightLayer(layer.depth);
    Render_SortedList(layer.list, delta_ms);
    EndStraightLayer();
}

// Tells whether the depth test could be left out, which holds when each depth drawn is no farther
// than the one before. Depths of 0.8, 0.5, 0.5 give true; 0.5 followed by 0.8 gives false, as the
// second object would be hidden in part.
bool CRenderMgr::DrawsInDepthOrder(const std::vector<NObj*>& sorted)
{
    // The nearest depth drawn so far; the depth buffer starts cleared to the farthest.
    float nearest = 1.0f;
    for (NObj* obj : sorted) {
        const CRenderable* renderable = obj->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CRenderable>();
        // Render_SortedList draws on-camera objects in another depth mode and skips those without
        // a renderable, so neither takes part in the comparison.
        if (!renderable || IsOnCamera(renderable))
            continue;
        const RenderType type = renderable->getRenderType();
        // These draw nothing in this list: a child of a render parent is drawn with its parent's
        // subtree.
        if (type == RenderType::child_of_render_parent || (type == RenderType::normal && obj->DrawsNothing()))
            continue;
        // A type other than normal, such as a render parent, has no single depth here and so makes
        // the answer false.
        const std::optional<float> depth =
            type == RenderType::normal ? FlatQuadDepth(*obj, *renderable) : std::nullopt;
        // Written so that a depth that is not a number fails too.
        if (!depth || !(*depth <= nearest))
            return false;
        nearest = *depth;
    }
    return true;
}

void CRenderMgr::RenderBackgroundObjects(double delta_ms)
{
    // The temporary owner returned by the lookup lives until the end of this statement, so the
    // plain pointer stays valid for the whole call.
    RenderBackgroundObjects(delta_ms, CObjHelper::getObjWithNType(NType::sysSkybox).get());
}

// Draws axes, grid and sky box in that order, before any layer. The sky box is passed in so that
// the one found while planning is used without a second search.
void CRenderMgr::RenderBackgroundObjects(double delta_ms, NObj* skybox)
{
    ApplyDepthMode(2);
    if (const Entities* entities = Entities::Current()) {
        if (entities->pAxes)
            entities->pAxes->DrawObj(delta_ms);
        if (entities->pGrid)
            entities->pGrid->DrawObj(delta_ms);
    }
    if (skybox)
        skybox->DrawObj(delta_ms);
}

// Walks the tree depth first and adds a parent ahead of its children. An object that is not
// running or not renderable ends the walk for its whole subtree, whereas one turned down by the
// distance or name filter is only left out itself and its children are still visited. The root
// node is passed through without being listed.
void CRenderMgr::CollectRenderables(NObj* object, const std::set<std::wstring>& names, const DistanceFilter& filter,
                                    const NObjRef& reference, std::vector<NObj*>& list)
{
    if (!object || object->GetRunState() != NRunState::running)
        return;
    NState_Abstract& state = object->GetAbstractState(NStateGetMethod::GET);
    if (object->getNType() != NType::root) {
        const CRenderable* renderable = state.TryGetComponent<CRenderable>();
        if (!renderable || !renderable->IsRenderable())
            return;
        bool collect = true;
        const std::shared_ptr<NObj>& filter_obj = reference.Get();
        // The distance is tested here only for a filter that leaves z out, and not for on-camera
        // objects, whose positions are not in the world. If either side lacks a transform the
        // object is kept.
        if (filter_obj && !filter.includes_z && !IsOnCamera(renderable)) {
            NState_Abstract& filter_state = filter_obj->GetAbstractState(NStateGetMethod::GET);
            if (state.HasComponent<CTransform>() && filter_state.HasComponent<CTransform>()) {
                const CoreMath::Vector3f a = obj_sort_point_xyr(state);
                const CoreMath::Vector3f b = obj_sort_point_xyr(filter_state);
                const double dx = static_cast<double>(a.x()) - b.x();
                const double dy = static_cast<double>(a.y()) - b.y();
                // Squares are compared, so no root is needed, and the limit itself counts as
                // inside: with distance_squared at 10000, an offset of (60, 80) is kept and (61,
                // 80), which gives 10121, is not.
                collect = dx * dx + dy * dy <= filter.distance_squared;
            }
        }
        // An empty set of names means no filtering by screen space. An object without a location
        // passes for every set.
        if (collect && !names.empty()) {
            if (const CLocation* location = state.TryGetComponent<CLocation>())
                collect = names.contains(location->GetScreenspaceName());
        }
        if (collect)
            list.push_back(object);
    }
    const CNode* node = state.TryGetComponent<CNode>();
    if (!node)
        return;
    // Collecting only reads the tree: no copy of the list.
    for (const std::shared_ptr<NObj>& child : node->GetChildren())
        CollectRenderables(child.get(), names, filter, reference, list);
}

// Follows the same path as CollectRenderables and reports whether it would meet a running object
// that is switched off as not renderable. The search stops at the first one; objects that are not
// running or have no renderable give false, along with their subtrees.
bool CRenderMgr::LeavesOutOfPicture(NObj* object)
{
    if (!object || object->GetRunState() != NRunState::running)
        return false;
    NState_Abstract& state = object->GetAbstractState(NStateGetMethod::GET);
    if (object->getNType() != NType::root) {
        const CRenderable* renderable = state.TryGetComponent<CRenderable>();
        if (!renderable)
            return false;
        if (!renderable->IsRenderable())
            return true;
    }
    const CNode* node = state.TryGetComponent<CNode>();
    if (!node)
        return false;
    for (const std::shared_ptr<NObj>& child : node->GetChildren())
        if (LeavesOutOfPicture(child.get()))
            return true;
    return false;
}

// Draws a sorted list into the bound target. Along the way it keeps two spans open across objects:
// a batch for the effects of one maker's particles, and the target of the automatic shader. Both
// may still be open when the list runs out and are closed after the loop.
void CRenderMgr::Render_SortedList(const std::vector<NObj*>& list, double delta_ms)
{
    const SysVars::AutoShader auto_shader =
        CoreHelper::SysVars_Exists() ? CoreHelper::SysVars().shader_auto_applied.getCurVal() : SysVars::AutoShader{};
    const float lowest = static_cast<float>(auto_shader.layer_min);
    const float highest = static_cast<float>(auto_shader.layer_max);
    // The highest layer drawn inside the range; only read once something in it was drawn.
    float last = -std::numeric_limits<float>::infinity();
    bool active = false;
    size_t auto_depth = 0;
    const bool record_names = CoreHelper::CoreVars().app_type == 3;
    // The effect draws of a maker's particles that follow one another go into one batch.
    ShaderPipelineBatch* batch = nullptr;
    size_t batch_end = 0;

    for (size_t index = 0; index != list.size(); ++index) {
        NObj* obj = list[index];
        // Done ahead of every skip below, so the batch is closed before the first object after the
        // run is drawn, whatever happens to the particles inside it.
        if (batch && index >= batch_end) {
            batch->End();
            batch = nullptr;
        }
        if (!batch && !auto_shader.shader) {
            batch_end = MakerParticleRunEnd(list, index);
            // A single particle gains nothing from a batch. A run from index 4 to 7 begins one for
            // 3 objects, and it is ended when index 7 is reached. The number is an upper bound, as
            // a particle may have stopped by the time it is drawn.
            if (batch_end - index >= 2) {
                batch = &GetPipelineBatch();
                batch->Begin(batch_end - index);
            }
        }
        // It may have ended since it was collected.
        if (obj->GetRunState() != NRunState::running)
            continue;
        NState_Abstract& state = obj->GetAbstractState(NStateGetMethod::GET);
        const CRenderable* renderable = state.TryGetComponent<CRenderable>();
        if (!renderable)
            continue;
        const RenderType type = renderable->getRenderType();
        if (type == RenderType::child_of_render_parent)
            continue;
        CTransform* transform = state.TryGetComponent<CTransform>();
        // The layer only matters to the automatic shader's range.
        if (transform && auto_shader.shader) {
            const float r = transform->GetWorldR();
            // Both limits are inside the range. With a range of 10 to 20 and layers 5, 12, 18, 25,
            // the target is opened at 12, last rises to 18, and the target is composited before 25
            // is drawn.
            if (lowest <= r && r <= highest) {
                last = std::max(r, last);
                if (!active && auto_shader.shader && PushLayer(GetBufferShaderAuto())) {
                    active = true;
                    // The stack's size right after the push lets EndAutoShader see whether this
                    // target is still the topmost one.
                    auto_depth = _bound_buffers.size();
                }
            } else if (r > highest && active) {
                EndAutoShader(last, auto_depth);
                active = false;
            }
        }
        if (record_names)
            _render_obj_names_this_frame.insert(obj->getName());
        // Set anew for each object, since neighbours in the list may differ and drawing may change
        // the mode.
        ApplyDepthMode(IsOnCamera(renderable) ? 0 : 1);
        if (type == RenderType::render_parent) {
            // Without a target of its own the subtree is drawn where it stands.
            const bool pushed = PushLayer(GetBufferSpare01());
            RenderParentSubtree(*obj, delta_ms);
            if (!pushed)
                continue;
            // Without a transform or a colour the subtree is composited flat and opaque.
            const std::optional<float> depth = transform ? std::optional<float>(transform->GetWorldR()) : std::nullopt;
            const CColour* colour = state.TryGetComponent<CColour>();
            // Only the alpha of the parent's colour is used for compositing; red, green and blue
            // stay at full so that the subtree's colours are not tinted.
            const float alpha = colour ? colour->GetRawVal().a : CoreMath::Colour::ValOne;
            const float one = CoreMath::Colour::ValOne;
            FinishBufferForRendering(_buffer_spare_01, depth, CoreMath::Colour(one, one, one, alpha), {},
                                     BlendMode::BlendAlpha());
        } else if (type == RenderType::normal) {
            obj->DrawObj(delta_ms);
        }
    }
    if (batch)
        batch->End();
    if (active)
        EndAutoShader(last, auto_depth);
}

// Runs the automatic shader first and then looks at the stack. If the target is still on top at
// the recorded depth, it was not finished on the way and is composited plainly here, so that its
// content is not lost and the stack stays balanced.
void CRenderMgr::EndAutoShader(float last_rendered_layer, size_t pushed_depth)
{
    FinishAutoShaderForRendering(last_rendered_layer);
    if (_bound_buffers.size() == pushed_depth && _bound_buffers.back() == _buffer_shader_auto)
        FinishBufferForRendering(_buffer_shader_auto, last_rendered_layer, CoreMath::Colour::White, {},
                                 BlendMode::BlendAlpha());
}

// Puts the list into drawing order in place, by camera position and the sorting settings. Without
// a camera or system variables the context keeps its defaults.
void CRenderMgr::SortRenderables(std::vector<NObj*>& list)
{
    if (list.empty())
        return;
    RenderOrderContext context;
    if (const Entities* entities = Entities::Current()) {
        if (const std::shared_ptr<NObj> camera = entities->GetCameraObj()) {
            if (CTransform* transform =
                    camera->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CTransform>())
                context.camera_point = transform->getWorldSortPoint_XYR();
        }
    }
    if (CoreHelper::SysVars_Exists()) {
        SysVars& vars = CoreHelper::SysVars();
        context.object_sort_by_camera_z = vars.object_sort_by_camera_z.getCurVal();
        context.object_sort_on_camera_to_front = vars.object_sort_on_camera_to_front.getCurVal();
    }

    // Keys once per object, not once per comparison. The list comes in the order of the tree's walk.
    std::vector<std::pair<RenderSortKey, NObj*>> keyed;
    keyed.reserve(list.size());
    for (size_t at = 0; at < list.size(); ++at) {
        NObj* obj = list[at];
        NState_Abstract& state = obj->GetAbstractState(NStateGetMethod::GET);
        const bool on_camera = IsOnCamera(state.TryGetComponent<CRenderable>());
        // The position in the list goes into each key, because std::sort gives no promise about
        // the order of elements that compare equal.
        keyed.emplace_back(state.HasComponent<CTransform>()
                               ? RenderSortKey::Make(context, obj_sort_point_xyr(state), on_camera, at)
                               : RenderSortKey::MakeWithoutTransform(on_camera, at),
                           obj);
    }
    std::sort(keyed.begin(), keyed.end(),
              [&context](const auto& a, const auto& b) { return CompareRenderOrder(context, a.first, b.first); });
    for (size_t i = 0; i < keyed.size(); ++i)
        list[i] = keyed[i].second;
}

// Draws a render parent and everything below it that can be rendered. The empty name set and the
// empty reference switch both filters off, so the subtree is drawn whole. Children of the type
// that Render_SortedList skips are drawn here.
void CRenderMgr::RenderParentSubtree(NObj& parent, double delta_ms)
{
    std::vector<NObj*> list;
    const SysVars::DistanceFilterObj filter_var =
        CoreHelper::SysVars_Exists() ? CoreHelper::SysVars().render_filter_from_obj.getCurVal()
                                     : SysVars::DistanceFilterObj{};
    CollectRenderables(&parent, {}, DistanceFilter{filter_var.distance_squared, filter_var.includes_z}, NObjRef{},
                       list);
    SortRenderables(list);
    // Objects are drawn directly, without batches or further targets, so a render parent nested in
    // this subtree shares the target of the outer one.
    for (NObj* obj : list)
        obj->DrawObj(delta_ms);
}

}  // namespace zav
