// The render manager: the frame's off-screen targets and the stack through which every layer of the
// picture is drawn and composited, the window output with its bars, the GL blend and depth state
// every drawing routine goes through, screenshots, GL status checks and the debug outlines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "Code/80.Obj/Lights/SceneLights.h"
#include "Code/88.Managers/ObjMgr/NObjRef.h"
#include "Code/88.Managers/RenderMgr/BlendMode.h"
#include "Code/88.Managers/RenderMgr/FrameSignature.h"
#include "Code/90.Utility/Colour.h"
#include "Code/90.Utility/Range.h"
#include "Code/90.Utility/Singleton.h"
#include "Code/90.Utility/Vector.h"
#include "Platform/Image/Image2D.h"

namespace zav::Gfx {
class DefaultFramebuffer;
class FlatProgram;
class LineProgram;
class Mesh;
class PixelRead;
class Renderbuffer;
class Texture2D;
}  // namespace zav::Gfx

namespace zav {

class CRenderable;
class CSquareColouredImpl;
class NObj;
class NShader;
class RenderBuffer;
class ShaderPipelineBatch;
class Texture;

class CRenderMgr : public CoreUtility::Singleton<CRenderMgr> {
public:
    class BufferImpl;
    class CWireBufferImpl;

    // With a current GL context, applies "BlendAlpha" so the blend cache is valid; without one
    // (headless hosts) it touches no GL and Render does nothing.
    CRenderMgr();
    virtual ~CRenderMgr();

    // Makes the main target at the render size, which must be the core variables' viewport size
    // (the camera manager stored it), and resets the stack to it. Its storage is made when a frame
    // first draws through it or something reads it. The other targets are made at
    // that size when first asked for. False after a failed check; a size with a side of 0 or less
    // is refused by the target creation.
    bool Init(int32_t render_w, int32_t render_h);
    // The size of the last successful Init; (0, 0) before.
    CoreMath::Vector2i GetRenderSize() const { return _render_size; }

    // One frame: clears the main target, draws the objects into it (while "allow_render") and
    // scales it into the window. Answers "allow_render"; false before any Init, when only the
    // window is cleared, and without a GL context, when nothing happens.
    // In the player, a frame that would be copied into the window unchanged (same size, no bars,
    // nothing drawn through a target of its own, no depth buffer needed) is drawn into the window
    // straight; the main target is drawn again from the scene only when something reads it. While
    // "allow_render" is off after such a frame, the window keeps it and nothing is drawn.
    bool Render();
    // The frame loop's draw: signs the frame as TakeFrameSignature does and, when it changed or
    // "force" is set, renders it as Render does, from the objects collected for the signature.
    // False when the frame was left undrawn.
    bool RenderIfChanged(bool force);
    // The last Render left the window's picture as it was: there is nothing to present.
    bool KeptWindowPicture() const { return _kept_window_picture; }
    // The last frame drawn went straight into the window, and the main target has not been drawn
    // again since.
    bool FrameOnlyInWindow() const { return _main_behind_window; }
    // Advances the automatic layer-range shader and redraws the backlog's view.
    void UpdateAutoShader();
    // Clears the current target to "clear"; false after a failed check on an empty stack.
    bool ClearRender();
    // Makes what a frame drawn through the main target with a depth-tested layer needs, so that the
    // first such frame does not pay for it: the layers' depth buffer, and the copy into the window
    // drawn once where nothing of it shows (BufferImpl::WarmUp_To_Window). Needs a current context
    // and an Init; false when the copy was warmed before or cannot be.
    bool PrepareCopiedFrame();

    // ---- The target stack; its back is the current target.
    void BindForRendering();
    // The current target, or the window when the stack is empty or its target's storage is not made.
    void BindCurrentTarget();
    // Pushes the target; it starts as a copy of the picture beneath it.
    void BindBufferForRendering(const std::shared_ptr<RenderBuffer>& buffer_);
    // Pushes the target cleared to transparent: its finish composites only what is drawn into it,
    // so an object's colour and effects reach no further than its own pixels.
    void BindEmptyBufferForRendering(const std::shared_ptr<RenderBuffer>& buffer_);
    // Pops the top and, when it is buffer_, composites it onto the new top.
    void FinishBufferForRendering(const std::shared_ptr<RenderBuffer>& buffer_, std::optional<float> depth,
                                  const CoreMath::Colour& colour, const std::vector<NShader*>& shaders,
                                  const BlendMode& blend);
    // Ends the automatic shader's range: pops _buffer_shader_auto through the shader.
    void FinishAutoShaderForRendering(float last_rendered_layer);
    const std::deque<std::shared_ptr<RenderBuffer>>& GetBoundBuffers() const { return _bound_buffers; }

