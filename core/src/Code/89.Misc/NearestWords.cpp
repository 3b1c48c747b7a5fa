#include "Code/89.Misc/NearestWords.h"

#include <algorithm>
#include <cwctype>
#include <set>
#include <utility>

namespace zav {

std::size_t NearestWords::EditDistance(std::wstring_view a, std::wstring_view b)
{
    const auto same = [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); };
    // Three rows of the table: two letters swapped ("hreo" for "hero") count as one edit.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        std::swap(before, previous);
        std::swap(previous, row);
    }
    return previous[b.size()];
}

std::wstring NearestWords::Hint(std::wstring_view word, const std::vector<std::wstring>& candidates)
{
    const std::size_t limit = word.size() <= 4 ? 1 : 2;
    std::set<std::pair<std::size_t, std::wstring>> near;
    for (const std::wstring& candidate : candidates) {
        // Lengths further apart than the limit cannot be close: no table for them.
        const std::size_t gap = candidate.size() > word.size() ? candidate.size() - word.size()
                                                               : word.size() - candidate.size();
        if (candidate.empty() || gap > limit)
            continue;
        if (const std::size_t distance = EditDistance(word, candidate); distance <= limit)
            near.emplace(distance, candidate);
    }
    if (near.empty())
        return {};
    // The nearest few: a long list helps nobody.
    const std::size_t best = near.begin()->first;
    std::vector<std::wstring> nearest;
    for (const auto& [distance, candidate] : near)
        if (distance == best && nearest.size() < 3)
            nearest.push_back(L"'" + candidate + L"'");
    std::wstring names = nearest.front();
    for (std::size_t i = 1; i < nearest.size(); ++i)
        names += (i + 1 == nearest.size() ? L" or " : L", ") + nearest[i];
    return L"; did you mean " + names + L"?";
}

}  // namespace zav
