#include "Support/DebugOutputCapture.h"

#include "Platform/Os.h"

namespace zav::Testing {

DebugOutputCapture::DebugOutputCapture()
{
    Os::SetDebugOutputSink([this](std::string_view text) {
        std::lock_guard<std::mutex> lock(_mutex);
        _text += text;
    });
}

DebugOutputCapture::~DebugOutputCapture() { Os::SetDebugOutputSink({}); }

std::string DebugOutputCapture::Text() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _text;
}

void DebugOutputCapture::Clear()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _text.clear();
}

}  // namespace zav::Testing
