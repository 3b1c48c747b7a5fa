// Draw tests of whole frames: the render host with the managers that objects draw through (shaders,
// buffer cache, textures), test sprites hung under the scene root, and the composed picture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "Support/RenderHost.h"
#include "Support/TestSprite.h"

namespace zav::Testing {

class RenderScene {
public:
    // Needs a current context.
    explicit RenderScene(CoreMath::Vector2i render_size = {64, 36});
    ~RenderScene();
    RenderScene(const RenderScene&) = delete;
    RenderScene& operator=(const RenderScene&) = delete;

    // A sprite under the parent (the root when none) that notes its draws in drawLog.
    std::shared_ptr<TestSprite> Add(const std::wstring& name, TestSprite* parent = nullptr);
    // One frame as the core draws it; drawLog is emptied first.
    bool Frame();
    // The composed picture, counted from the top-left.
    glm::ivec4 Pixel(int x, int y) const;
    // The names noted this frame under application type 3.
    std::vector<std::wstring> DrawnNames() const;

    RenderHost host;
    std::vector<std::wstring> drawLog;
};

}  // namespace zav::Testing
