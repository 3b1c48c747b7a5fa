// Watches the numbers a save's readers take through NHelperXML's attribute readers on this thread:
// the first whose text is no finite number ("nan", "inf", a value beyond its type such as 1e400) is
// kept, so that a load from disk can refuse the document as damaged instead of placing objects at
// positions no arithmetic recovers from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pugi {
class xml_node;
}

namespace zav {

class SavedNumberWatch {
public:
    SavedNumberWatch();
    ~SavedNumberWatch();
    SavedNumberWatch(const SavedNumberWatch&) = delete;
    SavedNumberWatch& operator=(const SavedNumberWatch&) = delete;

    // The first non-number read while this watch lived, in words; nothing when there was none.
    const std::optional<std::wstring>& Fault() const { return _fault; }

    // Called by the attribute readers with the text they read. finite: whether the value they made
    // of it is a finite number (integers pass true: only the words are refused there).
    static void Note(const pugi::xml_node& node, std::wstring_view attribute, std::string_view text, bool finite);

private:
    SavedNumberWatch* _outer;
    std::optional<std::wstring> _fault;
};

}  // namespace zav
