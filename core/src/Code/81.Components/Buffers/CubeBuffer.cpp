#include "Code/81.Components/Buffers/CubeBuffer.h"

#include <array>

#include <glm/gtc/matrix_transform.hpp>

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureCube.h"
#include "Platform/Gfx/Buffer.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/CubeMapTexture.h"
#include "Platform/Gfx/GenericAttributes.h"
#include "Platform/Gfx/Shader.h"

namespace zav {

namespace {

constexpr const char* cubeVertexSource = R"(
layout(location = POSITION_ATTRIBUTE_LOCATION) in highp vec3 position;
uniform highp mat4 transformationProjectionMatrix;
uniform lowp vec4 colour;
out highp vec4 v_texCoords;
out lowp vec4 v_colour;

void main()
{
    gl_Position = transformationProjectionMatrix * vec4(position, 1.0);
    v_texCoords = vec4(position, 1.0);
    v_colour = colour;
}
)";

constexpr const char* cubeFragmentSource = R"(
precision mediump float;
uniform lowp samplerCube skyboxSampler;
in highp vec4 v_texCoords;
in lowp vec4 v_colour;
out lowp vec4 FragColor;

void main()
{
    FragColor = v_colour * texture(skyboxSampler, v_texCoords.xyz);
}
)";

// Six vertices per face: -z, -x, +x, +z, +y, -y.
constexpr std::array<float, 108> cubeVertices{
    -1, 1,  -1, -1, -1, -1, 1,  -1, -1, 1,  -1, -1, 1,  1,  -1, -1, 1,  -1,  //
    -1, -1, 1,  -1, -1, -1, -1, 1,  -1, -1, 1,  -1, -1, 1,  1,  -1, -1, 1,   //
    1,  -1, -1, 1,  -1, 1,  1,  1,  1,  1,  1,  1,  1,  1,  -1, 1,  -1, -1,  //
    -1, -1, 1,  -1, 1,  1,  1,  1,  1,  1,  1,  1,  1,  -1, 1,  -1, -1, 1,   //
    -1, 1,  -1, 1,  1,  -1, 1,  1,  1,  1,  1,  1,  -1, 1,  1,  -1, 1,  -1,  //
    -1, -1, -1, -1, -1, 1,  1,  -1, -1, 1,  -1, -1, -1, -1, 1,  1,  -1, 1,
};

}  // namespace

CubeBufferShaderImpl::CubeBufferShaderImpl()
{
    Gfx::Shader vertex(Gfx::Version::GLES300, Gfx::Shader::Type::Vertex);
    vertex.addSource(Gfx::Generic::glslDefinitions).addSource(cubeVertexSource);
    Gfx::Shader fragment(Gfx::Version::GLES300, Gfx::Shader::Type::Fragment);
    fragment.addSource(cubeFragmentSource);
    if (!Gfx::Shader::compile({vertex, fragment}))
        return;
    attachShaders({vertex, fragment});
    if (!link())
        return;
    _colourUniform = uniformLocation("colour");
    _matrixUniform = uniformLocation("transformationProjectionMatrix");
    setUniform(uniformLocation("skyboxSampler"), 0);
}

CubeBufferShaderImpl& CubeBufferShaderImpl::setColour(const glm::vec4& colour)
{
    setUniform(_colourUniform, colour);
    return *this;
}

CubeBufferShaderImpl& CubeBufferShaderImpl::setTransformationProjectionMatrix(const glm::mat4& matrix)
{
    setUniform(_matrixUniform, matrix);
    return *this;
}

CCubeBufferImpl::CCubeBufferImpl()
{
    Gfx::Buffer buffer;
    buffer.setData(cubeVertices.data(), sizeof(cubeVertices));
    _mesh = std::make_shared<Gfx::Mesh>(Gfx::MeshPrimitive::Triangles);
    _mesh->setCount(36).addVertexBuffer(std::move(buffer), 0, {Gfx::VertexAttribute{Gfx::Generic::Position, 3}});
    _shader = std::make_shared<CubeBufferShaderImpl>();
}

void CCubeBufferImpl::Render(const glm::mat4& matrix, Gfx::CubeMapTexture* cubemap, const CoreMath::Colour& colour)
{
    constexpr float one = CoreMath::Colour::ValOne;
    const glm::vec4 c(colour.r / one, colour.g / one, colour.b / one, colour.a / one);
    if (c.a > 0.0f && cubemap && _shader->isLinked()) {
        CheckRendererStatus(__FILE__, __LINE__);
        CRenderMgr::ApplyBlendMode(BlendMode::BlendAlpha());
        _shader->setColour(c).setTransformationProjectionMatrix(matrix);
        cubemap->bind(0);
        _shader->draw(*_mesh);
        if (CRenderMgr::Exists())
            CRenderMgr::GetInstance().CountDraw();
        CRenderMgr::ApplyBlendMode(BlendMode::BlendAlpha());
        CheckRendererStatus(__FILE__, __LINE__);
    }
    if (CRenderMgr::Exists())
        CRenderMgr::GetInstance().RenderWireframe(matrix * glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)),
                                                  CoreMath::Colour(0.0f, 0.0f, 255.0f, 255.0f), false);
}

CCubeBuffer::CCubeBuffer() = default;

CCubeBuffer::~CCubeBuffer() = default;

void CCubeBuffer::Render(NObj& skybox, TextureCube& cube)
{
    if (!CCameraMgr::Exists() || !Gfx::Context::hasCurrent())
        return;
    NState_Abstract& state = skybox.GetAbstractState(NStateGetMethod::GET);
    CTransform* transform = state.TryGetComponent<CTransform>();
    if (!transform)
        return;
    if (!_impl)
        _impl = std::make_shared<CCubeBufferImpl>();
    // Always the sky's matrices, whatever the object's own renderable says.
    const glm::mat4 matrix =
        CCameraMgr::GetInstance().GetTransformationProjectionMatrix(*transform, CameraRelationship::sky_box);
    const CColour* colour = state.TryGetComponent<CColour>();
    _impl->Render(matrix, cube.getGLTexture(), colour ? colour->GetVal() : CoreMath::Colour::White);
}

}  // namespace zav
