// The words an author most likely meant by one that no command, option or object bears: the
// closest by edits, letters compared without case, for the "did you mean" of a message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

class NearestWords {
public:
    // "; did you mean 'bg' or 'bgm'?" naming up to three of the closest candidates, alphabetically;
    // empty when none is close. A word of up to four letters is close at one edit, a longer one at two.
    static std::wstring Hint(std::wstring_view word, const std::vector<std::wstring>& candidates);
    // Edits (insert, delete, replace, two neighbours swapped) between two words, letters compared
    // without case.
    static std::size_t EditDistance(std::wstring_view a, std::wstring_view b);
};

}  // namespace zav
