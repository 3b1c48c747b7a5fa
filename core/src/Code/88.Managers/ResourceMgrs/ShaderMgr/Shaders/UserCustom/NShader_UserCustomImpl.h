// The program of a game's own fragment shader file, linked with the flat vertex stage. Building it
// never aborts: the file is the game's, and a failure is reported once by its effect. Uniforms the
// engine would set with another type than the file declares are never set.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpriteImpl.h"

namespace zav {

class NShader_UserCustomImpl : public NShader_SpriteImpl {
public:
    explicit NShader_UserCustomImpl(std::wstring name);

    // Compiles the file's bytes (no version line is put in front) and links. False with the
    // compiler's or linker's message; `linking` tells which failed.
    bool BuildFromFile(const std::string& file_bytes, std::string& message, bool& linking);
    // The uniforms the engine sets whose declared type differs from what it would set, each with
    // the expected type's name. var_count: how many "var{i}" may be set.
    std::vector<std::pair<std::string, std::string>> CheckUniformTypes(std::size_t var_count);

    // Only when the file declares `texture_original`.
    void bindTexture(Gfx::Texture2D& texture) override;
    void setTimes(float fraction, float passed_ms, float delta_ms);
    // "var{index}"; nothing when the file lacks it or declares it with another type.
    void setVar(std::size_t index, float value);

private:
    GLint _timePassedFraction = -1;
    GLint _timePassedMs = -1;
    GLint _timePassedDeltaMs = -1;
    GLint _textureOriginal = -1;
    std::unordered_map<std::string, GLint> _uniform_cache;
};

}  // namespace zav
