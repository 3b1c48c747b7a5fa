/*
 * Draws a finished picture as one textured quad, either flat into the bound target or scaled into
 * the window. The quad is built once in pixels of the render size, so placing it is a matter of
 * matrices: CalcFlatMatrix makes the one for Render_Flat, and CopyToWindow builds a letterboxed
 * one. Both paths take the program from Program(), hand a draw callback to ShaderPipeline and draw
 * nothing when the program did not link. WarmUp_To_Window runs the same window copy once with the
 * quad moved out of view.
 */
#include <algorithm>
#include <array>
#include <span>

#include <glm/gtc/matrix_transform.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/81.Components/Buffers/SquareColouredImpl.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/RenderMgr/Letterbox.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderPipeline.h"
#include "Code/90.Utility/Check.h"
#include "Code/90.Utility/Matrix.h"
#include "Platform/Gfx/Buffer.h"
#include "Platform/Gfx/FlatProgram.h"
#include "Platform/Gfx/GenericAttributes.h"
#include "Platform/Gfx/Mesh.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

// The vertices are fixed at the size given here, so the matrices below have to be built from the
// same _render_size.
CRenderMgr::BufferImpl::BufferImpl(const CoreMath::Vector2i& render_size)
    : _render_size(render_size), _mesh(std::make_shared<Gfx::Mesh>(Gfx::MeshPrimitive::Triangles))
{
    const float w = static_cast<float>(render_size.x());
    const float h = static_cast<float>(render_size.y());
    // The top-left pixel takes the texture's top row (v = 1): pictures are copied upright.
    const std::array<float, 30> vertices = {
        0, 0, 0, 0, 1,  //
        w, 0, 0, 1, 1,  //
        w, h, 0, 1, 0,  //
        0, 0, 0, 0, 1,  //
        w, h, 0, 1, 0,  //
        0, h, 0, 0, 0,
    };
    Gfx::Buffer buffer(Gfx::Buffer::TargetHint::Array);
    buffer.setData(std::span<const float>(vertices));
    // Three floats of position and two of texture coordinates follow one another in each vertex,
    // as in the array above: 30 floats make 6 vertices, which is two triangles.
    _mesh->addVertexBuffer(std::move(buffer), 0,
                           {{Gfx::Generic::Position, 3}, {Gfx::Generic::TextureCoordinates, 2}});
    _mesh->setCount(6);
}

CRenderMgr::BufferImpl::~BufferImpl() = default;

// Builds the program on first use and returns null if it did not link, so callers test the result
// before they draw.
Gfx::FlatProgram* CRenderMgr::BufferImpl::Program()
{
    // Kept after a failed build too: the failure is reported once.
    if (!_shader)
        _shader = std::make_unique<Gfx::FlatProgram>(Gfx::FlatProgram::Kind::Textured);
    return _shader->isLinked() ? _shader.get() : nullptr;
}

// Without a depth the quad fills the target. With one it is placed relative to the current camera,
// and the result is empty when there is none; Render_Flat then draws nothing.
std::optional<glm::mat4> CRenderMgr::BufferImpl::CalcFlatMatrix(std::optional<float> depth) const
{
    const float w = static_cast<float>(_render_size.x());
    const float h = static_cast<float>(_render_size.y());
    if (!depth) {
        if (CCameraMgr::Exists())
            return CCameraMgr::GetInstance().GetViewProjectionMatrix(CameraRelationship::on_camera);
        // No camera manager: the target's own pixel space maps the quad the same way.
        return RenderBuffer::CalcPixelProjection(_render_size);
    }
    const Entities* entities = Entities::Current();
    NCamera* camera = entities ? entities->pCamera.get() : nullptr;
    if (!camera) {
        CHECK(camera);
        return std::nullopt;
    }
    sCamera& state = camera->GetState();
    const float c = state.GetComponent<CTransform>().GetWorldR();
    CTransform place;
    // Centres the quad on the origin and keeps its depth offset from going above 0: with the
    // camera at 100, a depth of 40 gives -60, while 150 is held at 100 and gives 0.
    place.SetXYR(-w / 2.0f, -h / 2.0f, std::min(*depth, c) - c);
    // The negative height turns y over, so the quad's y = 0 edge ends up at the top: at a height
    // of 240 it sits at -120, which projects to +1.
    return CoreMath::Matrix4::orthographicProjection({w, -h}, -state._mode._near, -state._mode._far) *
           place.GetTransformWorld();
}

void CRenderMgr::BufferImpl::Render_Flat(Gfx::Texture2D& texture, std::optional<float> depth,
                                         const CoreMath::Colour& colour, const std::vector<NShader*>& shaders,
                                         const BlendMode& blend)
{
    CheckRendererStatus(__FILE__, __LINE__);
    const std::optional<glm::mat4> matrix = CalcFlatMatrix(depth);
    Gfx::FlatProgram* program = Program();
    if (!matrix || !program)
        return;
    const float one = CoreMath::Colour::ValOne;
    const Gfx::Color4 gl_colour(colour.r / one, colour.g / one, colour.b / one, colour.a / one);
    // The pipeline supplies the mesh and the matrix. The texture is held by reference, so the
    // callback must not outlive this call.
    const auto draw = [program, &texture, gl_colour](Gfx::Mesh& mesh, const glm::mat4& transformation_projection) {
        program->setColor(gl_colour);
        program->setTransformationProjectionMatrix(transformation_projection);
        program->bindTexture(texture);
        program->draw(mesh);
    };
    ShaderPipeline::Render_Texture(draw, *_mesh, _render_size, *matrix, glm::mat4(1.0f), shaders,
                                   depth ? 1 : 2, blend);
    CheckRendererStatus(__FILE__, __LINE__);
}

