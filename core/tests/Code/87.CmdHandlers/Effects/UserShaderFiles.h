// The user shader files the effect tests write into the game's "Shaders/".
#pragma once

namespace zav::Testing::UserShaders {

inline constexpr const char* kPass = R"(#version 300 es
precision mediump float;
uniform sampler2D texture_original;
in highp vec4 v_texCoords;
in mediump vec4 v_colour;
out vec4 FragColor;
void main() { FragColor = v_colour * texture(texture_original, v_texCoords.xy); }
)";

// var0 as the red channel of an opaque picture.
inline constexpr const char* kVar = R"(#version 300 es
precision mediump float;
uniform float var0;
in highp vec4 v_texCoords;
in mediump vec4 v_colour;
out vec4 FragColor;
void main() { FragColor = vec4(var0, 0.0, 0.0, 1.0); }
)";

// The time's fraction as red.
inline constexpr const char* kTime = R"(#version 300 es
precision mediump float;
uniform float time_passed_fraction;
in highp vec4 v_texCoords;
in mediump vec4 v_colour;
out vec4 FragColor;
void main() { FragColor = vec4(time_passed_fraction, 0.0, 0.0, 1.0); }
)";

// The picture's red kept, green full: shows whether it ran after another effect.
inline constexpr const char* kGreen = R"(#version 300 es
precision mediump float;
uniform sampler2D texture_original;
in highp vec4 v_texCoords;
in mediump vec4 v_colour;
out vec4 FragColor;
void main() { FragColor = vec4(texture(texture_original, v_texCoords.xy).r, 1.0, 0.0, 1.0); }
)";

inline constexpr const char* kBroken = R"(#version 300 es
precision mediump float;
out vec4 FragColor;
void main() { FragColor = vec4(1.0 }
)";

inline constexpr const char* kNoVersion = R"(precision mediump float;
uniform sampler2D texture_original;
in highp vec4 v_texCoords;
in mediump vec4 v_colour;
out vec4 FragColor;
void main() { FragColor = v_colour * texture(texture_original, v_texCoords.xy); }
)";

// var0 declared as a vec4: the engine's float must never reach it.
inline constexpr const char* kVec4Var = R"(#version 300 es
precision mediump float;
uniform sampler2D texture_original;
uniform vec4 var0;
in highp vec4 v_texCoords;
in mediump vec4 v_colour;
out vec4 FragColor;
void main() { FragColor = v_colour * texture(texture_original, v_texCoords.xy) + var0; }
)";

}  // namespace zav::Testing::UserShaders
