#include "Code/89.Misc/SavedNumberWatch.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <pugixml.hpp>

#include "Code/89.Misc/Helper.h"

namespace zav {

namespace {

thread_local SavedNumberWatch* t_watch = nullptr;

// "nan" or "inf" (any case, after white space and a sign): the words the number readers turn into
// NaN or infinity, or into 0 for an integer.
bool IsNonNumberWord(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    const auto lower = [&](size_t i) { return i < text.size() ? static_cast<char>(text[i] | 0x20) : '\0'; };
    return (lower(at) == 'n' && lower(at + 1) == 'a' && lower(at + 2) == 'n') ||
           (lower(at) == 'i' && lower(at + 1) == 'n' && lower(at + 2) == 'f');
}

}  // namespace

SavedNumberWatch::SavedNumberWatch() : _outer(t_watch) { t_watch = this; }

SavedNumberWatch::~SavedNumberWatch() { t_watch = _outer; }

void SavedNumberWatch::Note(const pugi::xml_node& node, std::wstring_view attribute, std::string_view text,
                            bool finite)
{
    SavedNumberWatch* watch = t_watch;
    if (!watch || watch->_fault || (finite && !IsNonNumberWord(text)))
        return;
    watch->_fault = fmt::format(L"<{} {}=\"{}\"> is no number", NHelper::s2ws(node.name()), attribute,
                                NHelper::s2ws(text.substr(0, 40)));
}

}  // namespace zav
