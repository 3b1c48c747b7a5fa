#include "Platform/Audio/Context.h"

namespace zav::Audio {

Context::~Context()
{
    if (_context) {
        if (alcGetCurrentContext() == _context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(_context);
    }
    if (_device)
        alcCloseDevice(_device);
}

bool Context::tryOpen()
{
    if (!_device)
        _device = alcOpenDevice(nullptr);
    return _device != nullptr;
}

bool Context::tryCreate()
{
    if (_context)
        return true;
    if (!tryOpen())
        return false;
    _context = alcCreateContext(_device, nullptr);
    if (!_context || alcMakeContextCurrent(_context) != ALC_TRUE) {
        if (_context)
            alcDestroyContext(_context);
        _context = nullptr;
        alcCloseDevice(_device);
        _device = nullptr;
        return false;
    }
    return true;
}

bool Context::hasCurrent() { return alcGetCurrentContext() != nullptr; }

}  // namespace zav::Audio
