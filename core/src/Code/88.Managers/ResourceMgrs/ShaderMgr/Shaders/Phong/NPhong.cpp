#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Phong/NPhong.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Code/90.Utility/Check.h"
#include "Platform/Console.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/GenericAttributes.h"
#include "Platform/Gfx/Shader.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

namespace {

// Precision and the fragment outputs. LIGHT_COLORS_LOCATION is defined for the fragment stage only.
constexpr const char* phongCompatibilitySource = R"(
precision highp float;
precision highp int;
#ifdef LIGHT_COLORS_LOCATION
layout(location = 0) out lowp vec4 fragmentColor;
#ifdef OBJECT_ID
layout(location = 1) out highp uint fragmentObjectId;
#endif
#endif
)";

constexpr const char* phongVertexSource = R"(
layout(location = POSITION_ATTRIBUTE_LOCATION) in highp vec4 position;
uniform highp mat4 transformationMatrix;
uniform highp mat4 projectionMatrix;

#if LIGHT_COUNT
uniform mediump mat3 normalMatrix;
layout(location = NORMAL_ATTRIBUTE_LOCATION) in mediump vec3 normal;
out mediump vec3 transformedNormal;
out highp vec3 transformedPosition;
#ifdef NORMAL_TEXTURE
layout(location = TANGENT_ATTRIBUTE_LOCATION) in mediump vec4 tangent;
out mediump vec3 transformedTangent;
#endif
#endif

#ifdef TEXTURED
layout(location = TEXTURECOORDINATES_ATTRIBUTE_LOCATION) in mediump vec2 textureCoordinates;
out mediump vec2 interpolatedTextureCoordinates;
#ifdef TEXTURE_TRANSFORMATION
uniform mediump mat3 textureMatrix;
#endif
#endif

#ifdef VERTEX_COLOR
layout(location = COLOR_ATTRIBUTE_LOCATION) in lowp vec4 vertexColor;
out lowp vec4 interpolatedVertexColor;
#endif

#ifdef INSTANCED_OBJECT_ID
layout(location = OBJECT_ID_ATTRIBUTE_LOCATION) in highp uint instanceObjectId;
flat out highp uint interpolatedInstanceObjectId;
#endif

#ifdef INSTANCED_TRANSFORMATION
layout(location = TRANSFORMATION_MATRIX_ATTRIBUTE_LOCATION) in highp mat4 instancedTransformationMatrix;
#if LIGHT_COUNT
layout(location = NORMAL_MATRIX_ATTRIBUTE_LOCATION) in mediump mat3 instancedNormalMatrix;
#endif
#endif

#ifdef INSTANCED_TEXTURE_OFFSET
layout(location = TEXTURE_OFFSET_ATTRIBUTE_LOCATION) in mediump vec2 instancedTextureOffset;
#endif

#ifdef JOINT_COUNT
uniform highp mat4 jointMatrices[JOINT_COUNT];
uniform highp uint perInstanceJointCount;
layout(location = JOINTIDS_ATTRIBUTE_LOCATION) in mediump uvec4 jointIds;
layout(location = WEIGHTS_ATTRIBUTE_LOCATION) in mediump vec4 weights;
layout(location = SECONDARY_JOINTIDS_ATTRIBUTE_LOCATION) in mediump uvec4 secondaryJointIds;
layout(location = SECONDARY_WEIGHTS_ATTRIBUTE_LOCATION) in mediump vec4 secondaryWeights;
#ifdef DYNAMIC_PER_VERTEX_JOINT_COUNT
uniform mediump uvec2 perVertexJointCount;
#endif
#endif

