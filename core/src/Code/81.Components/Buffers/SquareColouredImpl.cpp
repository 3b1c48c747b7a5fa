#include "Code/81.Components/Buffers/SquareColouredImpl.h"

#include <array>
#include <span>

#include "Platform/Gfx/AbstractShaderProgram.h"
#include "Platform/Gfx/Buffer.h"
#include "Platform/Gfx/GenericAttributes.h"
#include "Platform/Gfx/Mesh.h"
#include "Platform/Gfx/Shader.h"

namespace zav {

namespace {

constexpr const char* kVertexSource = R"(
layout(location = 0) in highp vec4 position;
uniform highp mat4 transformationProjectionMatrix;
uniform highp vec4 colour;
out highp vec4 interpolatedColour;

void main()
{
    gl_Position = transformationProjectionMatrix * position;
    interpolatedColour = colour;
}
)";

constexpr const char* kFragmentSource = R"(
precision mediump float;
in vec4 interpolatedColour;
out vec4 fragmentColour;

void main()
{
    fragmentColour = interpolatedColour;
}
)";

}  // namespace

class CSquareColouredImplShader : public Gfx::AbstractShaderProgram {
public:
    CSquareColouredImplShader()
    {
        Gfx::Shader vertex(Gfx::Version::GLES300, Gfx::Shader::Type::Vertex);
        vertex.addSource(kVertexSource);
        Gfx::Shader fragment(Gfx::Version::GLES300, Gfx::Shader::Type::Fragment);
        fragment.addSource(kFragmentSource);
        // The built-in sources always compile where the engine starts; a failure leaves a program
        // that draws nothing.
        if (!Gfx::Shader::compile({vertex, fragment}))
            return;
        attachShaders({vertex, fragment});
        if (!link())
            return;
        _transformation_projection_uniform = uniformLocation("transformationProjectionMatrix");
        _colour_uniform = uniformLocation("colour");
    }

    void SetTransformationProjection(const glm::mat4& matrix)
    {
        setUniform(_transformation_projection_uniform, matrix);
    }
    void SetColour(const glm::vec4& colour) { setUniform(_colour_uniform, colour); }

private:
    GLint _transformation_projection_uniform = -1;
    GLint _colour_uniform = -1;
};

CSquareColouredImpl::CSquareColouredImpl() : _mesh(std::make_shared<Gfx::Mesh>(Gfx::MeshPrimitive::TriangleStrip))
{
    static constexpr std::array<float, 12> kVertices = {
        0.0f, 0.0f, 0.0f,  //
        0.0f, 1.0f, 0.0f,  //
        1.0f, 0.0f, 0.0f,  //
        1.0f, 1.0f, 0.0f,
    };
    Gfx::Buffer vertices(Gfx::Buffer::TargetHint::Array);
    vertices.setData(std::span<const float>(kVertices));
    _mesh->addVertexBuffer(std::move(vertices), 0, {{Gfx::Generic::Position, 3}});
    _mesh->setCount(4);
}

CSquareColouredImpl::~CSquareColouredImpl() = default;

void CSquareColouredImpl::Render(const glm::mat4& transformation_projection, const CoreMath::Colour& colour)
{
    if (!_shader)
        _shader = std::make_shared<CSquareColouredImplShader>();
    const float one = CoreMath::Colour::ValOne;
    _shader->SetColour({colour.r / one, colour.g / one, colour.b / one, colour.a / one});
    _shader->SetTransformationProjection(transformation_projection);
    _shader->draw(*_mesh);
}

uint32_t CSquareColouredImpl::GetProgramId() const { return _shader ? _shader->id() : 0; }

}  // namespace zav
