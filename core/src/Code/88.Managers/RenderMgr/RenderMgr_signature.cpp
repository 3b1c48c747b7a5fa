/*
 * Decides whether a frame has to be drawn again by reducing what the picture depends on to a
 * FrameSignature and comparing it with the stored one. CollectScene gathers the objects layer by
 * layer, SignHead signs settings, cameras and special objects, and SignFrame joins the two.
 * RenderIfChanged runs that chain, replaces _drawn_signature and hands the same collected scene to
 * RenderFrame, so the tree is not collected twice. It also fills _main_frame, which
 * MainHoldsPicture later compares with a fresh head and the current edit count.
 */
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/Camera/NAxes.h"
#include "Code/80.Obj/Camera/NGrid.h"
#include "Code/80.Obj/System/Cursor/NCursor.h"
#include "Code/81.Components/Renderable.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/SceneEdits.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/DefaultFramebuffer.h"

namespace zav {

namespace {

// The leading count makes the boundary between lists part of the signature: layers {A, B}, {C}
// sign as 2, A, B, 1, C, while {A}, {B, C} sign as 1, A, 2, B, C.
void AddObjects(FrameSignature& signature, const std::vector<NObj*>& list)
{
    signature.Add(static_cast<std::uint64_t>(list.size()));
    for (NObj* obj : list)
        signature.AddObject(*obj);
}

// The pointer is signed even when null, so an object that appears, vanishes or is replaced by
// another changes the signature.
void AddIfPresent(FrameSignature& signature, NObj* obj)
{
    signature.Add(static_cast<const void*>(obj));
    if (obj)
        signature.AddObject(*obj);
}

}  // namespace

// Gives one layer per non-null screen space in stack order, then one last layer for the pAux tree:
// a stack of three with one null entry gives three layers. Without SysVars or Entities the scene
// has no layers at all.
CRenderMgr::CollectedScene CRenderMgr::CollectScene()
{
    CollectedScene scene;
    Entities* entities = Entities::Current();
    if (!CoreHelper::SysVars_Exists() || !entities)
        return scene;
    SysVars& vars = CoreHelper::SysVars();
    const SysVars::DistanceFilterObj& filter_var = vars.render_filter_from_obj.getCurVal();
    const DistanceFilter filter{filter_var.distance_squared, filter_var.includes_z};
    scene.filter_obj = _render_filter_ref.Get().get();
    scene.skybox = CObjHelper::getObjWithNType(NType::sysSkybox);
    // Taken by value, so the loop keeps its own list and its own references to the screen spaces
    // while objects are collected.
    const SysVars::ScreenspaceStack screenspaces = vars.screenSpaceStack.getCurVal();
    for (const std::shared_ptr<Screenspace>& screenspace : screenspaces) {
        if (!screenspace)
            continue;
        const std::set<std::wstring>& names = screenspace->GetState(NStateGetMethod::GET)._aliases;
        CollectRenderables(entities->pRoot.get(), names, filter, _render_filter_ref, scene.layers.emplace_back());
    }
    // The objects outside the screen spaces: neither filter applies.
    std::vector<NObj*>& outside = scene.layers.emplace_back();
    // Without pAux the last layer stays in place but empty, and signs as a count of 0.
    if (entities->pAux)
        CollectRenderables(entities->pAux.get(), {}, filter, NObjRef{}, outside);
    return scene;
}

FrameSignature CRenderMgr::SignFrame()
{
    const CollectedScene scene = CollectScene();
    return SignFrame(scene);
}

// The head is closed even when no objects follow, so Head() can be taken from the result in either
// case.
FrameSignature CRenderMgr::SignFrame(const CollectedScene& scene)
{
    FrameSignature signature;
    const bool objects = SignHead(signature, scene.skybox.get());
    signature.EndHead();
    if (!objects)
        return signature;
    for (const std::vector<NObj*>& layer : scene.layers)
        AddObjects(signature, layer);
    // Entities is not null here, since SignHead returned true. The cursor is signed after the
    // head, so a change to it alone alters the full signature but leaves the head equal;
    // MainHoldsPicture therefore tests the cursor separately.
    AddIfPresent(signature, Entities::Current()->pMouseCursor.get());
    return signature;
}

// Returns true only when the signatures of the layers' objects should follow. SignFrame and
// MainHoldsPicture both build their heads here, which is what makes the two comparable.
bool CRenderMgr::SignHead(FrameSignature& signature, NObj* skybox)
{
    signature.Add(_render_size);
    const CoreMath::Range2Di& viewport = Gfx::defaultFramebuffer.viewport();
    signature.Add(CoreMath::Vector2i(viewport.min.x, viewport.min.y));
    signature.Add(CoreMath::Vector2i(viewport.max.x, viewport.max.y));
    Entities* entities = Entities::Current();
    // Signed before the null test, so a switch to another Entities, or to none, counts as a
    // change.
    signature.Add(static_cast<const void*>(entities));
    if (!CoreHelper::SysVars_Exists() || !entities)
        return false;
    SysVars& vars = CoreHelper::SysVars();
    // While drawing is held no object is drawn: what they look like cannot change the picture.
    if (!vars.allow_render.getCurVal()) {
        signature.Add(false);
        return false;
    }
    signature.Add(true);
    signature.Add(vars.clear.getCurVal());
    signature.Add(vars.windowClearColour.getCurVal());
    signature.Add(vars.use_depth_test.getCurVal());
    signature.Add(vars.object_sort_by_camera_z.getCurVal());
    signature.Add(vars.object_sort_on_camera_to_front.getCurVal());
    signature.Add(static_cast<std::int32_t>(vars.imageDefaultQuality.getCurVal()));
    signature.Add(vars.light_mode.getCurVal());
    const SysVars::DistanceFilterObj& filter_var = vars.render_filter_from_obj.getCurVal();
    signature.Add(filter_var.name);
    signature.Add(filter_var.distance_squared);
    signature.Add(filter_var.includes_z);
    // Signed beside the name, so a different resolved object counts even when the name stays the
    // same.
    signature.Add(static_cast<const void*>(_render_filter_ref.Get().get()));
    const SysVars::AutoShader& auto_shader = vars.shader_auto_applied.getCurVal();
    signature.Add(auto_shader.layer_min);
    signature.Add(auto_shader.layer_max);
    signature.Add(static_cast<const void*>(auto_shader.shader.get()));
    // The pointer alone would miss a change inside the same shader, so its draw state is signed
    // too.
    if (auto_shader.shader)
        auto_shader.shader->AddDrawState(signature);
    const CoreVariables& core = CoreHelper::CoreVars();
    // The collider outlines are drawn from the collision state, which the signature does not read.
    if (core.show_colliders)
        signature.MarkChanging();
    signature.Add(core.show_bounding_boxes);

    if (CCameraMgr::Exists()) {
        const CCameraMgr& camera = CCameraMgr::GetInstance();
        for (const CameraRelationship relationship :
             {CameraRelationship::camera_default, CameraRelationship::on_camera, CameraRelationship::view_2d,
              CameraRelationship::view_3d})
            signature.Add(camera.GetViewProjectionMatrix(relationship));
    }
    // Objects turned towards the camera follow its rotation.
    AddIfPresent(signature, entities->GetCameraObj().get());
    AddIfPresent(signature, entities->pAxes.get());
    AddIfPresent(signature, entities->pGrid.get());
    AddIfPresent(signature, skybox);
    AddIfPresent(signature, vars.screen.get());

    // The layers' objects follow in the stack's order, each layer led by its count.
    const SysVars::ScreenspaceStack& screenspaces = vars.screenSpaceStack.getCurVal();
    signature.Add(static_cast<std::uint64_t>(screenspaces.size()));
    for (const std::shared_ptr<Screenspace>& screenspace : screenspaces) {
        AddIfPresent(signature, screenspace.get());
        if (!screenspace)
            continue;
        const std::set<std::wstring>& names = screenspace->GetState(NStateGetMethod::GET)._aliases;
        // The set iterates in sorted order, so equal sets sign alike, and the count keeps one
        // screen space's names apart from what follows.
        signature.Add(static_cast<std::uint64_t>(names.size()));
        for (const std::wstring& name : names)
            signature.Add(name);
    }
    return true;
}

// Stores the new signature without drawing. RenderIfChanged compares with the same
// _drawn_signature, so a change reported here is no longer a change there; a caller that gets true
// has to see to the drawing itself.
bool CRenderMgr::TakeFrameSignature()
{
    FrameSignature signature = SignFrame();
    const bool changed = !(signature == _drawn_signature);
    _drawn_signature = std::move(signature);
    return changed;
}

// Returns true when RenderFrame was called; force draws even if the signatures are equal.
bool CRenderMgr::RenderIfChanged(bool force)
{
    // A held frame draws no object, so none is collected.
    const bool held = CoreHelper::SysVars_Exists() && !CoreHelper::SysVars().allow_render.getCurVal();
    CollectedScene scene = held ? CollectedScene{} : CollectScene();
    FrameSignature signature = SignFrame(scene);
    const bool changed = !(signature == _drawn_signature);
    // Taken before the move below, which gives the signature's contents away.
    FrameSignature head = signature.Head();
    _drawn_signature = std::move(signature);
    // Moving the edit count on without a draw matters to MainHoldsPicture, which would otherwise
    // answer false after an edit that left the signature equal.
    if (!changed && !force) {
        // The main target's frame is the scene as it stands.
        if (_main_frame.valid)
            _main_frame.edits = SceneEdits::Count();
        return false;
    }
    // The scene is a local that holds plain object pointers, so it serves this one call only.
    RenderFrame(&scene);
    // Drawn through the main target: a save picture may be taken from it.
    if (!held && !_main_behind_window && _buffer_main && Gfx::Context::hasCurrent()) {
        Entities* entities = Entities::Current();
        _main_frame.valid = true;
        _main_frame.edits = SceneEdits::Count();
        _main_frame.head = std::move(head);
        // Remembers whether the cursor draws an image at this frame; it may have stopped doing so
        // by the time MainHoldsPicture asks.
        _main_frame.cursor_image = entities && entities->pMouseCursor && entities->pMouseCursor->DrawsImage();
    }
    return true;
}

// Tells whether the last frame drawn through the main target can still serve as the picture. The
// objects are not signed again: an equal edit count stands in for them, and only the head is
// rebuilt. The cheap tests run first, the walks over both trees last.
bool CRenderMgr::MainHoldsPicture()
{
    Entities* entities = Entities::Current();
    if (!_main_frame.valid || _main_behind_window || _main_frame.cursor_image || !entities ||
        _main_frame.edits != SceneEdits::Count())
        return false;
    if (entities->pMouseCursor && entities->pMouseCursor->DrawsImage())
        return false;
    FrameSignature head;
    if (!SignHead(head, CObjHelper::getObjWithNType(NType::sysSkybox).get()))
        return false;
    head.EndHead();
    if (!(head == _main_frame.head))
        return false;
    return !LeavesOutOfPicture(entities->pRoot.get()) && !LeavesOutOfPicture(entities->pAux.get());
}

}  // namespace zav
