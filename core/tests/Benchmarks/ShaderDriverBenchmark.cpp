// Where the software GL driver (Mesa's llvmpipe) starts to take a second, or crashes, compiling what
// a game's shader hands it: functions each calling the one before twice (which it inlines), chains
// of conditional operators in one expression and several in one function, and long flat code. Each
// size compiles in a child process of its own, without the driver's shader cache, under a 3 GiB
// address-space limit, and is printed with the counter's measure of it. It reports; it gates nothing.
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DZAVREN_TESTS=ON && cmake --build build-rel --target bench_shader_driver
//   ./build-rel/core/tests/bench_shader_driver [calls|chain|chains|flat]
// The user shader bounds sit a third below the first size that takes a second.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>
#include <GLES3/gl3.h>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/UserCustom/ShaderExpansionCounter.h"

namespace {

const char* const kHead = "#version 300 es\nprecision mediump float;\nin mediump vec4 v_colour;\nout vec4 FragColor;\n";

// `count` functions each calling the one before twice; the first sums `terms` products.
std::string Calls(int count, int terms)
{
    std::string text = std::string(kHead) + "float f0(float x) { return x * 0.5";
    for (int i = 0; i < terms; ++i)
        text += " + x * " + std::to_string(i) + ".25";
    text += "; }\n";
    for (int i = 1; i < count; ++i)
        text += "float f" + std::to_string(i) + "(float x) { return f" + std::to_string(i - 1) + "(x) + f" +
                std::to_string(i - 1) + "(x * 0.5); }\n";
    return text + "void main() { FragColor = vec4(f" + std::to_string(count - 1) + "(v_colour.x)); }\n";
}

// `statements` statements of main, each a chain of `chain` ?: operators.
std::string Chains(int statements, int chain)
{
    std::string text = std::string(kHead) + "void main() {\n float t = 0.0;\n";
    for (int s = 0; s < statements; ++s) {
        text += " t += ";
        for (int i = 0; i < chain; ++i)
            text += "v_colour.x > " + std::to_string(i) + ".5 ? " + std::to_string(i) + ".0 : ";
        text += "0.0;\n";
    }
    return text + " FragColor = vec4(t);\n}\n";
}

// `statements` statements of main, each a sum of 21 terms (about 100 tokens).
std::string Flat(int statements)
{
    std::string text = std::string(kHead) + "void main() {\n float t = 0.0;\n";
    for (int s = 0; s < statements; ++s) {
        text += " t += t * 0.5";
        for (int i = 0; i < 20; ++i)
            text += " + v_colour.x * " + std::to_string(i) + ".25";
        text += ";\n";
    }
    return text + " FragColor = vec4(t);\n}\n";
}

// In the child: compiles and links the shader with a plain vertex stage, draws once, and exits.
[[noreturn]] void CompileAndExit(const std::string& source)
{
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        _exit(3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window || !SDL_GL_CreateContext(window))
        _exit(4);
    const rlimit limit{3ul << 30, 3ul << 30};
    setrlimit(RLIMIT_AS, &limit);
    const auto start = std::chrono::steady_clock::now();
    const char* vertex_text = "#version 300 es\nin vec4 p;\nout vec4 v_colour;\nvoid main() { v_colour = p; gl_Position = p; }\n";
    const char* fragment_text = source.c_str();
    const GLuint vertex = glCreateShader(GL_VERTEX_SHADER), fragment = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(vertex, 1, &vertex_text, nullptr);
    glShaderSource(fragment, 1, &fragment_text, nullptr);
    glCompileShader(vertex);
    glCompileShader(fragment);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glFinish();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s in %.0f ms\n", linked ? "linked" : "refused by the driver", ms);
    std::fflush(stdout);
    _exit(0);
}

void Measure(const std::string& what, const std::string& source)
{
    zav::ShaderExpansionCounter counter;
    std::printf("%-28s %s ", what.c_str(), counter.Fits(source) ? "(within the bounds)" : ("(" + counter.Reason() + ")").c_str());
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        alarm(120);
        CompileAndExit(source);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        std::printf("ended by %s\n", strsignal(WTERMSIG(status)));
    else if (WEXITSTATUS(status) != 0)
        std::printf("no context (exit %d)\n", WEXITSTATUS(status));
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "calls") {
        for (int count = 9; count <= 14; ++count)
            Measure(std::to_string(count) + " doubling functions", Calls(count, 0));
        for (int terms : {4, 7, 10})
            Measure("11 doubling, " + std::to_string(terms) + " terms", Calls(11, terms));
    }
    if (only.empty() || only == "chain")
        for (int chain : {100, 200, 256, 300, 400, 500, 700})
            Measure("a chain of " + std::to_string(chain) + " ?:", Chains(1, chain));
    if (only.empty() || only == "chains") {
        for (int statements : {2, 3, 4})
            Measure(std::to_string(statements) + " chains of 256 ?:", Chains(statements, 256));
        for (int statements : {4, 8, 16})
            Measure(std::to_string(statements) + " chains of 100 ?:", Chains(statements, 100));
    }
    if (only.empty() || only == "flat")
        for (int statements : {100, 300, 600})
            Measure(std::to_string(statements) + " flat statements", Flat(statements));
    return 0;
}
