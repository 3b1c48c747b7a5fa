// The lighting program of 3D models: an ambient colour plus per-fragment diffuse light from up to
// a fixed number of lights (a light's alpha is its strength, 0 switches it off), optional textures,
// vertex colours, instancing and skinning, and finally the model colour. Every misuse prints its
// text and aborts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <span>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "Platform/Gfx/AbstractShaderProgram.h"

namespace zav::Gfx {
class Texture2D;
}

namespace zav {

class NPhong : public Gfx::AbstractShaderProgram {
public:
    enum class Flag : uint32_t {
        AmbientTexture = 1,
        DiffuseTexture = 2,
        SpecularTexture = 4,  // declared only; the lighting has no specular term
        AlphaMask = 8,
        NormalTexture = 16,
        VertexColor = 32,
        TextureTransformation = 64,
        ObjectId = 128,
        InstancedObjectId = 384,  // includes ObjectId
        InstancedTransformation = 512,
        InstancedTextureOffset = 1088,  // includes TextureTransformation
        DynamicPerVertexJointCount = 1u << 18,
    };

    class Flags {
    public:
        constexpr Flags() = default;
        constexpr Flags(Flag flag) : _bits(static_cast<uint32_t>(flag)) {}
        constexpr explicit Flags(uint32_t bits) : _bits(bits) {}

        constexpr uint32_t bits() const { return _bits; }
        // All bits of the flag are set.
        constexpr bool has(Flag flag) const
        {
            return (_bits & static_cast<uint32_t>(flag)) == static_cast<uint32_t>(flag);
        }
        constexpr Flags operator|(Flags other) const { return Flags(_bits | other._bits); }
        constexpr bool operator==(const Flags&) const = default;

    private:
        uint32_t _bits = 0;
    };

    static constexpr int MaxPerVertexJoints = 4;

    // Compiles and links for the flags and counts, or prints the failure and aborts.
    explicit NPhong(Flags flags, unsigned light_count = 1, unsigned joint_count = 0,
                    unsigned per_vertex_joint_count = 0, unsigned secondary_per_vertex_joint_count = 0);

    Flags flags() const { return _flags; }
    unsigned lightCount() const { return _lightCount; }
    unsigned jointCount() const { return _jointCount; }
    unsigned perVertexJointCount() const { return _perVertexJointCount; }
    unsigned secondaryPerVertexJointCount() const { return _secondaryPerVertexJointCount; }

    NPhong& setAmbientColor(const glm::vec4& colour);
    NPhong& setTransformationMatrix(const glm::mat4& matrix);
    NPhong& setProjectionMatrix(const glm::mat4& matrix);
    // The next two only act with lights.
    NPhong& setNormalMatrix(const glm::mat3& matrix);
    NPhong& setDiffuseColor(const glm::vec4& colour);
    // Back faces lit like front faces.
    NPhong& setDoubleSided(bool double_sided);
    NPhong& setModelColour(const glm::vec4& colour);
    // w 0: a direction towards the light; w 1: a point in view space.
    NPhong& setLightPositions(std::span<const glm::vec4> positions);
    NPhong& setLightPositions(std::initializer_list<glm::vec4> positions);
    NPhong& setLightPosition(unsigned id, const glm::vec4& position);
    NPhong& setLightColors(std::span<const glm::vec4> colours);
    NPhong& setLightColors(std::initializer_list<glm::vec4> colours);
    NPhong& setLightColor(unsigned id, const glm::vec4& colour);
    NPhong& setTextureMatrix(const glm::mat3& matrix);
    NPhong& setAlphaMask(float mask);
    NPhong& setObjectId(unsigned id);
    NPhong& setJointMatrices(std::span<const glm::mat4> matrices);
    NPhong& setJointMatrix(unsigned id, const glm::mat4& matrix);
    NPhong& setPerVertexJointCount(unsigned count, unsigned secondary_count = 0);
    NPhong& setPerInstanceJointCount(unsigned count);

    NPhong& bindAmbientTexture(Gfx::Texture2D& texture);
    NPhong& bindDiffuseTexture(Gfx::Texture2D& texture);
    NPhong& bindSpecularTexture(Gfx::Texture2D& texture);
    NPhong& bindNormalTexture(Gfx::Texture2D& texture);
    // Any of them may be null.
    NPhong& bindTextures(Gfx::Texture2D* ambient, Gfx::Texture2D* diffuse, Gfx::Texture2D* specular,
                         Gfx::Texture2D* normal);

private:
    Flags _flags;
    unsigned _lightCount = 0;
    // Placeholders until linking; the looked-up locations replace the ones a program uses.
    GLint _transformationMatrixUniform = 0;
    GLint _projectionMatrixUniform = 1;
    GLint _normalMatrixUniform = 2;
    GLint _textureMatrixUniform = 3;
    GLint _ambientColorUniform = 4;
    GLint _diffuseColorUniform = 5;
    GLint _specularColorUniform = 6;
    GLint _shininessUniform = 7;
    GLint _alphaMaskUniform = 8;
    GLint _objectIdUniform = 9;
    GLint _lightPositionsUniform = 10;
    GLint _lightColorsUniform;
    GLint _jointMatricesUniform = -1;
    GLint _perInstanceJointCountUniform = -1;
    GLint _perVertexJointCountUniform = -1;
    GLint _doubleSidedUniform = -1;
    GLint _modelColourUniform = 90;
    unsigned _jointCount = 0;
    unsigned _perVertexJointCount = 0;
    unsigned _secondaryPerVertexJointCount = 0;
};

// "Shaders::NPhong::Flag::AmbientTexture"; a value without a name prints in hexadecimal.
std::ostream& operator<<(std::ostream& out, NPhong::Flag flag);
// Names joined by "|"; "Shaders::NPhong::Flags{}" when empty.
std::ostream& operator<<(std::ostream& out, NPhong::Flags flags);

}  // namespace zav
