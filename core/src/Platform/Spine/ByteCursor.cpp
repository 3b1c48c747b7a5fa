/*
 * Decodes bounds-checked values from a byte range. Fixed-size reads and each varint byte go
 * through take, which checks the sticky error and the bytes left before the position moves; text
 * and count build on varint and add checks of their own. On failure fail() records the reason and
 * jumps to the end, so later reads return zero or nothing.
 */
#include "Platform/Spine/ByteCursor.h"

#include <cmath>
#include <cstring>

#include "Platform/ByteOrder.h"

namespace zav::Spine {

void ByteCursor::fail(const std::string& why)
{
    if (!ok())
        return;
    _error = _where.empty() ? why : _where + ": " + why;
    // Nothing more is read once a reason is given.
    _at = _end;
}

bool ByteCursor::take(std::size_t bytes, const char* what)
{
    if (!ok())
        return false;
    if (left() < bytes) {
        fail(std::string("the file ends in ") + what + " (byte " + std::to_string(offset()) + ")");
        return false;
    }
    return true;
}

std::uint8_t ByteCursor::byte(const char* what)
{
    return take(1, what) ? *_at++ : 0;
}

std::int32_t ByteCursor::int32(const char* what)
{
    if (!take(4, what))
        return 0;
    const std::uint32_t value = ByteOrder::ReadBe32(_at);
    _at += 4;
    return static_cast<std::int32_t>(value);
}

float ByteCursor::number(const char* what)
{
    // A failed int32 gives 0, whose bits are 0.0, so it passes the finite test.
    const std::uint32_t bits = static_cast<std::uint32_t>(int32(what));
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) {
        fail(std::string(what) + " is not a finite number");
        return 0;
    }
    return value;
}

std::uint32_t ByteCursor::varint(const char* what)
{
    std::uint32_t value = 0;
    // Five rounds at most, shifting by 0 to 28. Bytes AC 02 give 0x2C + (2 << 7) = 300.
    for (int shift = 0; shift < 35; shift += 7) {
        if (!take(1, what))
            return 0;
        const std::uint8_t b = *_at++;
        value |= static_cast<std::uint32_t>(b & 0x7F) << shift;
        if (!(b & 0x80))
            return value;
    }
    fail(std::string(what) + " is a varint longer than 5 bytes (byte " + std::to_string(offset()) + ")");
    return 0;
}

std::int32_t ByteCursor::svarint(const char* what)
{
    const std::uint32_t u = varint(what);
    // The lowest bit is the sign: 1 gives -1, 2 gives 1, 3 gives -2.
    return static_cast<std::int32_t>((u >> 1) ^ (0u - (u & 1u)));
}

std::optional<std::string> ByteCursor::text(const char* what)
{
    const std::uint32_t length = varint(what);
    if (!ok() || length == 0)
        return std::nullopt;
    // The stored length is one too high, so 1 means an empty text and 0 means none.
    const std::size_t bytes = length - 1;
    if (bytes > left()) {
        fail(std::string(what) + ": a text of " + std::to_string(bytes) + " bytes runs past the end of the file");
        return std::nullopt;
    }
    std::string value(reinterpret_cast<const char*>(_at), bytes);
    _at += bytes;
    return value;
}

std::size_t ByteCursor::count(const char* what, std::size_t itemBytes, std::size_t most)
{
    const std::uint32_t n = varint(what);
    if (!ok())
        return 0;
    if (n > most) {
        fail(std::to_string(n) + " " + what + " are more than the " + std::to_string(most) + " read");
        return 0;
    }
    // Dividing keeps a huge n from overflowing, as n * itemBytes could.
    if (itemBytes > 0 && n > left() / itemBytes) {
        fail(std::to_string(n) + " " + what + " cannot fit in the " + std::to_string(left()) + " bytes left");
        return 0;
    }
    return n;
}

void ByteCursor::skip(std::size_t bytes, const char* what)
{
    if (take(bytes, what))
        _at += bytes;
}

}  // namespace zav::Spine
