/*
 * Builds, copies, compares and changes script variables, each made of a scope, a value token and a
 * creation mark. Constructors and setters put a fresh token in place instead of editing the old
 * one, and copies clone it. The setters refuse a value of another kind, so a variable keeps its
 * kind until it is assigned as a whole. Getters and setters first run a CHECK and then test the
 * same condition again, so a failed check still ends in a defined result. The name test and the
 * enum-to-text functions stand apart and touch no variable.
 */
#include "Code/88.Managers/VarParserMgr/VNVar.h"

#include <unordered_set>

#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

// Save documents, settings and scripts hold these numbers.
static_assert(sizeof(VNVarRange) == 1);
// Pinning each number makes a reordered or inserted enumerator fail the build. Without this, a new
// scope placed before DATA would make a stored 2 mean something else.
static_assert(static_cast<int>(VNVarRange::TEMP_LOCAL) == 0);
static_assert(static_cast<int>(VNVarRange::TEMP_GLOBAL) == 1);
static_assert(static_cast<int>(VNVarRange::DATA) == 2);
static_assert(static_cast<int>(VNVarRange::GLOBAL) == 3);
static_assert(static_cast<int>(VNVarRange::SYSTEM) == 4);
static_assert(static_cast<int>(VNVarRange::SYSTEM_NON_MODIFIABLE) == 5);
static_assert(sizeof(KeyState) == 1);
static_assert(static_cast<int>(KeyState::down) == 0);
static_assert(static_cast<int>(KeyState::pressed_start) == 1);
static_assert(static_cast<int>(KeyState::pressed) == 2);
static_assert(static_cast<int>(KeyState::up) == 3);
static_assert(static_cast<int>(KeyState::none) == 4);
static_assert(sizeof(TriggerKeyState) == 1);
static_assert(static_cast<int>(TriggerKeyState::down) == 0);
static_assert(static_cast<int>(TriggerKeyState::up) == 1);

namespace {

std::shared_ptr<Calc::Token> Share(Calc::Token token) { return std::make_shared<Calc::Token>(std::move(token)); }

std::shared_ptr<Calc::Token> Undefined() { return Share(Calc::Token::UndefinedToken()); }

}  // namespace

// Even an empty variable holds a token, because the getters and the comparison run a check that
// fails on a null value.
VNVar::VNVar() : value(Undefined()) {}

VNVar::VNVar(const std::wstring& text, VNVarRange varRange)
    : range(varRange), value(Share(Calc::Token::StringToken(text)))
{
}

VNVar::VNVar(float number, VNVarRange varRange)
    : range(varRange), value(Share(Calc::Token(static_cast<double>(number))))
{
}

// A member, not a local helper like Share, because the bool constructor template in the header
// calls it too.
std::shared_ptr<Calc::Token> VNVar::MakeBool(bool flag) { return Share(Calc::Token::BoolToken(flag)); }

VNVar::VNVar(const VNVar& other) : range(other.range)
{
    // A source without a value, such as a moved-from variable, gives a copy that holds undefined
    // and has an empty created_at; only its range is taken over.
    CHECK(other.value);
    if (!other.value) {
        value = Undefined();
        return;
    }
    value = other.value->Clone();
    created_at = other.created_at;
}

VNVar& VNVar::operator=(const VNVar& other)
{
    // The range is taken before the value is tested. If the source has no value, this variable
    // keeps its own value and created_at under the new range.
    range = other.range;
    CHECK(other.value);
    if (!other.value)
        return *this;
    // Cloned before anything is released, so self-assignment copies a live token.
    std::shared_ptr<Calc::Token> copy = other.value->Clone();
    value = std::move(copy);
    created_at = other.created_at;
    return *this;
}

bool VNVar::operator==(const VNVar& other) const
{
    CHECK(value && other.value);
    if (!value || !other.value)
        return false;
    return range == other.range && value->Equals(*other.value);
}

