// A nine-slice image: one image drawn at any size by two cuts each way; the corners keep their
// size, the edges and the middle stretch or repeat (window frames, panels, buttons).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class CSpriteBuffer;
class NShader;
class NShader_NineCGImpl;

class sNineCG : public NState_Abstract {
public:
    // Renderable, animation, transform, colour, play state (playing), tweens and mask, in that order.
    sNineCG();

    // 0 stretch; 1 repeat, the size grown to whole repeats; 2 repeat a rounded number of times.
    int32_t stretch_type = 0;
    // The drawn size in pixels, after the adjustments of creation.
    CoreMath::Vector2i start_size;
    // The two vertical cuts, in pixels from the image's left edge.
    CoreMath::Vector2i cut_x;
    // The two horizontal cuts, in pixels from the image's top edge.
    CoreMath::Vector2i cut_y;
};

class NNineCG : public StateObj<sNineCG> {
public:
    explicit NNineCG(const std::wstring& name);
    ~NNineCG() override;

    // Null after "invalid input" (cuts out of order or outside the image) or when the image cannot
    // be loaded. A size below the image's is raised to it with a warning; type 1 grows it to whole
    // repeats of the middle. Not yet in the scene.
    static std::shared_ptr<NNineCG> Create(const std::wstring& name, int32_t stretch_type, const std::wstring& image,
                                           const CoreMath::Vector2i& cut_x, const CoreMath::Vector2i& cut_y,
                                           const CoreMath::Vector2i& start_size);
    // The saved record, its cuts checked as at creation: null after "invalid input" or a failed check.
    static std::shared_ptr<NNineCG> CreateFromData(const pugi::xml_node& obj_node);

    // A new program set from the record and the image's size; false without an image or a GL context.
    bool CreateShader();
    // Draws through the nine-slice program, masked by the program itself.
    void Draw(double ms) override;
    // The object, then "properties": the type and the "start_size", "cut_x" and "cut_y" children.
    bool SaveObjToData(pugi::xml_node obj_node) override;

private:
    // Whether the cuts are in order and inside the image of that size; logs "invalid input" if not.
    // The size in pixels of the current frame's whole texture; none without one.
    static std::optional<CoreMath::Vector2i> TextureSize(const sNineCG& record);
    static bool CutsFit(const CoreMath::Vector2i& cut_x, const CoreMath::Vector2i& cut_y,
                        const CoreMath::Vector2i* texture_size);

    // Made at the first draw; neither reverted nor saved.
    std::shared_ptr<CSpriteBuffer> _sprite_buffer;
    std::shared_ptr<NShader_NineCGImpl> _program;
    std::shared_ptr<NShader> _shader;
};

}  // namespace zav
