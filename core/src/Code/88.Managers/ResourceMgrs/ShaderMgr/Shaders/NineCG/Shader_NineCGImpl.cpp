#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NineCG/Shader_NineCGImpl.h"

#include <string>

#include "Platform/Gfx/Texture2D.h"

namespace zav {

namespace {

constexpr const char* nineFragmentHead = R"(//#version 100
precision mediump float;
uniform sampler2D target_tex;
uniform int stretch_type;
uniform highp vec2 x_cuts_u;
uniform highp vec2 y_cuts_v;
uniform highp vec2 x_cuts_u_in_extended;
uniform highp vec2 y_cuts_v_in_extended;
uniform highp float original_times_in_extended_u;
uniform highp float original_times_in_extended_v;
in highp vec4 v_texCoords;
in mediump vec4 v_colour;
out vec4 FragColor;
)";

constexpr const char* nineFragmentMain = R"(
// A zero divisor (a cut at 0 or 1, or two equal cuts) gives 0, so no NaN reaches a colour.
highp float safe_ratio(highp float a, highp float b)
{
    return b == 0.0 ? 0.0 : a / b;
}

highp float low_part(highp float u, highp vec2 cuts, highp vec2 ext)
{
    return cuts.x * safe_ratio(u, ext.x);
}

highp float high_part(highp float u, highp vec2 cuts, highp vec2 ext)
{
    return cuts.y + (1.0 - cuts.y) * safe_ratio(u - ext.y, 1.0 - ext.y);
}

highp float middle_part(highp float u, highp vec2 cuts, highp vec2 ext, highp float times)
{
    highp float r = safe_ratio(u - ext.x, ext.y - ext.x);
    if (stretch_type == 1 || stretch_type == 2)
        r = times == 0.0 ? 0.0 : mod(r, 1.0 / times) * times;
    else if (stretch_type != 0)
        r = 0.0;
    return cuts.x + (cuts.y - cuts.x) * r;
}

void main()
{
    highp float u = v_texCoords.x;
    highp float v = v_texCoords.y;
    highp vec2 E = x_cuts_u_in_extended;
    highp vec2 F = y_cuts_v_in_extended;
    highp float left = low_part(u, x_cuts_u, E);
    highp float right = high_part(u, x_cuts_u, E);
    highp float middle_u = middle_part(u, x_cuts_u, E, original_times_in_extended_u);
    highp float bottom = low_part(v, y_cuts_v, F);
    highp float top = high_part(v, y_cuts_v, F);
    highp float middle_v = middle_part(v, y_cuts_v, F, original_times_in_extended_v);

    highp vec2 mapped;
    if (u <= E.x && v <= F.x)
        mapped = vec2(left, bottom);
    else if (u >= E.y && v <= F.x)
        mapped = vec2(right, bottom);
    else if (u <= E.x && v >= F.y)
        mapped = vec2(left, top);
    else if (u >= E.y && v >= F.y)
        mapped = vec2(right, top);
    else if (u > E.x && u < E.y && v <= F.x)
        mapped = vec2(middle_u, bottom);
    else if (u > E.x && u < E.y && v > F.y)
        mapped = vec2(middle_u, top);
    else if (u < E.x && v > F.x && v < F.y)
        mapped = vec2(left, middle_v);
    else if (u > E.y && v > F.x && v < F.y)
        mapped = vec2(right, middle_v);
    else
        mapped = vec2(middle_u, middle_v);

    vec4 colour = v_colour * texture(target_tex, mapped);
    FragColor = apply_alpha_mask(colour, v_texCoords.xy);
}
)";

}  // namespace

NShader_NineCGImpl::NShader_NineCGImpl()
    : NShader_MaskedImageImpl(L"NShader_NineCGImpl", nineFragmentHead, nineFragmentMain, __FILE__, __LINE__)
{
    _stretchType = uniformLocation("stretch_type");
    _xCuts = uniformLocation("x_cuts_u");
    _yCuts = uniformLocation("y_cuts_v");
    _xCutsExtended = uniformLocation("x_cuts_u_in_extended");
    _yCutsExtended = uniformLocation("y_cuts_v_in_extended");
    _timesU = uniformLocation("original_times_in_extended_u");
    _timesV = uniformLocation("original_times_in_extended_v");
    setStretchType(0);
    setOriginalTimesInExtended(1.0f, 1.0f);
}

NShader_NineCGImpl& NShader_NineCGImpl::bindTargetTexture(Gfx::Texture2D& texture)
{
    texture.bind(0);
    return *this;
}


NShader_NineCGImpl& NShader_NineCGImpl::setStretchType(int type)
{
    setUniform(_stretchType, type);
    return *this;
}

NShader_NineCGImpl& NShader_NineCGImpl::setCuts(const glm::vec2& x_cuts_u, const glm::vec2& y_cuts_v)
{
    setUniform(_xCuts, x_cuts_u);
    setUniform(_yCuts, y_cuts_v);
    return *this;
}

NShader_NineCGImpl& NShader_NineCGImpl::setCutsInExtended(const glm::vec2& x_cuts_u, const glm::vec2& y_cuts_v)
{
    setUniform(_xCutsExtended, x_cuts_u);
    setUniform(_yCutsExtended, y_cuts_v);
    return *this;
}

NShader_NineCGImpl& NShader_NineCGImpl::setOriginalTimesInExtended(float times_u, float times_v)
{
    setUniform(_timesU, times_u);
    setUniform(_timesV, times_v);
    return *this;
}

}  // namespace zav
