// What one frame draws, reduced to plain words: for each object the draw pass collects, its textures
// and frame, world transform, colour, blending, effects and the object's own draw state, and the
// frame-wide parts the render manager adds (camera, screen spaces, window size). Two equal
// signatures draw the same picture, so a frame whose signature equals the last drawn one is left
// undrawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

#include "Code/90.Utility/Colour.h"
#include "Code/90.Utility/Rect.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class NObj;
class Texture;

class FrameSignature {
public:
    void Add(std::uint64_t word) { _words.push_back(word); }
    void Add(bool value) { Add(static_cast<std::uint64_t>(value ? 1 : 0)); }
    void Add(std::int32_t value) { Add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(value))); }
    // By bits: -0 and 0 differ, which at worst draws one frame more.
    void Add(float value);
    void Add(double value);
    // Identity only: what the pointer points at is not read.
    void Add(const void* identity) { Add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(identity))); }
    void Add(std::wstring_view text);
    void Add(const glm::mat4& matrix);
    void Add(const CoreMath::Colour& colour);
    void Add(const CoreMath::Rect<float>& rect);
    void Add(const CoreMath::Vector2i& vector);
    // The texture's identity, the revision of its picture and its filtering; empty adds a marker.
    void Add(const Texture* texture);

    // The object as it would be drawn now: the drawing components of its current record (transform,
    // colour, renderable, image and transition, mask, effects, running tweens), then what the object
    // adds of its own (NObj::AddDrawState).
    void AddObject(NObj& object);

    // A part changes with every frame on its own (a debug overlay, an effect whose uniforms follow
    // the time): this signature equals no other, so the frame is always drawn.
    void MarkChanging() { _changing = true; }
    bool IsChanging() const { return _changing; }

    // Equal words and neither changing.
    bool operator==(const FrameSignature& other) const;

    // The words so far are the head: what the frame draws around its objects.
    void EndHead()
    {
        _head = _words.size();
        _head_changing = _changing;
    }
    // The head alone, changing when a part of it is.
    FrameSignature Head() const;

private:
    // Only the object's own look: a mask object adds its image and place, not its mask again.
    void AddLook(NObj& object, bool with_mask);

    std::vector<std::uint64_t> _words;
    std::size_t _head = 0;
    bool _head_changing = false;
    bool _changing = false;
};

}  // namespace zav