    Gfx::DefaultFramebuffer& GetWindowFramebuffer();

    // ---- GL state. Every blend change goes through ApplyBlendMode, which skips a mode equal to the
    // last one applied. The cache is process-wide and outlives the manager.
    static void ApplyBlendMode(const BlendMode& mode);
    // A new GL context starts with GL's default blending; call this whenever one is made.
    static void InvalidateBlendCache();
    // Whether the mode is known to be the one GL blends with now.
    static bool AppliedBlendModeIs(const BlendMode& mode);
    // 0 and 2: no depth test, no depth writes; 1: the test as "use_depth_test" says, writes on;
    // other values change nothing.
    void ApplyDepthMode(uint8_t mode);
    void SetDepthTest(bool on);
    void SetDepthMask(bool on);
    bool GetDepthTestFlag() const { return _depth_test; }
    // The depth test is on and the framebuffer drawn into has a depth buffer for it: a pixel's depth
    // is tested and written. Asks GL.
    bool DepthTestReachesABuffer() const;
    bool GetDepthMaskFlag() const { return _depth_mask; }
    // The renderable's blend mode, then depth mode 0 on the camera and 1 otherwise.
    void ApplyRenderableState(CRenderable& renderable);

    // ---- Utilities.
    // The main target's pixels (render size, bottom row first, no bars); a texture without pixels
    // after a failed check.
    std::shared_ptr<Texture> GetScreenshot();
    // The scene drawn as the frame would draw it now, without time passing, into targets of the
    // picture's own size, and its read back started (bottom row first). The main target and the
    // window keep their frame. Between frames only; nothing without a context, an Init or a usable
    // size.
    // When the main target holds the frame drawn last, no line has changed an object since, the
    // frame-wide state is as it was and nothing in the scene is left out of a save picture, the
    // picture is that frame scaled down, one step of time behind: what the player sees.
    std::unique_ptr<Gfx::PixelRead> RenderPicture(const CoreMath::Vector2i& size);
    // The last RenderPicture copied the frame the main target holds instead of drawing the scene.
    bool LastPictureCopied() const { return _last_picture_copied; }
    // The pixels of a target that holds an area of the scene of this size in render units: the
    // same size, except while a picture is drawn at a size of its own.
    CoreMath::Vector2i TargetPixels(const CoreMath::Vector2i& units) const;

    // ---- Outlines for an editor host, never in the player unless forced. The box is the unit box
    // centred on the origin under the matrix, drawn into the current target without depth test.
    void RenderWireframe(const glm::mat4& matrix, const CoreMath::Colour& colour, bool force);
    // The same box in magenta, while colliders are shown.
    void DrawDebugOutline(const glm::mat4& matrix);
    // A magenta wire sphere of radius 1 under the matrix, depth-tested as "use_depth_test" says.
    void DrawDebugShape(const glm::mat4& matrix);
    // Empty until the first outline is drawn.
    const std::shared_ptr<CWireBufferImpl>& GetWireBuffer() const { return _wire_buffer; }

