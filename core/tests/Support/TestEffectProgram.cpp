/*
 * Assembles a fragment shader around one output expression, chosen by the constructor's flag, and
 * builds it with the flat vertex source.
 */
#include "Support/TestEffectProgram.h"

#include <string>

#include "Platform/Gfx/Texture2D.h"

namespace zav::Testing {

TestEffectProgram::TestEffectProgram(bool swap_red_blue) : NShader_SpriteImpl(L"TestEffectProgram")
{
    // With the swap, a result of (1, 0, 0, 1) is written as (0, 0, 1, 1); green and alpha keep
    // their places.
    const std::string fragment = std::string(R"(//#version 100
precision mediump float;
uniform sampler2D textureData;
in highp vec4 v_texCoords;
in mediump vec4 v_colour;
out vec4 FragColor;

void main()
{
    vec4 colour = texture(textureData, v_texCoords.xy) * v_colour;
    FragColor = )") + (swap_red_blue ? "colour.bgra" : "colour") + R"(;
}
)";
    Build(FlatVertexSource(), fragment, __FILE__, __LINE__);
}

void TestEffectProgram::bindTexture(Gfx::Texture2D& texture) { texture.bind(0); }

}  // namespace zav::Testing
