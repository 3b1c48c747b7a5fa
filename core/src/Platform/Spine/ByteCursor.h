// Reads the values of a binary skeleton from a byte range and never past its end. The first
// failure sticks: later reads give zeros, empty texts and no counts, so a reader can check once per
// item instead of after every field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zav::Spine {

class ByteCursor {
public:
    ByteCursor(const unsigned char* data, std::size_t length) : _at(data), _end(data + length), _start(data) {}

    bool ok() const { return _error.empty(); }
    const std::string& error() const { return _error; }
    // What is being read, named at the head of a reason ("slot 3").
    void at(std::string where) { _where = std::move(where); }
    const std::string& where() const { return _where; }
    // Keeps the first reason only, after the place being read.
    void fail(const std::string& why);

    std::size_t left() const { return static_cast<std::size_t>(_end - _at); }
    std::size_t offset() const { return static_cast<std::size_t>(_at - _start); }

    // Each names what it reads in the reason it gives when the bytes run out.
    std::uint8_t byte(const char* what);
    bool boolean(const char* what) { return byte(what) != 0; }
    std::int32_t int32(const char* what);
    // A finite number only.
    float number(const char* what);
    // Seven bits a byte, low bits first, at most five bytes.
    std::uint32_t varint(const char* what);
    // A varint zig-zagged to carry its sign.
    std::int32_t svarint(const char* what);
    // Null for a length of 0; otherwise length - 1 bytes.
    std::optional<std::string> text(const char* what);
    // A count of items of at least `itemBytes` bytes each, refused where that many cannot fit in
    // what is left or it exceeds `most`, so nothing is allocated for a count the file cannot hold.
    std::size_t count(const char* what, std::size_t itemBytes, std::size_t most);
    // Skips bytes the data model does not keep.
    void skip(std::size_t bytes, const char* what);

private:
    bool take(std::size_t bytes, const char* what);

    const unsigned char* _at;
    const unsigned char* _end;
    const unsigned char* _start;
    std::string _where, _error;
};

}  // namespace zav::Spine
