// The coloured line segments of a debug aid (the axes, the grid), drawn in order with the flat
// program through a view-projection matrix. GL objects are made at the first draw, so hosts that
// never show the aid, and those without a GL context, never make them.
#pragma once

#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace zav {

namespace Gfx {
class FlatProgram;
class Mesh;
}  // namespace Gfx

class DebugLineSet {
public:
    DebugLineSet();
    ~DebugLineSet();
    DebugLineSet(const DebugLineSet&) = delete;
    DebugLineSet& operator=(const DebugLineSet&) = delete;

    void Add(const glm::vec3& from, const glm::vec3& to, const glm::vec4& colour);
    size_t Count() const { return _lines.size(); }
    void Draw(const glm::mat4& view_projection);
    // Through the camera's current 2D or 3D view, only while the core variables ask for the axes and
    // grid and the host is not the player.
    void DrawThroughCamera();

private:
    struct Line {
        glm::vec3 from;
        glm::vec3 to;
        glm::vec4 colour;
    };
    // Consecutive lines of one colour share a mesh: the same picture as one mesh per line.
    struct Run {
        std::unique_ptr<Gfx::Mesh> mesh;
        glm::vec4 colour;
    };
    void Build();

    std::vector<Line> _lines;
    std::vector<Run> _runs;
    std::shared_ptr<Gfx::FlatProgram> _program;
};

}  // namespace zav
