// A trackbar: a slider whose ball the player drags along a straight track to set a number variable
// (or, bound to "vn_backlog_pos", to scroll the backlog); the ball follows the variable when a
// script changes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/80.Obj/UI/ui_structs.h"
#include "Code/81.Components/Clickable/Clickable.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class NSprite;
enum class CameraRelationship : int32_t;

class sTrackbar : public NState_Abstract {
public:
    // Renderable, transform, colour, clickable, play state (playing) and tweens, in that order.
    sTrackbar();

    UIBasicRes resources;
    // Start and end of the track on its axis, as made: (x, x + length) or (y, y + length). The track
    // is measured from the trackbar's world position with this length.
    CoreMath::Vector2i position_range{-1, -1};
    bool is_horizontal = true;
    std::wstring trackVarName;
    // The values at the start and at the end of the track; a greater first value reverses it.
    CoreMath::Vector2i trackVarRange{0, 0};
    bool ignore_transparent_pixels = false;
};

class NTrackbar : public StateObj<sTrackbar> {
public:
    explicit NTrackbar(const std::wstring& name);
    ~NTrackbar() override;

    // Null when the binding or the untouched image fails. The caller adds it to the scene.
    static std::shared_ptr<NTrackbar> Create(const std::wstring& name, int32_t x, int32_t y, int32_t layer,
                                             bool is_horizontal, int32_t length, const std::wstring& trackVarName,
                                             int32_t rangeStart, int32_t rangeEnd, const UIBasicRes& resources,
                                             CameraRelationship camera);
    // Null after a failed check, or when the saved variable no longer holds a number.
    static std::shared_ptr<NTrackbar> CreateFromData(const pugi::xml_node& obj_node);

    // Checks the binding, makes the ball, wires the clickable and places the ball.
    bool Init();
    // The bound variable exists and holds a number; logs why not.
    bool isValid();
    // The ball's image of that state, and its sound queued; false when the image does not load.
    bool UpdateClickableState(CClickable::State state);
    // Places the ball from the bound value.
    bool UpdateTrackballVal();
    // Sets the bound value (and the ball) from the pointer.
    void setTrackballVal();
    void SetIgnoreTransparentPixels(bool ignore);

    void Update(double ms) override;
    void Update_Last() override;
    void Draw(double ms) override;
    // The backlog's own scroll bar is rebuilt by the backlog, never saved.
    bool HasSaveForm() override;
    // The object, then "properties": resources, range, axis, variable and the transparency flag.
    bool SaveObjToData(pugi::xml_node obj_node) override;

    const std::shared_ptr<NSprite>& Ball() const { return _trackball; }

private:
    bool TouchTest();
    // The binding holds a number; a broken binding is reported once, until it holds one again.
    bool BindingHolds();
    // The track's start on its axis in render coordinates, from the trackbar's world position.
    float TrackStart();
    // The ball's pixel size along the track.
    float BallLength();
    // Runs one pass of the ball with the ball as the trackbar's last child meanwhile.
    template <typename Pass>
    void WithBallAsChild(const char* function, Pass&& pass);

    std::shared_ptr<NSprite> _trackball;
    bool _binding_broken = false;
};

}  // namespace zav
