// The registry of script commands: the command list, the name maps through which a line's first
// token finds its command, and the localised option and object-type words of the definition file.
// Filled once by Init at engine start; read-only afterwards. Core thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Code/80.Obj/00/NType.h"
#include "Code/88.Managers/CommandMgr/Commands/Command.h"
#include "Code/88.Managers/CommandMgr/StringConfiguration.h"
#include "Code/90.Utility/Singleton.h"

namespace pugi {
class xml_document;
}

namespace zav {

// One shared command per row of the command table, in registration order (CommandTable.h).
struct CommandList;

class CCommandMgr : public CoreUtility::Singleton<CCommandMgr> {
public:
    struct Data {
        // Built-in option word to its forms.
        std::unordered_map<std::wstring, StringConfiguration> cmdOptionMap;
        // Built-in type word to its forms; Init only, to build typeMap.
        std::unordered_map<std::wstring, StringConfiguration> typeStringMap;
        // Built-in command name to its command.
        std::unordered_map<std::wstring, std::shared_ptr<NCommand>> command_map;
        // Every word (with every suffix) of every command that is not a symbol command.
        std::unordered_map<std::wstring, std::shared_ptr<NCommand>> command_equal_map;
        // The symbol commands, by built-in name.
        std::unordered_map<std::wstring, std::shared_ptr<NCommand>> command_prefix_map;
        // The same symbol commands in registration order: the order in which a line is offered to them.
        std::vector<std::shared_ptr<NCommand>> command_prefix_order;
        std::unordered_map<NType, StringConfiguration> typeMap;
    };

    CCommandMgr();
    virtual ~CCommandMgr();
    CCommandMgr(const CCommandMgr&) = delete;
    CCommandMgr& operator=(const CCommandMgr&) = delete;

    // Builds the command list, reads the definition file, derives the type words. False stops the
    // engine's start.
    bool Init();
    // The command list; before Init a failed check and an empty list.
    CommandList& Commands();

    // Makes one command and files it under its name (and name plus each suffix, or as a symbol
    // command). The first command filed under a key keeps it.
    static std::shared_ptr<NCommand> createCommand(const std::wstring& name, CommandFunction execfunc,
                                                   std::vector<std::wstring> suffixes, int32_t min, int32_t max,
                                                   int32_t symbol);

    // The language Init chose ("jap" when the settings give none).
    const std::wstring& GetLanguage() const { return _lang; }

    Data _data;

    // ---- Test hooks: only tests use these ----

    // Puts a test double in place of a command's handler; the handle puts the handler back.
    class HandlerSwap {
    public:
        HandlerSwap() = default;
        HandlerSwap(std::shared_ptr<NCommand> command, CommandFunction previous);
        ~HandlerSwap();
        HandlerSwap(HandlerSwap&& other) noexcept;
        HandlerSwap& operator=(HandlerSwap&& other) noexcept;
        HandlerSwap(const HandlerSwap&) = delete;
        HandlerSwap& operator=(const HandlerSwap&) = delete;
        // Puts the handler back now.
        void Restore();

    private:
        std::shared_ptr<NCommand> _command;
        CommandFunction _previous;
    };
    [[nodiscard]] static HandlerSwap SwapHandlerForTest(const std::shared_ptr<NCommand>& command,
                                                        CommandFunction handler);

    // Files a test-made command under its accepted words, ahead of whatever is filed there (a symbol
    // command is offered lines first); the handle files back what it displaced.
    class TestCommandRegistration {
    public:
        TestCommandRegistration() = default;
        explicit TestCommandRegistration(std::shared_ptr<NCommand> command);
        ~TestCommandRegistration();
        TestCommandRegistration(TestCommandRegistration&& other) noexcept;
        TestCommandRegistration& operator=(TestCommandRegistration&& other) noexcept;
        TestCommandRegistration(const TestCommandRegistration&) = delete;
        TestCommandRegistration& operator=(const TestCommandRegistration&) = delete;
        void Unregister();
        const std::shared_ptr<NCommand>& Command() const { return _command; }

    private:
        std::shared_ptr<NCommand> _command;
        // The word and what was filed under it before (empty for nothing).
        std::vector<std::pair<std::wstring, std::shared_ptr<NCommand>>> _displaced;
    };
    [[nodiscard]] TestCommandRegistration RegisterCommandForTest(std::shared_ptr<NCommand> command);

private:
    // ---- Defined with the command table (CommandTable.cpp) ----
    // Makes the list: one createCommand per table row, in table order.
    static std::unique_ptr<CommandList> RegisterCommandTable();
    // ---- Defined with the definition-file reader (CommandMgr_file.cpp) ----
    // Fills typeStringMap from Keywords/Types and cmdOptionMap from Keywords/CmdOptions, then applies
    // each Commands entry to its command (Reset_WithStringConfiguration), for the language lang.
    void LoadCommandFile(const pugi::xml_document& doc, const std::wstring& lang);

    // The type words: the reserved words and the words of the creating commands. A Type of the file
    // that is neither, or a reserved one it lacks, is an error naming the file.
    void DeriveTypeWords(const std::wstring& file);

    std::unique_ptr<CommandList> _commands;
    std::wstring _lang;
};

}  // namespace zav
