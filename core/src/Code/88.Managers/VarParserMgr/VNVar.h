// A script variable: its scope, its value (a shared token) and where a script last stored it. Also the
// names of the input system's key states, which share this unit.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Code/88.Managers/VarParserMgr/VarParser/VarParser_token.h"

namespace pugi {
class xml_node;
}

namespace zav {

// Save documents store these numbers: never renumber.
enum class VNVarRange : int8_t {
    TEMP_LOCAL = 0,
    TEMP_GLOBAL = 1,
    DATA = 2,
    GLOBAL = 3,
    SYSTEM = 4,
    SYSTEM_NON_MODIFIABLE = 5,
};

// The per-frame state of an engine key.
enum class KeyState : uint8_t { down = 0, pressed_start = 1, pressed = 2, up = 3, none = 4 };
// The raw change a window event reports for an engine key.
enum class TriggerKeyState : uint8_t { down = 0, up = 1 };

class VNVar {
public:
    VNVarRange range = VNVarRange::TEMP_LOCAL;
    std::shared_ptr<Calc::Token> value;
    std::wstring created_at;

    // TEMP_LOCAL holding the undefined value.
    VNVar();
    VNVar(const std::wstring& text, VNVarRange varRange);
    // The number passes through single precision first: 0.1 is stored as 0.10000000149011612.
    VNVar(float number, VNVarRange varRange);
    // Constrained so that a number or a text never picks this one by conversion.
    template <std::same_as<bool> Bool>
    VNVar(Bool flag, VNVarRange varRange) : range(varRange), value(MakeBool(flag))
    {
    }
    // Copies clone the token, so a copy never shares its value with the source.
    VNVar(const VNVar& other);
    VNVar& operator=(const VNVar& other);
    // A moved-from variable holds no value; it is only fit to be assigned or destroyed.
    VNVar(VNVar&& other) noexcept = default;
    VNVar& operator=(VNVar&& other) noexcept = default;
    ~VNVar() = default;

    // Range and value (Calc::Token::Equals); created_at does not count.
    bool operator==(const VNVar& other) const;

    // Each accepts only a value of its own kind and then replaces the token, so whoever shares the
    // old token keeps the old value.
    bool SetFromString(const std::wstring& text);
    bool SetFromNum(float number);
    bool SetFromBool(bool flag);

    std::wstring GetString() const;
    double GetNumber() const;
    bool GetBool() const;
    std::wstring GetVNVarRangeString() const;

    // Whether the text may name a variable.
    static bool IsValidVarName(const std::wstring& name);

    // The "vnvar" save form (VNVar_save.cpp). The write appends a "vnvar" element under the parent;
    // the read gives the default variable, after a failed check, for anything it cannot trust. With
    // the name of the file it reads, that check follows one error naming the file and the variable.
    bool SaveObjToData(pugi::xml_node& parent, const std::wstring& name) const;
    static VNVar CreateFromData(const pugi::xml_node& vnvar_node, std::wstring_view file = {});
    // What the read would find wrong with the element, in words; empty when it reads. Logs nothing
    // and fails no check: a save is refused whole on this before anything is replaced.
    static std::wstring DataFault(const pugi::xml_node& vnvar_node);

private:
    static std::shared_ptr<Calc::Token> MakeBool(bool flag);
};

// "TEMP_LOCAL" … "SYSTEM_NON_MODIFIABLE"; "undefined" after a failed check for any other value.
std::wstring GetVNVarRangeString(VNVarRange range);
// "KeyState::down" and so on; "KeyState::unknown" / "TriggerKeyState::unknown" for other values.
std::wstring KeyStateToString(KeyState state);
std::wstring KeyStateToString(TriggerKeyState state);

}  // namespace zav
