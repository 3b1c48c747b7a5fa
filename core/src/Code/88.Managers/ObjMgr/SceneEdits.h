// The changes script lines make to objects, counted: a frame drawn when the count was what it is
// now shows every line's work, whatever time has moved since (a particle, a tween, a movie frame).
// A change is an object's wake-up (NObj::Wake) or one put in a child list while a line runs, and a
// scene replaced by a load or a rollback. Core thread only.
#pragma once

#include <cstdint>
#include <utility>

namespace zav {

class SceneEdits {
public:
    // Held while a line runs; lines run inside a line are the outer one's work.
    class Line {
    public:
        Line() { ++_lines; }
        ~Line() { --_lines; }
        Line(const Line&) = delete;
        Line& operator=(const Line&) = delete;
    };
    // Held while a line does a frame's own work (a save picture settling the objects as a drawn
    // frame does): what changes meanwhile is not the line's.
    class FrameWork {
    public:
        FrameWork() : _outer(std::exchange(_lines, 0)) {}
        ~FrameWork() { _lines = _outer; }
        FrameWork(const FrameWork&) = delete;
        FrameWork& operator=(const FrameWork&) = delete;

    private:
        int _outer;
    };

    static void ObjectChanged()
    {
        if (_lines > 0)
            ++_count;
    }
    // A load or a rollback replaced the scene, inside a line or not.
    static void SceneReplaced() { ++_count; }
    static std::uint64_t Count() { return _count; }

private:
    static int _lines;
    static std::uint64_t _count;
};

}  // namespace zav
