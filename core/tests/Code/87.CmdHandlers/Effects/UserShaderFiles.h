// The user shader files the effect tests write into the game's "Shaders/".
#pragma once

#include <string>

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

// `count` functions, each calling the one before twice: a driver that inlines them makes 2^count
// copies of the first.
inline std::string DoublingCalls(int count)
{
    std::string text = "#version 300 es\nprecision mediump float;\nin mediump vec4 v_colour;\nout vec4 FragColor;\n"
                       "float f0(float x) { return x * 0.5; }\n";
    for (int i = 1; i < count; ++i)
        text += "float f" + std::to_string(i) + "(float x) { return f" + std::to_string(i - 1) + "(x) + f" +
                std::to_string(i - 1) + "(x * 0.5); }\n";
    return text + "void main() { FragColor = vec4(f" + std::to_string(count - 1) + "(v_colour.x)); }\n";
}

// The time in milliseconds as red, under a precision default and a declaration of the uniform.
inline std::string TimeMs(const std::string& precision, const std::string& declaration)
{
    return "#version 300 es\nprecision " + precision + " float;\n" + declaration +
           "\nout vec4 FragColor;\nvoid main() { FragColor = vec4(fract(time_passed_ms / 1000.0), 0.0, 0.0, 1.0); }\n";
}

}  // namespace zav::Testing::UserShaders