    // ---- The object draw pass (RenderMgr_objects.cpp).
    // The render filter as one collection walk applies it: objects farther from the reference object
    // than the distance are left out (their children are still considered).
    struct DistanceFilter {
        int32_t distance_squared = 0;
        // Set by no command; while true no distance is compared.
        bool includes_z = false;
    };
    // The axes, the grid and the sky box, into the current target without depth.
    void RenderBackgroundObjects(double delta_ms);
    void RenderBackgroundObjects(double delta_ms, NObj* skybox);
    // Appends the running, renderable objects of the subtree, depth first. A hidden or stopped
    // object hides its subtree; one failing the distance or location filter only itself. An empty
    // name set, or an object without a location, passes the location filter.
    void CollectRenderables(NObj* object, const std::set<std::wstring>& names, const DistanceFilter& filter,
                            const NObjRef& reference, std::vector<NObj*>& list);
    // By layer or camera distance, then in the order of the list, which the tree's walk gave: of one
    // layer the object made later is drawn later. Without a camera object the camera point is (0, 0, 0).
    void SortRenderables(std::vector<NObj*>& list);
    // True when drawing the sorted list in order makes every depth test of its objects pass: each
    // object that tests depth is a plain sprite whose quad lies at one depth, no farther than any
    // drawn before it. Drawn without a depth buffer, such a list gives the same pixels.
    static bool DrawsInDepthOrder(const std::vector<NObj*>& sorted);
    // The parent and its running, renderable subtree, sorted, into the current target.
    void RenderParentSubtree(NObj& parent, double delta_ms);

    // ---- Frames at rest (RenderMgr_signature.cpp).
    // What Render would draw now, collected as the draw pass collects it: the frame-wide state, the
    // background objects, each screen space with its objects, the objects outside them and the cursor.
    FrameSignature SignFrame();
    // Signs the frame and keeps the signature as the drawn frame's: false when it equals the last
    // one, so the frame would show the picture already shown.
    bool TakeFrameSignature();
    // The next signature differs from the kept one whatever it holds: the window lost its picture,
    // or a frame was drawn that was not presented.
    void RedrawNextFrame()
    {
        _drawn_signature.MarkChanging();
        _window_shows_frame = false;
    }

    // The lights as lit models read them: gathered once per draw pass for all its models, and
    // afresh for each model drawn outside one.
    const SceneLights& LightsForModels();

    // ---- Counters of the draw pass.
    void CountDrawnName(const std::wstring& name);
    // A draw that is not counted by name (sprites, models, tile layers, video).
    void CountDraw() { ++_draw_count; }
    int32_t GetDrawCount() const { return _draw_count; }
    const std::map<std::wstring, int32_t>& GetDrawCountsPerName() const { return _draw_counts_per_name; }
    // Whole-target copies drawn by the last Render between the frame's targets: each copy of the
    // picture into a pushed target and each composite of a popped one.
    int32_t GetTargetPasses() const { return _target_passes; }
    std::set<std::wstring>& GetRenderObjNamesThisFrame() { return _render_obj_names_this_frame; }
    NObjRef& GetRenderFilterRef() { return _render_filter_ref; }

    // The main target with the picture: after a frame drawn straight into the window it is drawn
    // again first, from the scene as it stands (the same picture while nothing changed).
    const std::shared_ptr<RenderBuffer>& GetBufferMain();
    // Each made on its first request after Init; empty before Init and after a failed creation
    // (which is tried again on the next request).
    const std::shared_ptr<RenderBuffer>& GetBufferScreen();
    // The shader pipeline's two scratch targets, kept from draw to draw at the last size asked:
    // allocating two frame-size targets for every effect draw costs more than the draw. Empty ones
    // while they are lent out, so a nested draw makes its own.
    std::array<std::unique_ptr<RenderBuffer>, 2> TakePipelineTargets(const CoreMath::Vector2i& size);
    void ReturnPipelineTargets(const CoreMath::Vector2i& size, std::array<std::unique_ptr<RenderBuffer>, 2> targets);
    // The shader pipeline's batch of small effect draws; open only while the draw pass has one.
    ShaderPipelineBatch& GetPipelineBatch();
    const std::shared_ptr<RenderBuffer>& GetBufferSpare00();
    const std::shared_ptr<RenderBuffer>& GetBufferSpare01();
    const std::shared_ptr<RenderBuffer>& GetBufferShaderAuto();
    const std::shared_ptr<RenderBuffer>& GetBufferSparePublic();
    // Layers the last Render drew straight into a target with a depth buffer lent for their objects.
    int32_t GetDepthTestedLayers() const { return _depth_tested_layers; }
    // Targets made since the last Init, the main one included.
    int32_t GetTargetsMade() const { return _targets_made; }
    const std::shared_ptr<BufferImpl>& GetFlatQuad() const { return _flat_quad; }

private:
    // Pushes a target onto the stack; false, after a failed check, for no target or no stack.
    bool PushTarget(const std::shared_ptr<RenderBuffer>& buffer_);
    // The targets a frame is drawn through, at one size: the window's frame's, or a picture's.
    struct TargetSet {
        std::shared_ptr<RenderBuffer> main, screen, spare_00, spare_01, shader_auto, spare_public;
        std::array<std::unique_ptr<RenderBuffer>, 2> pipeline;
        CoreMath::Vector2i pipeline_size{0, 0};
        std::shared_ptr<Gfx::Renderbuffer> layer_depth;
        CoreMath::Vector2i size{0, 0};
    };
    // Trades the frame's targets for the set's.
    void SwapTargets(TargetSet& other);

