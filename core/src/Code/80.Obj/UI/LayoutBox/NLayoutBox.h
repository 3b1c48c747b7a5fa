// A layout box: an invisible rectangle that lines its children up in a row (bottoms on its bottom
// edge) or a column (on its left edge), with a fixed gap or one that fills its length.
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

class sLayoutBox : public NState_Abstract {
public:
    // Renderable, transform, colour and tweens, in that order.
    sLayoutBox();

    // 0: a row, measured by width; 1: a column, measured by height.
    uint8_t direction = 0;
    // The gap between neighbours; none: the gap that makes the children fill the box.
    std::optional<int32_t> spacing;
};

class NLayoutBox : public StateObj<sLayoutBox> {
public:
    explicit NLayoutBox(const std::wstring& name);

    // Never null; position is x, y and the layer. The caller adds it to the scene.
    static std::shared_ptr<NLayoutBox> Create(const std::wstring& name, uint8_t direction,
                                              const CoreMath::Vector3f& position, const CoreMath::Vector2f& size,
                                              std::optional<int32_t> spacing);
    // Null after a failed check.
    static std::shared_ptr<NLayoutBox> CreateFromData(const pugi::xml_node& obj_node);

    // Places the children anew; with a fixed gap that does not fit, they stay where they are.
    void Update(double ms) override;
    // The outline in red, in an editor host with the wireframe display on.
    void Draw(double ms) override;
    // The object, then "properties": the direction and, when set, the spacing.
    bool SaveObjToData(pugi::xml_node obj_node) override;

private:
    // The overfull total and length last reported; an unchanged overfull box is not reported again.
    std::optional<CoreMath::Vector2f> _reported_overfull;
};

}  // namespace zav
