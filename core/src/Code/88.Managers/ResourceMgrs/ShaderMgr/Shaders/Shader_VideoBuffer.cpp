#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_VideoBuffer.h"

#include <cstdlib>

namespace zav {

namespace {

// BT.601 video range to RGB. A zero smoothness or spill would divide by zero: at least 1e-5 makes
// it a hard step, so a key with both at 0 discards what lies within similarity and leaves the rest.
constexpr const char* videoFragment = R"(//#version 100
precision mediump float;
uniform sampler2D y_tex;
uniform sampler2D cb_tex;
uniform sampler2D cr_tex;
uniform bool chromakey_use;
uniform bool chromakey_debug;
uniform vec2 video_size;
uniform vec2 keyCC;
uniform float similarity;
uniform float smoothness;
uniform float spill;
in highp vec4 v_texCoords;
in mediump vec4 v_colour;
out vec4 FragColor;

float chromaDistance(vec2 p)
{
    vec2 cc = vec2(texture(cb_tex, p).r, texture(cr_tex, p).r);
    return distance(cc, keyCC);
}

float boxDistance(vec2 uv)
{
    vec2 pixel = vec2(1.0 / video_size.x, 1.0 / video_size.y);
    vec2 half_pixel = pixel / 2.0;
    vec2 p0 = vec2(pixel.x, half_pixel.y);
    vec2 p1 = vec2(half_pixel.x, -pixel.y);
    float d0 = chromaDistance(uv - p0);
    if (d0 <= similarity) return 0.0;
    float d1 = chromaDistance(uv + p0);
    if (d1 <= similarity) return 0.0;
    float d2 = chromaDistance(uv - p1);
    if (d2 <= similarity) return 0.0;
    float d3 = chromaDistance(uv + p1);
    if (d3 <= similarity) return 0.0;
    float centre = chromaDistance(uv);
    if (centre <= similarity) return 0.0;
    return ((d0 + d1 + d2 + d3) * 2.0 + centre) / 9.0;
}

void main()
{
    vec2 uv = v_texCoords.xy;
    float y = texture(y_tex, uv).r;
    float cb = texture(cb_tex, uv).r;
    float cr = texture(cr_tex, uv).r;
    vec4 colour = vec4(1.16438 * y + 1.59603 * cr - 0.87079,
                       1.16438 * y - 0.39176 * cb - 0.81297 * cr + 0.52959,
                       1.16438 * y + 2.01723 * cb - 1.08139,
                       1.0);
    if (chromakey_use) {
        if (chromakey_debug) {
            float d = chromaDistance(uv);
            colour = vec4(d, d, d, 1.0);
        } else {
            float d = boxDistance(uv);
            if (d == 0.0)
                discard;
            float base = d - similarity;
            colour.a = pow(clamp(base / max(smoothness, 1e-5), 0.0, 1.0), 1.5);
            float s = pow(clamp(base / max(spill, 1e-5), 0.0, 1.0), 1.5);
            float grey = clamp(dot(colour.rgb, vec3(0.2126, 0.7152, 0.0722)), 0.0, 1.0);
            colour.rgb = vec3(grey) + s * (colour.rgb - vec3(grey));
        }
    }
    FragColor = colour * v_colour;
}
)";

}  // namespace

Shader_VideoBuffer::Shader_VideoBuffer() : NShader_SpriteImpl(L"Shader_VideoBuffer")
{
    if (!Build(FlatVertexSource(), videoFragment, __FILE__, __LINE__))
        std::abort();
    _y_tex = uniformLocation("y_tex");
    _cb_tex = uniformLocation("cb_tex");
    _cr_tex = uniformLocation("cr_tex");
    _chromakey_use = uniformLocation("chromakey_use");
    _chromakey_debug = uniformLocation("chromakey_debug");
    _video_size = uniformLocation("video_size");
    _keyCC = uniformLocation("keyCC");
    _similarity = uniformLocation("similarity");
    _smoothness = uniformLocation("smoothness");
    _spill = uniformLocation("spill");
    setUniform(_chromakey_use, false);
    setUniform(_y_tex, 0);
    setUniform(_cb_tex, 1);
    setUniform(_cr_tex, 2);
}

glm::vec2 Shader_VideoBuffer::KeyChroma(const glm::vec3& key)
{
    const double r = key.r, g = key.g, b = key.b;
    const double cb = -0.1687 * r - 0.3313 * g + 0.5 * b + 0.5;
    const double cr = 0.5 * r - 0.4187 * g - 0.0813 * b + 0.5;
    return {static_cast<float>(cb), static_cast<float>(cr)};
}

Shader_VideoBuffer& Shader_VideoBuffer::SetUniforms(bool chromakey_use, CoreMath::Vector2i size, const glm::vec3& key,
                                                    float similarity, float smoothness, float spill,
                                                    bool chromakey_debug)
{
    setUniform(_chromakey_use, chromakey_use);
    setUniform(_video_size, glm::vec2(static_cast<float>(size.x()), static_cast<float>(size.y())));
    setUniform(_keyCC, KeyChroma(key));
    setUniform(_similarity, similarity);
    setUniform(_smoothness, smoothness);
    setUniform(_spill, spill);
    setUniform(_chromakey_debug, chromakey_debug);
    return *this;
}

}  // namespace zav
