// Shader compilation and program linking: version lines, failures reported, not fatal.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Support/GlContext.h"
#include "Platform/Console.h"
#include "Platform/Gfx/AbstractShaderProgram.h"
#include "Platform/Gfx/Shader.h"

using namespace zav;
using namespace zav::Gfx;

namespace {

// Compiles and links small shaders in a real context and checks what the wrappers report about
// them. Sources pass through Shader, which puts a version line in front where the version asks for
// one, then through Shader::compile and attachShaders, and last through link. Failures come back
// as false with the log on the error channel, which the tests redirect to a string. Uniform values
// are set through the program and read back with plain GL calls, so the wrapper is not checked
// against itself.
class GfxShader : public zav::Test::GlTest {};

// The layout qualifier needs GLSL ES 3.00, so this body only compiles behind the GLES300 version
// line.
constexpr const char* VertexBody = "layout(location = 0) in vec4 position;\nvoid main() { gl_Position = position; }\n";

}  // namespace

TEST_F(GfxShader, VersionLineFollowsTheVersion)
{
    Shader es3(Version::GLES300, Shader::Type::Vertex);
    es3.addSource(VertexBody);
    // The version line is a source of its own at index 0, and the added text follows at index 1.
    // The rfind from position 0 tests for a prefix.
    ASSERT_EQ(es3.sources().size(), 2u);
    EXPECT_EQ(es3.sources()[0].rfind("#version 300 es\n", 0), 0u);
    EXPECT_TRUE(es3.compile());

    // No version line: the source is GLSL ES 1.00 unless it says otherwise.
    Shader none(Version::None, Shader::Type::Vertex);
    none.addSource("attribute vec4 position;\nvoid main() { gl_Position = position; }\n");
    ASSERT_EQ(none.sources().size(), 1u);
    EXPECT_EQ(none.sources()[0].find("#version"), std::string::npos);
    EXPECT_TRUE(none.compile());

    EXPECT_EQ(versionName(Version::GLES300), "OpenGL ES 3.0");
    EXPECT_TRUE(Context::isVersionSupported(Version::GLES300));
}

TEST_F(GfxShader, FailuresAnswerFalseWithTheLogOnTheErrorChannel)
{
    std::ostringstream errors;
    // The redirect lasts for the whole test, so the compile and link messages gather in one
    // string.
    Console::Redirect redirect(Console::Channel::error, errors);

    Shader good(Version::GLES300, Shader::Type::Vertex);
    good.addSource(VertexBody);
    Shader broken(Version::GLES300, Shader::Type::Fragment);
    // The missing semicolon after vec4(1.0) makes this shader fail while its partner is valid; one
    // failure is enough for the joint compile to answer false.
    broken.addSource("precision mediump float;\nout vec4 colour;\nvoid main() { colour = vec4(1.0) }\n");
    EXPECT_FALSE(Shader::compile({good, broken}));
    EXPECT_NE(errors.str().find("compilation of fragment shader failed"), std::string::npos) << errors.str();
    // The compiler's own text follows.
    const std::string header = "with the following message:\n";
    const std::size_t at = errors.str().find(header);
    ASSERT_NE(at, std::string::npos);
    // The extra 1 means that a lone newline after the header does not count as a log.
    EXPECT_GT(errors.str().size(), at + header.size() + 1) << "no compiler log";
    // The later search for the link message starts here, so it can only match text written after
    // the compile step.
    const std::size_t afterCompile = errors.str().size();

    // Linking a fragment input that no vertex output feeds fails too, and the program refuses to
    // draw or set uniforms instead of stopping the process.
    Shader fragment(Version::GLES300, Shader::Type::Fragment);
    fragment.addSource("precision mediump float;\nin vec3 missing;\nout vec4 colour;\n"
                       "void main() { colour = vec4(missing, 1.0); }\n");
    // Each shader is valid alone, so the unmatched input only shows when the two are linked.
    ASSERT_TRUE(Shader::compile({good, fragment}));
    AbstractShaderProgram program;
    program.attachShaders({good, fragment});
    EXPECT_FALSE(program.link());
    EXPECT_FALSE(program.isLinked());
    EXPECT_NE(errors.str().find("linking failed", afterCompile), std::string::npos) << errors.str();
    EXPECT_EQ(program.uniformLocation("anything"), -1);
    program.setUniform(0, 1.0f);
    program.draw(Mesh());
}