void main()
{
    highp mat4 skinMatrix = mat4(1.0);
#ifdef JOINT_COUNT
    skinMatrix = mat4(0.0);
    highp uint jointOffset = uint(gl_InstanceID) * perInstanceJointCount;
    for (uint i = 0u; i < PER_VERTEX_JOINT_COUNT; ++i) {
#ifdef DYNAMIC_PER_VERTEX_JOINT_COUNT
        if (i >= perVertexJointCount.x)
            break;
#endif
        skinMatrix += weights[i] * jointMatrices[jointOffset + jointIds[i]];
    }
    for (uint i = 0u; i < SECONDARY_PER_VERTEX_JOINT_COUNT; ++i) {
#ifdef DYNAMIC_PER_VERTEX_JOINT_COUNT
        if (i >= perVertexJointCount.y)
            break;
#endif
        skinMatrix += secondaryWeights[i] * jointMatrices[jointOffset + secondaryJointIds[i]];
    }
#endif

    highp vec4 viewPosition = transformationMatrix *
#ifdef INSTANCED_TRANSFORMATION
        instancedTransformationMatrix *
#endif
        skinMatrix * position;

#if LIGHT_COUNT
    transformedPosition = viewPosition.xyz / viewPosition.w;
    transformedNormal = normalMatrix *
#ifdef INSTANCED_TRANSFORMATION
        instancedNormalMatrix *
#endif
        normal;
#ifdef NORMAL_TEXTURE
    transformedTangent = normalMatrix *
#ifdef INSTANCED_TRANSFORMATION
        instancedNormalMatrix *
#endif
        tangent.xyz;
#endif
#endif

    gl_Position = projectionMatrix * viewPosition;

#ifdef TEXTURED
#ifdef TEXTURE_TRANSFORMATION
    interpolatedTextureCoordinates = (textureMatrix * vec3(
#ifdef INSTANCED_TEXTURE_OFFSET
        instancedTextureOffset +
#endif
        textureCoordinates, 1.0)).xy;
#else
    interpolatedTextureCoordinates = textureCoordinates;
#endif
#endif

#ifdef VERTEX_COLOR
    interpolatedVertexColor = vertexColor;
#endif
#ifdef INSTANCED_OBJECT_ID
    interpolatedInstanceObjectId = instanceObjectId;
#endif
}
)";

constexpr const char* phongFragmentSource = R"(
#ifdef AMBIENT_TEXTURE
uniform lowp sampler2D ambientTexture;
#endif
uniform lowp vec4 ambientColor;

#if LIGHT_COUNT
#ifdef DIFFUSE_TEXTURE
uniform lowp sampler2D diffuseTexture;
#endif
#ifdef SPECULAR_TEXTURE
uniform lowp sampler2D specularTexture;
#endif
#ifdef NORMAL_TEXTURE
uniform lowp sampler2D normalTexture;
in mediump vec3 transformedTangent;
#endif
uniform lowp vec4 diffuseColor;
uniform highp vec4 lightPositions[LIGHT_COUNT];
uniform lowp vec4 lightColors[LIGHT_COUNT];
uniform bool double_sided;
in mediump vec3 transformedNormal;
in highp vec3 transformedPosition;
#endif

#ifdef ALPHA_MASK
uniform lowp float alphaMask;
#endif
#ifdef OBJECT_ID
uniform highp uint objectId;
#endif
#ifdef INSTANCED_OBJECT_ID
flat in highp uint interpolatedInstanceObjectId;
#endif
uniform lowp vec4 modelColour;

#if defined(AMBIENT_TEXTURE) || defined(DIFFUSE_TEXTURE) || defined(SPECULAR_TEXTURE) || defined(NORMAL_TEXTURE)
in mediump vec2 interpolatedTextureCoordinates;
#endif
#ifdef VERTEX_COLOR
in lowp vec4 interpolatedVertexColor;
#endif

