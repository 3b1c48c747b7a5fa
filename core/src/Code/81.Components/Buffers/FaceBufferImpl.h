// The glyph quad and program that every face buffer shares, one instance for all text, handed out
// by the buffer cache. Nothing draws glyphs yet, so it holds nothing.
#pragma once

namespace zav {

class CFaceBufferImpl {
public:
    CFaceBufferImpl() = default;
    CFaceBufferImpl(const CFaceBufferImpl&) = delete;
    CFaceBufferImpl& operator=(const CFaceBufferImpl&) = delete;
};

}  // namespace zav
