// A character that stands on the cells of the walk area, drawn from one sheet whose eight rows are
// its idle and walk animations for the four facings. Each update it picks the walk state of its
// running tile move or the idle state of its facing, advances its frame clock and cuts the frame.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class CSpriteBuffer;
class Texture;

class sTileChar : public NState_Abstract {
public:
    // Tile configuration, renderable, animation, transform, colour, play state (playing), tweens
    // (no plain or local moves), mask and shader effects, in that order.
    sTileChar();

    // One of the eight state names ("down.idle" … "up.walk").
    std::wstring _state_name;
};

class NTileChar : public StateObj<sTileChar> {
public:
    // How long one cycle of a state's row lasts: type 0 value ms, type 1 value × walk speed, type 2
    // value × frames.
    struct AnimationTime {
        int32_t type = 1;
        float value = 2.0f;
    };
    struct StateAnimationInfo {
        int32_t row_index = 0;
        int32_t total_frames = 0;
        AnimationTime animation_time;
    };

    explicit NTileChar(const std::wstring& name);
    ~NTileChar() override;

    // filepath: the sheet under "Images/"; direction 1 left, 2 right, 3 up, 4 down. Null for a frame
    // size below 1, a sheet that cannot be loaded or one narrower than a frame or lower than eight.
    static std::shared_ptr<NTileChar> Create(const std::wstring& name, const std::wstring& filepath,
                                             const CoreMath::Vector2i& frame_size_px,
                                             const CoreMath::Vector2i& offset_from_tile_center, int32_t direction);
    static std::shared_ptr<NTileChar> CreateFromData(const pugi::xml_node& obj_node);

    void Update(double delta_ms) override;
    void Draw(double ms) override;
    bool DrawsOneSpriteQuad() const override { return true; }
    bool SaveObjToData(pugi::xml_node obj_node) override;

    // The cycle length in ms; 0 after a failed check for an unknown type.
    static double animation_total_time_ms(const StateAnimationInfo& info, int32_t walk_speed_ms,
                                          const AnimationTime& animation_time);
    // The idle state of a facing ("down.idle" for 0 and 4).
    static std::wstring IdleStateOf(int32_t direction);

    CoreMath::Vector2i frame_size_px;
    double frame_time_passed_ms = 0.0;
    std::unordered_map<std::wstring, StateAnimationInfo> state_animation_infos;

private:
    // The walk speed in whole ms per cell.
    int32_t WalkSpeed();
    // The cycle of the named state; 0 for a state not in the table.
    double CycleOf(const std::wstring& state_name);
    // Shows the clock's frame of the current state.
    void CutFrame();

    std::shared_ptr<CSpriteBuffer> _sprite_buffer;
    std::shared_ptr<Texture> _texture;
};

}  // namespace zav
