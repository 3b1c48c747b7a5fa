#include "Code/89.Misc/ArgMistake.h"

#include <iterator>
#include <utility>

#include "Code/88.Managers/LogMgr/LogMgr.h"

namespace zav {

void ArgMistake::Note(std::size_t index, std::wstring_view word, std::wstring_view wanted)
{
    Slot() = Refusal{index, std::wstring(word), std::wstring(wanted)};
}

void ArgMistake::Clear() { Slot().reset(); }

const std::optional<ArgMistake::Refusal>& ArgMistake::Last() { return Slot(); }

std::optional<ArgMistake::Refusal>& ArgMistake::Slot()
{
    static std::optional<Refusal> refusal;
    return refusal;
}

void ArgMistake::NoteFraction(std::size_t index, std::wstring_view word, std::wstring_view takenAs)
{
    Fractions().push_back(Fraction{index, std::wstring(word), std::wstring(takenAs)});
}

std::size_t ArgMistake::FractionCount() { return Fractions().size(); }

std::vector<ArgMistake::Fraction> ArgMistake::TakeFractionsFrom(std::size_t mark)
{
    std::vector<Fraction>& all = Fractions();
    if (mark >= all.size())
        return {};
    const auto first = all.begin() + static_cast<std::ptrdiff_t>(mark);
    std::vector<Fraction> taken(std::make_move_iterator(first), std::make_move_iterator(all.end()));
    all.erase(first, all.end());
    return taken;
}

std::vector<ArgMistake::Fraction>& ArgMistake::Fractions()
{
    static std::vector<Fraction> fractions;
    return fractions;
}

void ArgMistake::NoteWarning(std::wstring text)
{
    if (CommandsRunning() == 0) {
        CLogMgr::Log(CLogMgr::warning, text);
        return;
    }
    Warnings().push_back(std::move(text));
}

std::size_t ArgMistake::WarningCount() { return Warnings().size(); }

std::vector<std::wstring> ArgMistake::TakeWarningsFrom(std::size_t mark)
{
    std::vector<std::wstring>& all = Warnings();
    if (mark >= all.size())
        return {};
    const auto first = all.begin() + static_cast<std::ptrdiff_t>(mark);
    std::vector<std::wstring> taken(std::make_move_iterator(first), std::make_move_iterator(all.end()));
    all.erase(first, all.end());
    return taken;
}

std::vector<std::wstring>& ArgMistake::Warnings()
{
    static std::vector<std::wstring> warnings;
    return warnings;
}

int& ArgMistake::CommandsRunning()
{
    static int running = 0;
    return running;
}

ArgMistake::CommandScope::CommandScope() { ++CommandsRunning(); }

ArgMistake::CommandScope::~CommandScope() { --CommandsRunning(); }

}  // namespace zav
