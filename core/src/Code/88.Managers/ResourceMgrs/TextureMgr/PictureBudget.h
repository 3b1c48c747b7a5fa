// The bound on the decoded pictures of a game's textures together ("TextureMemoryLimitMB"): a texture
// takes its picture's share when it decodes a file and gives it back when it lets the picture go, so
// a scene of many large pictures is refused one picture at a time rather than taking all memory.
#pragma once

#include <cstdint>
#include <functional>

namespace zav {

class PictureBudget {
public:
    static constexpr std::int64_t kDefaultBoundMiB = 1024;

    // Any thread; the settings set it at the start.
    static void SetBoundMiB(std::int64_t mib);
    static std::int64_t BoundMiB();

    // Takes the share when it fits; otherwise has the reclaimer give back the shares of pictures
    // nothing but a cache holds, and tries once more. False, with nothing taken, when it still does
    // not fit. Any thread.
    static bool Take(std::uint64_t bytes);
    static void Give(std::uint64_t bytes);
    static std::uint64_t Taken();

    // The texture cache's: it must not wait for a lock its caller may hold. Removal takes only the
    // same owner's: a recreated manager is made before the old one goes.
    static void SetReclaimer(const void* owner, std::function<void()> reclaim);
    static void RemoveReclaimer(const void* owner);
};

}  // namespace zav
