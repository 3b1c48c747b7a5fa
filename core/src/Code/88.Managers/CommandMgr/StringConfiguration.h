// One localisable script word (a command name, an option word or an object-type word) with all of
// its forms. A plain value, copied wherever it is stored.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace zav {

struct StringConfiguration {
    // The form of the configured language; the built-in word until the definitions give one.
    std::wstring token;
    // Every accepted form, of every language, the built-in word included.
    std::unordered_set<std::wstring> tokens;
    // Language code to form; "_origin_" holds the built-in word.
    std::unordered_map<std::wstring, std::wstring> tokens_by_lang;
};

}  // namespace zav