bool CRenderMgr::BufferImpl::UsesLinearFilter(float scale, bool smooth_quality)
{
    // At a scale of exactly 1 each texel lands on one pixel and filtering could only blur it. A
    // scale of 2 is filtered linearly if smooth quality is on, else by nearest texel.
    return scale != 1.0f && smooth_quality;
}

void CRenderMgr::BufferImpl::Render_To_Window(const CoreMath::Colour& colour, CSquareColouredImpl* square,
                                              Gfx::Texture2D& texture, const CoreMath::Range2Di& viewport)
{
    CopyToWindow(colour, square, texture, viewport, glm::mat4(1.0f));
}

// Returns true just for the call that really makes the copy. The flag is set only once a linked
// program is there. The shift of 8 moves the quad's clip x from -1..1 to 7..9, so no pixel is
// touched.
bool CRenderMgr::BufferImpl::WarmUp_To_Window(Gfx::Texture2D& texture)
{
    if (_window_copy_warmed || !Program())
        return false;
    _window_copy_warmed = true;
    // A window of the render size takes the picture unscaled, as most frames copy it.
    const CoreMath::Range2Di viewport({0, 0}, {_render_size.x(), _render_size.y()});
    // Past the right edge of clip space: the quad is cut away whole.
    CopyToWindow(CoreMath::Colour::Black, nullptr, texture, viewport,
                 glm::translate(glm::mat4(1.0f), glm::vec3(8.0f, 0.0f, 0.0f)));
    return true;
}

void CRenderMgr::BufferImpl::CopyToWindow(const CoreMath::Colour& colour, CSquareColouredImpl* square,
                                          Gfx::Texture2D& texture, const CoreMath::Range2Di& viewport,
                                          const glm::mat4& clip_shift)
{
    CheckRendererStatus(__FILE__, __LINE__);
    const CoreMath::Vector2i window(viewport.sizeX(), viewport.sizeY());
    // A minimised window has no area to draw into.
    const std::optional<Letterbox> box = CalcLetterbox(window, _render_size);
    Gfx::FlatProgram* program = Program();
    if (!box || !program)
        return;
    const glm::mat4 window_projection = RenderBuffer::CalcPixelProjection(window);
    const float s = box->scale;

    // Without system variables the copy falls back to nearest filtering.
    const bool smooth = CoreHelper::SysVars_Exists() &&
                        CoreHelper::SysVars().imageDefaultQuality.getCurVal() == ImageQuality::smooth;
    // The filters stay set on the texture after the draw, so both branches set both of them;
    // otherwise a change of window size or quality would leave the old ones in force.
    if (UsesLinearFilter(s, smooth)) {
        texture.setMagnificationFilter(Gfx::SamplerFilter::Linear);
        texture.setMinificationFilter(Gfx::SamplerFilter::Linear, Gfx::SamplerMipmap::Linear);
    } else {
        texture.setMagnificationFilter(Gfx::SamplerFilter::Nearest);
        texture.setMinificationFilter(Gfx::SamplerFilter::Nearest, Gfx::SamplerMipmap::Nearest);
    }

    using namespace CoreMath;
    // Read from right to left: scale the picture, move it by the letterbox offset, project window
    // pixels, then apply the shift. With a scale of 2 and offsets of 80 and 0, the picture's
    // corner (320, 240) lands on window pixel (720, 480).
    const glm::mat4 area = clip_shift * window_projection *
                           Matrix4::translation({static_cast<float>(box->offset_x), static_cast<float>(box->offset_y), 0.0f}) *
                           Matrix4::scaling({s, s, 1.0f});
    // The colour argument goes to this square alone; the picture itself is drawn in plain white.
    // The extra scaling stretches a unit square over the same area as the picture.
    if (square)
        square->Render(
            area * Matrix4::scaling({static_cast<float>(_render_size.x()), static_cast<float>(_render_size.y()), 1.0f}),
            colour);

    // The matrix handed in is ignored in favour of area, which already holds the whole way from
    // quad to clip space.
    const auto draw = [program, &texture, &area](Gfx::Mesh& mesh, const glm::mat4& /*transformation_projection*/) {
        program->setColor(Gfx::Color4(1.0f));
        program->setTransformationProjectionMatrix(area);
        program->bindTexture(texture);
        program->draw(mesh);
    };
    ShaderPipeline::Render_Texture(draw, *_mesh, _render_size, area, glm::mat4(1.0f), {}, 2,
                                   BlendMode::BlendNone());
    CheckRendererStatus(__FILE__, __LINE__);
}

}  // namespace zav
