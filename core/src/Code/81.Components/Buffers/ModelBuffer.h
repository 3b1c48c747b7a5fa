// One 3D model file loaded for drawing, shared through the buffer cache by every object that shows
// that file. No model format can be read yet: every load is refused.
#pragma once

#include <memory>

#include "Code/81.Components/Component.h"

namespace zav {

class NFilepath;

class CModelBuffer : public CComponent {
public:
    CModelBuffer() = default;
    ~CModelBuffer() override = default;

    // A model buffer is never copied with a record.
    std::unique_ptr<CComponent> Clone() const override { return nullptr; }

    // A loaded buffer, or empty when the file cannot be loaded.
    static std::unique_ptr<CModelBuffer> CreateFromFile(const NFilepath& path);
    // True when the model is ready to draw.
    bool loadModelFromFile(const NFilepath& path);
};

}  // namespace zav
