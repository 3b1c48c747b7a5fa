// The last script argument a check on a command's words refused, kept so the command's error can
// name the word and what belonged there, and the fractions in whole-number words a check let
// through, and the words a command runs without (an option word it does not know, a name no object
// bears), kept so the command names each once its line is done. Core thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

class ArgMistake {
public:
    struct Refusal {
        // The position among the line's words, the command word being 0.
        std::size_t index = 0;
        std::wstring word;
        // What the check wanted, e.g. "a number".
        std::wstring wanted;
    };

    struct Fraction {
        std::size_t index = 0;
        std::wstring word;
        // The value the handler reads from the word, e.g. "2" for "2.5".
        std::wstring takenAs;
    };

    static void Note(std::size_t index, std::wstring_view word, std::wstring_view wanted);
    static void Clear();
    // The refusal noted since the last Clear, if any.
    static const std::optional<Refusal>& Last();

    // Fractions stay noted across Clear: a command run inside another's handler takes only those
    // noted after its own mark (the count when it started).
    static void NoteFraction(std::size_t index, std::wstring_view word, std::wstring_view takenAs);
    static std::size_t FractionCount();
    static std::vector<Fraction> TakeFractionsFrom(std::size_t mark);

    // A warning's text, the line's place and text left to the command that logs it. Noted while no
    // command runs, it is logged at once.
    static void NoteWarning(std::wstring text);
    static std::size_t WarningCount();
    static std::vector<std::wstring> TakeWarningsFrom(std::size_t mark);

    // Held by the command that runs a line: the warnings noted meanwhile wait for it.
    class CommandScope {
    public:
        CommandScope();
        ~CommandScope();
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;
    };

private:
    static std::optional<Refusal>& Slot();
    static std::vector<Fraction>& Fractions();
    static std::vector<std::wstring>& Warnings();
    static int& CommandsRunning();
};

}  // namespace zav