void main()
{
    lowp vec4 ambient = ambientColor;
#ifdef AMBIENT_TEXTURE
    ambient *= texture(ambientTexture, interpolatedTextureCoordinates);
#endif
#ifdef VERTEX_COLOR
    ambient *= interpolatedVertexColor;
#endif
    lowp vec4 colour = ambient;

#if LIGHT_COUNT
    lowp vec4 diffuse = diffuseColor;
#ifdef DIFFUSE_TEXTURE
    diffuse *= texture(diffuseTexture, interpolatedTextureCoordinates);
#endif
#ifdef VERTEX_COLOR
    diffuse *= interpolatedVertexColor;
#endif
    mediump vec3 n = normalize(transformedNormal);
    if (double_sided && !gl_FrontFacing)
        n = -n;
#ifdef NORMAL_TEXTURE
    mediump vec3 t = normalize(transformedTangent);
    n = mat3(t, normalize(cross(n, t)), n) * (texture(normalTexture, interpolatedTextureCoordinates).rgb * 2.0 - 1.0);
#endif
    for (int i = 0; i < LIGHT_COUNT; ++i) {
        lowp vec4 light = lightColors[i];
        if (light.a == 0.0)
            continue;
        highp vec3 d = lightPositions[i].xyz - transformedPosition * lightPositions[i].w;
        // a point light exactly at the fragment has no direction: no light, rather than a NaN
        highp float distance = length(d);
        highp float intensity = distance == 0.0 ? 0.0 : max(0.0, dot(n, d) / distance);
        colour.rgb += diffuse.rgb * light.rgb * intensity * (light.a * diffuse.a);
    }
#endif

#ifdef ALPHA_MASK
    if (colour.a <= alphaMask)
        discard;
#endif
    fragmentColor = colour * modelColour;
#ifdef OBJECT_ID
    fragmentObjectId =
#ifdef INSTANCED_OBJECT_ID
        interpolatedInstanceObjectId +
#endif
        objectId;
#endif
}
)";

[[noreturn]] void Fail(const std::string& text)
{
    Console::Error() << text;
    std::abort();
}

bool AnyTexture(NPhong::Flags flags)
{
    return (flags.bits() & (static_cast<uint32_t>(NPhong::Flag::AmbientTexture) |
                            static_cast<uint32_t>(NPhong::Flag::DiffuseTexture) |
                            static_cast<uint32_t>(NPhong::Flag::SpecularTexture) |
                            static_cast<uint32_t>(NPhong::Flag::NormalTexture))) != 0;
}

}  // namespace