TEST_F(GfxShader, UniformsAreFoundByNameAndAbsentOnesAreMinusOne)
{
    Shader vertex(Version::GLES300, Shader::Type::Vertex);
    vertex.addSource(
        "layout(location = 0) in vec4 position;\nuniform mat4 matrices[2];\nuniform mat3 m3;\n"
        "uniform uvec2 counts;\nuniform vec2 v2;\n"
        "void main() { gl_Position = matrices[0] * matrices[1] * position + vec4(m3[0], float(counts.x)) + "
        "v2.xyxy; }\n");
    Shader fragment(Version::GLES300, Shader::Type::Fragment);
    // Each uniform affects the output because a linker may drop unused ones, whose location is
    // then -1. Using colours[2], the highest index, keeps the whole array active.
    fragment.addSource("precision mediump float;\nuniform vec4 colours[3];\nuniform float f;\nuniform int i;\n"
                       "uniform bool b;\nout vec4 colour;\n"
                       "void main() { colour = colours[2] * f * float(i) * (b ? 1.0 : 0.5); }\n");
    ASSERT_TRUE(Shader::compile({vertex, fragment}));
    AbstractShaderProgram program;
    ASSERT_TRUE(program.attachShaders({vertex, fragment}).link());

    EXPECT_EQ(program.uniformLocation("notThere"), -1);
    const glm::vec4 colours[3] = {glm::vec4(0.1f), glm::vec4(0.2f), glm::vec4(0.3f, 0.4f, 0.5f, 0.6f)};
    const glm::mat4 matrices[2] = {glm::mat4(2.0f), glm::mat4(3.0f)};
    // The location of an array's name is that of its first element, and the span fills the
    // elements from there on. The closing call with -1 must have no effect, as GL ignores that
    // location.
    program.setUniform(program.uniformLocation("colours"), std::span<const glm::vec4>(colours))
        .setUniform(program.uniformLocation("matrices"), std::span<const glm::mat4>(matrices))
        .setUniform(program.uniformLocation("m3"), glm::mat3(4.0f))
        .setUniform(program.uniformLocation("counts"), glm::uvec2(7, 8))
        .setUniform(program.uniformLocation("v2"), glm::vec2(1, 2))
        .setUniform(program.uniformLocation("f"), 0.5f)
        .setUniform(program.uniformLocation("i"), 3)
        .setUniform(program.uniformLocation("b"), true)
        .setUniform(-1, 1.0f);

    // Read back what GL holds.
    GLfloat vec[4] = {};
    // Reading the last element proves that the whole span arrived: component 2 of colours[2] is
    // 0.5.
    glGetUniformfv(program.id(), program.uniformLocation("colours[2]"), vec);
    EXPECT_FLOAT_EQ(vec[2], 0.5f);
    GLfloat mat[16] = {};
    glGetUniformfv(program.id(), program.uniformLocation("matrices[1]"), mat);
    // glm::mat4(3.0f) is a diagonal matrix, so the first value is 3 and the next one in the column
    // is 0.
    EXPECT_FLOAT_EQ(mat[0], 3.0f);
    EXPECT_FLOAT_EQ(mat[1], 0.0f);
    GLuint counts[2] = {};
    glGetUniformuiv(program.id(), program.uniformLocation("counts"), counts);
    EXPECT_EQ(counts[1], 8u);
    GLint i = 0, b = 0;
    glGetUniformiv(program.id(), program.uniformLocation("i"), &i);
    glGetUniformiv(program.id(), program.uniformLocation("b"), &b);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(b, 1);
}