    // The objects one frame draws, as one walk of the scene collects them for both the signature
    // and the plan.
    struct CollectedScene {
        // Unsorted: for each screen space of the stack that is present, then the objects outside them.
        std::vector<std::vector<NObj*>> layers;
        // The render filter's object the walk measured distances from.
        const NObj* filter_obj = nullptr;
        // Found by a walk of its own, once a frame.
        std::shared_ptr<NObj> skybox;
    };
    // The walk, with the render filter's object as the last plan left it.
    CollectedScene CollectScene();
    FrameSignature SignFrame(const CollectedScene& scene);
    // The frame-wide part of the signature, the screen-space stack included; false when no object
    // follows (no engine state, drawing held).
    bool SignHead(FrameSignature& signature, NObj* skybox);
    // The main target holds the frame drawn last and a save picture of the scene now would show it:
    // see RenderPicture. Call in the save picture's engine state.
    bool MainHoldsPicture();
    // An object a save picture leaves out runs in the subtree, as the draw pass would collect it.
    static bool LeavesOutOfPicture(NObj* object);
    // Render; "collected" holds this frame's objects, or is empty when Render collects them itself.
    bool RenderFrame(CollectedScene* collected);
    // One layer of objects (a screen space, the objects outside them) as the frame draws it.
    struct LayerPlan {
        // Sorted.
        std::vector<NObj*> list;
        CoreMath::Colour colour = CoreMath::Colour::White;
        std::vector<NShader*> effects;
        // Drawn straight into the picture beneath: plain (opaque white, no effects) while the frame
        // allows it, and its objects keep the picture opaque. Then an empty one costs nothing.
        bool straight = false;
        // Its objects need a depth buffer: depth testing is on and their order alone does not
        // make every test pass.
        bool depth = false;
    };
    // What the frame draws and how, decided before anything is drawn.
    struct FramePlan {
        // False without system variables or an engine state: nothing is drawn.
        bool valid = false;
        CoreMath::Colour screen_colour = CoreMath::Colour::White;
        std::vector<NShader*> screen_effects;
        bool screen_straight = false;
        // The screen spaces', then the objects outside them.
        std::vector<LayerPlan> layers;
        std::shared_ptr<NObj> skybox;
        // Everything is drawn straight, without a depth buffer and without a render parent's
        // target: nothing reads the picture back while it is drawn.
        bool AllStraight() const;
    };
    // Collects and sorts the layers (refreshing the render filter's object as the draw did). The
    // layers of "collected" are taken instead of a walk of their own while the render filter still
    // has the object they were collected with.
    FramePlan PlanFrame(CollectedScene* collected = nullptr);
    // The objects of the frame into the current target, the main one.
    void Render_Objects(const FramePlan& plan, double delta_ms);
    // Through a target of its own unless straight.
    void Render_Layer(const LayerPlan& layer, double delta_ms);
    // The window can take the frame in place of the main target (see Render); remembers its area.
    bool CanDrawIntoWindow(const CoreMath::Range2Di& viewport);
    // The current target is the main one, drawn into the window this frame.
    bool DrawsMainIntoWindow() const;
    // The main target, cleared and drawn from the scene, without time passing.
    void DrawMainAgain();
    // _layer_depth, made at the render size when first asked for.
    const std::shared_ptr<Gfx::Renderbuffer>& LayerDepth();
    // Draws the sorted list into the current target: render parents through a target of their own,
    // the automatic shader around the objects whose layers lie in its range.
    void Render_SortedList(const std::vector<NObj*>& list, double delta_ms);
    // Pops the automatic shader's target through the shader, or, should the shader have gone
    // meanwhile, without it: the stack always loses exactly the target the list pushed.
    void EndAutoShader(float last_rendered_layer, size_t pushed_depth);
    // The slot's target, made at the render size when it is empty.
    const std::shared_ptr<RenderBuffer>& MadeOnDemand(std::shared_ptr<RenderBuffer>& slot, const wchar_t* name,
                                                      bool with_depth);
    // Pushes the target; false, leaving the picture beneath current, when there is none.
    bool PushLayer(const std::shared_ptr<RenderBuffer>& target);
    // Before drawing straight into the current target: the GL state a pushed copy leaves, and,
    // when objects are depth-tested, a cleared depth buffer lent to the target as a pushed one
    // would have. Undo with EndStraightLayer.
    void BeginStraightLayer(bool with_depth);
    void EndStraightLayer();

