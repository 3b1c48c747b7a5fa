#include "Code/80.Obj/Camera/DebugLineSet.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/81.Components/Renderable.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Platform/Gfx/Buffer.h"
#include "Platform/Gfx/FlatProgram.h"
#include "Platform/Gfx/GenericAttributes.h"
#include "Platform/Gfx/Mesh.h"

namespace zav {

DebugLineSet::DebugLineSet() = default;
DebugLineSet::~DebugLineSet() = default;

void DebugLineSet::Add(const glm::vec3& from, const glm::vec3& to, const glm::vec4& colour)
{
    _lines.push_back({from, to, colour});
    _runs.clear();
}

void DebugLineSet::Build()
{
    _runs.clear();
    size_t first = 0;
    while (first < _lines.size()) {
        size_t end = first + 1;
        while (end < _lines.size() && _lines[end].colour == _lines[first].colour)
            ++end;
        std::vector<glm::vec3> vertices;
        vertices.reserve(2 * (end - first));
        for (size_t i = first; i < end; ++i) {
            vertices.push_back(_lines[i].from);
            vertices.push_back(_lines[i].to);
        }
        Gfx::Buffer buffer;
        buffer.setData(vertices.data(), vertices.size() * sizeof(glm::vec3));
        auto mesh = std::make_unique<Gfx::Mesh>(Gfx::MeshPrimitive::Lines);
        mesh->addVertexBuffer(std::move(buffer), 0, {Gfx::VertexAttribute{Gfx::Generic::Position, 3}});
        mesh->setCount(static_cast<int>(vertices.size()));
        _runs.push_back({std::move(mesh), _lines[first].colour});
        first = end;
    }
}

void DebugLineSet::Draw(const glm::mat4& view_projection)
{
    if (!_program)
        _program = std::make_shared<Gfx::FlatProgram>();
    if (_runs.empty() && !_lines.empty())
        Build();
    _program->setTransformationProjectionMatrix(view_projection);
    for (const Run& run : _runs) {
        _program->setColor(run.colour);
        _program->draw(*run.mesh);
    }
}

void DebugLineSet::DrawThroughCamera()
{
    const CoreVariables& vars = CoreHelper::CoreVars();
    if (!vars.show_axes_and_grid || vars.app_type.load() == 1 || !CCameraMgr::Exists())
        return;
    Draw(CCameraMgr::GetInstance().GetViewProjectionMatrix(CameraRelationship::camera_default));
}

}  // namespace zav
