// The drawing half of a movie: one rectangle of the video's size, textured from the three planes
// through the movie program, with the movie object's transform, colour, blend mode and effects.
// The program and the mesh are made at the first draw with a current GL context, so a host
// without GL can open movies.
#pragma once

#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "Code/90.Utility/Vector.h"

namespace zav::Gfx {
class Mesh;
}

namespace zav {

class NShader;
class Shader_VideoBuffer;
class Texture;
class sMovie;

class VideoBufferImpl {
public:
    VideoBufferImpl(float width, float height, bool flip_x, bool flip_y);
    ~VideoBufferImpl();
    VideoBufferImpl(const VideoBufferImpl&) = delete;
    VideoBufferImpl& operator=(const VideoBufferImpl&) = delete;

    // transformation: the movie's transformation-projection matrix; colour 0 to 1 per channel.
    // Nothing is drawn at alpha 0 or without a GL context; the wireframe outline is always handed on.
    void Render(sMovie& state, const glm::mat4& transformation, CoreMath::Vector2i size, Texture& luma, Texture& cb,
                Texture& cr, const glm::vec4& colour, const std::vector<NShader*>& effects);

private:
    // False without a current GL context.
    bool EnsureGL();

    float _width;
    float _height;
    bool _flip_x;
    bool _flip_y;
    std::unique_ptr<Gfx::Mesh> _mesh;
    std::unique_ptr<Shader_VideoBuffer> _shader;
};

}  // namespace zav