NPhong::NPhong(Flags flags, unsigned light_count, unsigned joint_count, unsigned per_vertex_joint_count,
               unsigned secondary_per_vertex_joint_count)
    : _flags(flags),
      _lightCount(light_count),
      _lightColorsUniform(10 + static_cast<GLint>(light_count)),
      _jointCount(joint_count),
      _perVertexJointCount(per_vertex_joint_count),
      _secondaryPerVertexJointCount(secondary_per_vertex_joint_count)
{
    if (flags.has(Flag::TextureTransformation) && !AnyTexture(flags))
        Fail("Shaders::NPhong: texture transformation enabled but the shader is not textured");
    if (joint_count != 0) {
        if (per_vertex_joint_count > MaxPerVertexJoints)
            Fail(fmt::format("Shaders::NPhong::setJointCount(): expected at most 4 per-vertex joints, got {}",
                             per_vertex_joint_count));
        if (secondary_per_vertex_joint_count > MaxPerVertexJoints)
            Fail(fmt::format("Shaders::NPhong::setJointCount(): expected at most 4 secondary per-vertex joints, got {}",
                             secondary_per_vertex_joint_count));
        if (per_vertex_joint_count == 0 && secondary_per_vertex_joint_count == 0)
            Fail("Shaders::NPhong::setJointCount(): count has to be zero if per-vertex joint count is zero");
    }
    if (!Gfx::Context::isVersionSupported(Gfx::Version::GLES300)) {
        Console::Error() << "Gfx::Context: required version" << Gfx::Version::GLES300 << "is not supported";
        std::abort();
    }

    // Skinning needs joints to skin with: without them the per-vertex counts are left out rather
    // than declaring a joint array of no elements, which does not compile.
    const bool skinned = joint_count != 0 && (per_vertex_joint_count != 0 || secondary_per_vertex_joint_count != 0);
    std::string vertexDefines;
    if (AnyTexture(flags))
        vertexDefines += "#define TEXTURED\n";
    if (flags.has(Flag::NormalTexture))
        vertexDefines += "#define NORMAL_TEXTURE\n";
    if (flags.has(Flag::VertexColor))
        vertexDefines += "#define VERTEX_COLOR\n";
    if (flags.has(Flag::TextureTransformation))
        vertexDefines += "#define TEXTURE_TRANSFORMATION\n";
    vertexDefines += fmt::format("#define LIGHT_COUNT {}\n", light_count);
    if (flags.has(Flag::InstancedObjectId))
        vertexDefines += "#define INSTANCED_OBJECT_ID\n";
    if (flags.has(Flag::InstancedTransformation))
        vertexDefines += "#define INSTANCED_TRANSFORMATION\n";
    if (flags.has(Flag::InstancedTextureOffset))
        vertexDefines += "#define INSTANCED_TEXTURE_OFFSET\n";
    if (skinned)
        vertexDefines += fmt::format("#define JOINT_COUNT {0}\n#define PER_VERTEX_JOINT_COUNT {1}u\n"
                                     "#define SECONDARY_PER_VERTEX_JOINT_COUNT {2}u\n",
                                     joint_count, per_vertex_joint_count, secondary_per_vertex_joint_count);
    if (flags.has(Flag::DynamicPerVertexJointCount))
        vertexDefines += "#define DYNAMIC_PER_VERTEX_JOINT_COUNT\n";

    std::string fragmentDefines;
    if (flags.has(Flag::AmbientTexture))
        fragmentDefines += "#define AMBIENT_TEXTURE\n";
    if (flags.has(Flag::DiffuseTexture))
        fragmentDefines += "#define DIFFUSE_TEXTURE\n";
    if (flags.has(Flag::SpecularTexture))
        fragmentDefines += "#define SPECULAR_TEXTURE\n";
    if (flags.has(Flag::NormalTexture))
        fragmentDefines += "#define NORMAL_TEXTURE\n";
    if (flags.has(Flag::VertexColor))
        fragmentDefines += "#define VERTEX_COLOR\n";
    if (flags.has(Flag::AlphaMask))
        fragmentDefines += "#define ALPHA_MASK\n";
    if (flags.has(Flag::ObjectId))
        fragmentDefines += "#define OBJECT_ID\n";
    if (flags.has(Flag::InstancedObjectId))
        fragmentDefines += "#define INSTANCED_OBJECT_ID\n";
    fragmentDefines += fmt::format("#define LIGHT_COUNT {}\n#define LIGHT_COLORS_LOCATION {}\n", light_count,
                                   10 + light_count);

    Gfx::Shader vert(Gfx::Version::GLES300, Gfx::Shader::Type::Vertex);
    vert.addSource(vertexDefines).addSource(phongCompatibilitySource).addSource(Gfx::Generic::glslDefinitions);
    vert.addSource(phongVertexSource);
    Gfx::Shader frag(Gfx::Version::GLES300, Gfx::Shader::Type::Fragment);
    frag.addSource(fragmentDefines).addSource(phongCompatibilitySource).addSource(Gfx::Generic::glslDefinitions);
    frag.addSource(phongFragmentSource);
    if (!Gfx::Shader::compile({vert, frag}))
        Fail("Assertion GL::Shader::compile({vert, frag}) failed at " + ShortenSourcePath(__FILE__) + ":" +
             std::to_string(__LINE__));
    attachShaders({vert, frag});
    if (!link())
        Fail("Assertion link() failed at " + ShortenSourcePath(__FILE__) + ":" + std::to_string(__LINE__));

    if (flags.has(Flag::DynamicPerVertexJointCount))
        _perVertexJointCountUniform = uniformLocation("perVertexJointCount");
    _transformationMatrixUniform = uniformLocation("transformationMatrix");
    if (flags.has(Flag::TextureTransformation))
        _textureMatrixUniform = uniformLocation("textureMatrix");
    _projectionMatrixUniform = uniformLocation("projectionMatrix");
    _ambientColorUniform = uniformLocation("ambientColor");
    if (light_count != 0) {
        _normalMatrixUniform = uniformLocation("normalMatrix");
        _diffuseColorUniform = uniformLocation("diffuseColor");
        _lightPositionsUniform = uniformLocation("lightPositions");
        _lightColorsUniform = uniformLocation("lightColors");
        _doubleSidedUniform = uniformLocation("double_sided");
    }
    if (flags.has(Flag::AlphaMask))
        _alphaMaskUniform = uniformLocation("alphaMask");
    if (flags.has(Flag::ObjectId))
        _objectIdUniform = uniformLocation("objectId");
    if (skinned) {
        _jointMatricesUniform = uniformLocation("jointMatrices");
        _perInstanceJointCountUniform = uniformLocation("perInstanceJointCount");
    }
    _modelColourUniform = uniformLocation("modelColour");

    if (flags.has(Flag::AmbientTexture))
        setUniform(uniformLocation("ambientTexture"), 0);
    if (light_count != 0) {
        if (flags.has(Flag::DiffuseTexture))
            setUniform(uniformLocation("diffuseTexture"), 1);
        if (flags.has(Flag::SpecularTexture))
            setUniform(uniformLocation("specularTexture"), 2);
        if (flags.has(Flag::NormalTexture))
            setUniform(uniformLocation("normalTexture"), 3);
    }

    if (flags.has(Flag::DynamicPerVertexJointCount))
        setPerVertexJointCount(per_vertex_joint_count, secondary_per_vertex_joint_count);
    setAmbientColor(flags.has(Flag::AmbientTexture) ? glm::vec4(1.0f) : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    setTransformationMatrix(glm::mat4(1.0f));
    setProjectionMatrix(glm::mat4(1.0f));
    if (light_count != 0) {
        setDiffuseColor(glm::vec4(1.0f));
        setLightColors(std::vector<glm::vec4>(light_count, glm::vec4(1.0f)));
        setNormalMatrix(glm::mat3(1.0f));
        setDoubleSided(false);
    }
    if (flags.has(Flag::TextureTransformation))
        setTextureMatrix(glm::mat3(1.0f));
    if (flags.has(Flag::AlphaMask))
        setAlphaMask(0.5f);
    if (skinned)
        setJointMatrices(std::vector<glm::mat4>(joint_count, glm::mat4(1.0f)));
}

NPhong& NPhong::setAmbientColor(const glm::vec4& colour)
{
    setUniform(_ambientColorUniform, colour);
    return *this;
}

NPhong& NPhong::setTransformationMatrix(const glm::mat4& matrix)
{
    setUniform(_transformationMatrixUniform, matrix);
    return *this;
}

NPhong& NPhong::setProjectionMatrix(const glm::mat4& matrix)
{
    setUniform(_projectionMatrixUniform, matrix);
    return *this;
}

NPhong& NPhong::setNormalMatrix(const glm::mat3& matrix)
{
    if (_lightCount != 0)
        setUniform(_normalMatrixUniform, matrix);
    return *this;
}

NPhong& NPhong::setDiffuseColor(const glm::vec4& colour)
{
    if (_lightCount != 0)
        setUniform(_diffuseColorUniform, colour);
    return *this;
}

NPhong& NPhong::setDoubleSided(bool double_sided)
{
    setUniform(_doubleSidedUniform, double_sided);
    return *this;
}

NPhong& NPhong::setModelColour(const glm::vec4& colour)
{
    setUniform(_modelColourUniform, colour);
    return *this;
}

NPhong& NPhong::setLightPositions(std::span<const glm::vec4> positions)
{
    if (positions.size() != _lightCount)
        Fail(fmt::format("Shaders::NPhong::setLightPositions(): expected {} items but got {}", _lightCount,
                         positions.size()));
    if (_lightCount != 0)
        setUniform(_lightPositionsUniform, positions);
    return *this;
}

NPhong& NPhong::setLightPositions(std::initializer_list<glm::vec4> positions)
{
    return setLightPositions(std::span<const glm::vec4>(positions.begin(), positions.size()));
}

NPhong& NPhong::setLightPosition(unsigned id, const glm::vec4& position)
{
    if (id >= _lightCount)
        Fail(fmt::format("Shaders::NPhong::setLightPosition(): light ID {} is out of bounds for {} lights", id,
                         _lightCount));
    setUniform(_lightPositionsUniform + static_cast<GLint>(id), position);
    return *this;
}

NPhong& NPhong::setLightColors(std::span<const glm::vec4> colours)
{
    if (colours.size() != _lightCount)
        Fail(fmt::format("Shaders::NPhong::setLightColors(): expected {} items but got {}", _lightCount,
                         colours.size()));
    if (_lightCount != 0)
        setUniform(_lightColorsUniform, colours);
    return *this;
}

NPhong& NPhong::setLightColors(std::initializer_list<glm::vec4> colours)
{
    return setLightColors(std::span<const glm::vec4>(colours.begin(), colours.size()));
}

NPhong& NPhong::setLightColor(unsigned id, const glm::vec4& colour)
{
    if (id >= _lightCount)
        Fail(fmt::format("Shaders::NPhong::setLightColor(): light ID {} is out of bounds for {} lights", id,
                         _lightCount));
    setUniform(_lightColorsUniform + static_cast<GLint>(id), colour);
    return *this;
}

NPhong& NPhong::setTextureMatrix(const glm::mat3& matrix)
{
    if (!_flags.has(Flag::TextureTransformation))
        Fail("Shaders::NPhong::setTextureMatrix(): the shader was not created with texture transformation enabled");
    setUniform(_textureMatrixUniform, matrix);
    return *this;
}

NPhong& NPhong::setAlphaMask(float mask)
{
    if (!_flags.has(Flag::AlphaMask))
        Fail("Shaders::NPhong::setAlphaMask(): the shader was not created with alpha mask enabled");
    setUniform(_alphaMaskUniform, mask);
    return *this;
}

NPhong& NPhong::setObjectId(unsigned id)
{
    if (!_flags.has(Flag::ObjectId))
        Fail("Shaders::NPhong::setObjectId(): the shader was not created with object ID enabled");
    setUniform(_objectIdUniform, id);
    return *this;
}

NPhong& NPhong::setJointMatrices(std::span<const glm::mat4> matrices)
{
    if (matrices.size() > _jointCount)
        Fail(fmt::format("Shaders::NPhong::setJointMatrices(): expected at most {} items but got {}", _jointCount,
                         matrices.size()));
    if (_jointCount != 0)
        setUniform(_jointMatricesUniform, matrices);
    return *this;
}

NPhong& NPhong::setJointMatrix(unsigned id, const glm::mat4& matrix)
{
    if (id >= _jointCount)
        Fail(fmt::format("Shaders::NPhong::setJointMatrix(): joint ID {} is out of bounds for {} joints", id,
                         _jointCount));
    setUniform(_jointMatricesUniform + static_cast<GLint>(id), matrix);
    return *this;
}

NPhong& NPhong::setPerVertexJointCount(unsigned count, unsigned secondary_count)
{
    if (!_flags.has(Flag::DynamicPerVertexJointCount))
        Fail("Shaders::NPhong::setPerVertexJointCount(): the shader was not created with dynamic per-vertex joint "
             "count enabled");
    if (count > _perVertexJointCount)
        Fail(fmt::format("Shaders::NPhong::setPerVertexJointCount(): expected at most {} per-vertex joints, got {}",
                         _perVertexJointCount, count));
    if (secondary_count > _secondaryPerVertexJointCount)
        Fail(fmt::format(
            "Shaders::NPhong::setPerVertexJointCount(): expected at most {} secondary per-vertex joints, got {}",
            _secondaryPerVertexJointCount, secondary_count));
    setUniform(_perVertexJointCountUniform, glm::uvec2(count, secondary_count));
    return *this;
}

NPhong& NPhong::setPerInstanceJointCount(unsigned count)
{
    setUniform(_perInstanceJointCountUniform, count);
    return *this;
}

NPhong& NPhong::bindAmbientTexture(Gfx::Texture2D& texture)
{
    if (!_flags.has(Flag::AmbientTexture))
        Fail("Shaders::NPhong::bindAmbientTexture(): the shader was not created with ambient texture enabled");
    texture.bind(0);
    return *this;
}

NPhong& NPhong::bindDiffuseTexture(Gfx::Texture2D& texture)
{
    if (!_flags.has(Flag::DiffuseTexture))
        Fail("Shaders::NPhong::bindDiffuseTexture(): the shader was not created with diffuse texture enabled");
    if (_lightCount != 0)
        texture.bind(1);
    return *this;
}

NPhong& NPhong::bindSpecularTexture(Gfx::Texture2D& texture)
{
    if (!_flags.has(Flag::SpecularTexture))
        Fail("Shaders::NPhong::bindSpecularTexture(): the shader was not created with specular texture enabled");
    if (_lightCount != 0)
        texture.bind(2);
    return *this;
}

NPhong& NPhong::bindNormalTexture(Gfx::Texture2D& texture)
{
    if (!_flags.has(Flag::NormalTexture))
        Fail("Shaders::NPhong::bindNormalTexture(): the shader was not created with normal texture enabled");
    if (_lightCount != 0)
        texture.bind(3);
    return *this;
}

NPhong& NPhong::bindTextures(Gfx::Texture2D* ambient, Gfx::Texture2D* diffuse, Gfx::Texture2D* specular,
                             Gfx::Texture2D* normal)
{
    if (!AnyTexture(_flags))
        Fail("Shaders::NPhong::bindTextures(): the shader was not created with any textures enabled");
    int unit = 0;
    for (Gfx::Texture2D* texture : {ambient, diffuse, specular, normal}) {
        if (texture)
            texture->bind(unit);
        ++unit;
    }
    return *this;
}

namespace {

struct FlagName {
    NPhong::Flag flag;
    const char* name;
};

// Flags that include others come before them, so a set prints its widest names.
constexpr FlagName flagNames[] = {
    {NPhong::Flag::AmbientTexture, "AmbientTexture"},
    {NPhong::Flag::DiffuseTexture, "DiffuseTexture"},
    {NPhong::Flag::SpecularTexture, "SpecularTexture"},
    {NPhong::Flag::NormalTexture, "NormalTexture"},
    {NPhong::Flag::AlphaMask, "AlphaMask"},
    {NPhong::Flag::VertexColor, "VertexColor"},
    {NPhong::Flag::InstancedTextureOffset, "InstancedTextureOffset"},
    {NPhong::Flag::TextureTransformation, "TextureTransformation"},
    {NPhong::Flag::InstancedObjectId, "InstancedObjectId"},
    {NPhong::Flag::ObjectId, "ObjectId"},
    {NPhong::Flag::InstancedTransformation, "InstancedTransformation"},
    {NPhong::Flag::DynamicPerVertexJointCount, "DynamicPerVertexJointCount"},
};

}  // namespace

std::ostream& operator<<(std::ostream& out, NPhong::Flag flag)
{
    for (const FlagName& entry : flagNames)
        if (entry.flag == flag)
            return out << "Shaders::NPhong::Flag::" << entry.name;
    return out << fmt::format("Shaders::NPhong::Flag({:#x})", static_cast<uint32_t>(flag));
}

std::ostream& operator<<(std::ostream& out, NPhong::Flags flags)
{
    if (flags.bits() == 0)
        return out << "Shaders::NPhong::Flags{}";
    uint32_t left = flags.bits();
    bool first = true;
    for (const FlagName& entry : flagNames) {
        const auto bits = static_cast<uint32_t>(entry.flag);
        if ((left & bits) != bits)
            continue;
        out << (first ? "" : "|") << entry.flag;
        first = false;
        left &= ~bits;
    }
    if (left != 0)
        out << (first ? "" : "|") << static_cast<NPhong::Flag>(left);
    return out;
}

}  // namespace zav