    // Draw passes under way (one draws again inside another when it reads the main target), and the
    // lights the outermost gathered for its models.
    int32_t _object_passes = 0;
    std::optional<SceneLights> _pass_lights;
    std::shared_ptr<RenderBuffer> _buffer_main;
    std::shared_ptr<RenderBuffer> _buffer_screen;
    std::shared_ptr<RenderBuffer> _buffer_spare_00;
    std::shared_ptr<RenderBuffer> _buffer_spare_01;
    std::shared_ptr<RenderBuffer> _buffer_shader_auto;
    std::shared_ptr<RenderBuffer> _buffer_spare_public;
    std::array<std::unique_ptr<RenderBuffer>, 2> _pipeline_targets;
    CoreMath::Vector2i _pipeline_size{0, 0};
    std::unique_ptr<ShaderPipelineBatch> _pipeline_batch;
    // Lent to the target a layer is drawn straight into; made on first use.
    std::shared_ptr<Gfx::Renderbuffer> _layer_depth;
    std::shared_ptr<RenderBuffer> _depth_borrower;
    std::deque<std::shared_ptr<RenderBuffer>> _bound_buffers;
    std::shared_ptr<BufferImpl> _flat_quad;
    std::shared_ptr<CWireBufferImpl> _wire_buffer;
    std::shared_ptr<CSquareColouredImpl> _window_square;
    NObjRef _render_filter_ref;
    std::set<std::wstring> _render_obj_names_this_frame;
    // This frame draws the main target's picture into the window.
    bool _drawing_into_window = false;
    // The last frame drawn went into the window; the main target does not hold it.
    bool _main_behind_window = false;
    // The window still has that frame, in this area: no expose, resize or unpresented frame since.
    bool _window_shows_frame = false;
    CoreMath::Range2Di _window_frame_area;
    bool _kept_window_picture = false;
    bool _depth_test = false;
    bool _depth_mask = false;
    int32_t _draw_count = 0;
    int32_t _target_passes = 0;
    int32_t _depth_tested_layers = 0;
    int32_t _targets_made = 0;
    std::map<std::wstring, int32_t> _draw_counts_per_name;
    CoreMath::Vector2i _render_size{0, 0};
    // The pixels of the targets in use: the render size, or a picture's while one is drawn.
    CoreMath::Vector2i _target_size{0, 0};
    // Kept from save to save: a picture's targets, made at its size when first drawn, and again
    // while the last picture drawn into them is still being read.
    std::unique_ptr<TargetSet> _picture_targets;
    // Alive while the last picture's read has not copied its target yet.
    std::weak_ptr<const void> _picture_read;
    bool _last_picture_copied = false;
    // The frame the main target holds, as the frame loop signed it.
    struct MainFrame {
        bool valid = false;
        // SceneEdits' count when it was drawn, or last found unchanged.
        std::uint64_t edits = 0;
        FrameSignature head;
        bool cursor_image = false;
    };
    MainFrame _main_frame;
    // Until the first frame is signed, no frame equals it.
    FrameSignature _drawn_signature = [] {
        FrameSignature none;
        none.MarkChanging();
        return none;
    }();
};

// The render-size quad that copies one target onto another, and the finished picture into the window.
class CRenderMgr::BufferImpl {
public:
    explicit BufferImpl(const CoreMath::Vector2i& render_size);
    ~BufferImpl();
    BufferImpl(const BufferImpl&) = delete;
    BufferImpl& operator=(const BufferImpl&) = delete;

