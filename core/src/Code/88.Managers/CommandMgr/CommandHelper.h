// Running one parsed command line, and the localised script words (option and object-type words)
// that command handlers test their tokens against.
#pragma once

#include <cstdint>
#include <string>

namespace zav {

class CCommandHelper {
public:
    // The object type that a type word names; 0 when the word names none. Until the command
    // definitions are loaded there is no type table, so every word answers 0.
    static uint8_t stringToType(const std::wstring& word);
};

}  // namespace zav
