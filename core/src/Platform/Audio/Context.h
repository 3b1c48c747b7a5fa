// The process's audio output: the default OpenAL device with one context that is current for the
// whole process, so audio calls may come from any thread once it exists.
#pragma once

#include <AL/alc.h>

namespace zav::Audio {

class Context {
public:
    Context() = default;
    // Releases the context if it is the current one, then closes the device.
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Opens the default device without making a context on it. False when there is no device.
    bool tryOpen();
    // Opens the default device unless it is open and makes a new context on it current for the
    // process. False, with nothing left open, when there is no device or no context can be made on it.
    bool tryCreate();
    bool isOpen() const { return _device != nullptr; }
    bool isCreated() const { return _context != nullptr; }

    // Whether some context is current. Buffers and sources release their names only then.
    static bool hasCurrent();

private:
    ALCdevice* _device = nullptr;
    ALCcontext* _context = nullptr;
};

}  // namespace zav::Audio