bool VNVar::SetFromString(const std::wstring& text)
{
    // A default-constructed variable holds undefined, so this refuses it; the first text has to
    // come in through the constructor or an assignment. A refusal leaves the variable as it was.
    CHECK(value && value->type == Calc::TokenType::STRING);
    if (!value || value->type != Calc::TokenType::STRING)
        return false;
    value = Share(Calc::Token::StringToken(text));
    return true;
}

bool VNVar::SetFromNum(float number)
{
    CHECK(value && value->IsNumber());
    if (!value || !value->IsNumber())
        return false;
    value = Share(Calc::Token(static_cast<double>(number)));
    return true;
}

bool VNVar::SetFromBool(bool flag)
{
    CHECK(value && (value->type == Calc::TokenType::BTRUE || value->type == Calc::TokenType::BFALSE));
    if (!value || !value->IsBool())
        return false;
    value = MakeBool(flag);
    return true;
}

std::wstring VNVar::GetString() const
{
    CHECK(value);
    return value ? value->GetDebugString() : std::wstring();
}

double VNVar::GetNumber() const
{
    CHECK(value && value->IsNumber());
    // A token that is no number holds 0 here.
    return value ? value->number : 0.0;
}

bool VNVar::GetBool() const
{
    CHECK(value && (value->type == Calc::TokenType::BTRUE || value->type == Calc::TokenType::BFALSE));
    // False is also the answer for a missing value and for any other kind, so it does not prove
    // that the variable holds a boolean.
    return value && value->type == Calc::TokenType::BTRUE;
}

std::wstring VNVar::GetVNVarRangeString() const { return ::zav::GetVNVarRangeString(range); }

bool VNVar::IsValidVarName(const std::wstring& name)
{
    if (name.empty())
        return false;
    // A word of the type table names objects, never a variable.
    if (static_cast<int>(CCommandHelper::stringToType(name)) != 0)
        return false;
    // Only the first character is tested: a name such as "2nd" is refused here, while "nd2" goes
    // on to the next tests.
    if (NHelper::checkStringIsNumber(name.substr(0, 1)))
        return false;
    // Inside an expression a boolean word is read as a literal, so a variable with such a name
    // could not be reached.
    if (NHelper::checkTokenIsBool(name))
        return false;
    // These would read as member access or operators inside expressions.
    static const std::unordered_set<wchar_t> forbidden = {L'.', L'/', L'*', L'&'};
    for (wchar_t c : name)
        if (forbidden.count(c) != 0 || NHelper::isSpaceNotNewline(c))
            return false;
    return true;
}

std::wstring GetVNVarRangeString(VNVarRange range)
{
    // There is no default label, so a compiler can warn about a scope that has no case. A number
    // outside the enum, cast from elsewhere, falls through to the failed check below.
    switch (range) {
    case VNVarRange::TEMP_LOCAL:
        return L"TEMP_LOCAL";
    case VNVarRange::TEMP_GLOBAL:
        return L"TEMP_GLOBAL";
    case VNVarRange::DATA:
        return L"DATA";
    case VNVarRange::GLOBAL:
        return L"GLOBAL";
    case VNVarRange::SYSTEM:
        return L"SYSTEM";
    case VNVarRange::SYSTEM_NON_MODIFIABLE:
        return L"SYSTEM_NON_MODIFIABLE";
    }
    CHECK(false);
    return L"undefined";
}

std::wstring KeyStateToString(KeyState state)
{
    switch (state) {
    case KeyState::down:
        return L"KeyState::down";
    case KeyState::pressed_start:
        return L"KeyState::pressed_start";
    case KeyState::pressed:
        return L"KeyState::pressed";
    case KeyState::up:
        return L"KeyState::up";
    case KeyState::none:
        return L"KeyState::none";
    }
    // Unlike the scope names above, an unknown state only gives this text and fails no check.
    return L"KeyState::unknown";
}

std::wstring KeyStateToString(TriggerKeyState state)
{
    switch (state) {
    case TriggerKeyState::down:
        return L"TriggerKeyState::down";
    case TriggerKeyState::up:
        return L"TriggerKeyState::up";
    }
    return L"TriggerKeyState::unknown";
}

}  // namespace zav