    // The texture over the whole current target, at the layer depth relative to the camera when
    // one is given. Colour on the 0 to 255 scale.
    void Render_Flat(Gfx::Texture2D& texture, std::optional<float> depth, const CoreMath::Colour& colour,
                     const std::vector<NShader*>& shaders, const BlendMode& blend);
    // The texture scaled into the viewport with centred bars; the game area is first painted in the
    // colour with the square, when one is given.
    void Render_To_Window(const CoreMath::Colour& colour, CSquareColouredImpl* square, Gfx::Texture2D& texture,
                          const CoreMath::Range2Di& viewport);
    // The copy of a render-size picture into a window of that size, drawn once past the edge of
    // clip space, so that nothing is written: a software driver makes a draw's machine code for its
    // program, target and texture state at the first draw, and the first frame would pay for it.
    // Once for this quad: false when it had been done, or cannot be.
    bool WarmUp_To_Window(Gfx::Texture2D& texture);
    // Without a depth the camera manager's on_camera view-projection. With one the quad is placed at
    // that layer, never nearer than the camera; empty, after the failed check "camera", without a
    // camera object.
    std::optional<glm::mat4> CalcFlatMatrix(std::optional<float> depth) const;
    // A scaled picture is filtered linearly while the default image quality is smooth.
    static bool UsesLinearFilter(float scale, bool smooth_quality);

private:
    // The flat textured program, built on the first draw; empty when it failed to build, which it
    // reported then.
    Gfx::FlatProgram* Program();
    // Render_To_Window with the quad moved by clip_shift after its projection.
    void CopyToWindow(const CoreMath::Colour& colour, CSquareColouredImpl* square, Gfx::Texture2D& texture,
                      const CoreMath::Range2Di& viewport, const glm::mat4& clip_shift);

    CoreMath::Vector2i _render_size;
    bool _window_copy_warmed = false;
    std::shared_ptr<Gfx::Mesh> _mesh;
    std::unique_ptr<Gfx::FlatProgram> _shader;
};

// The wire meshes and the line program of the debug outlines.
class CRenderMgr::CWireBufferImpl {
public:
    CWireBufferImpl();
    ~CWireBufferImpl();
    CWireBufferImpl(const CWireBufferImpl&) = delete;
    CWireBufferImpl& operator=(const CWireBufferImpl&) = delete;

    // The matrix already holds view and projection. Colour on the 0 to 255 scale.
    void Draw(Gfx::Mesh& mesh, const glm::mat4& matrix, const CoreMath::Colour& colour);
    // The cube's 12 edges from -1 to 1, and a sphere of radius 1 (4 rings, 8 segments).
    Gfx::Mesh& GetWireCube() { return *_wire_cube; }
    Gfx::Mesh& GetWireSphere() { return *_wire_sphere; }

private:
    std::shared_ptr<Gfx::Mesh> _wire_cube;
    std::shared_ptr<Gfx::Mesh> _wire_sphere;
    std::unique_ptr<Gfx::LineProgram> _wire_shader;
};

// Drains GL's error queue: each pending error is one failed check naming the calling file and line;
// running out of memory also releases unused resources. Nothing to drain without a current context.
void TVCORE_CHECK_RENDERER_STATUS_IMPL(const char* file, int line);
// The check after GL work of a drawing routine: only under a headless host (application type 3).
void CheckRendererStatus(const char* file, int line);
void CheckRendererStatusAlways(const char* file, int line);
// Test hook: where the checks take GL error codes from (GL_NO_ERROR ends a drain); empty for GL's
// own queue. GL keeps one error at a time and cannot run out of memory on request.
void SetRendererErrorSourceForTests(std::function<uint32_t()> source);

}  // namespace zav
