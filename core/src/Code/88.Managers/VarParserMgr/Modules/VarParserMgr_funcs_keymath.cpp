// Script functions for the keys of the current screen space, the clock, random numbers and
// arithmetic ("zeMath::").
#include <cmath>
#include <memory>
#include <string>

#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/VarParserMgr/Modules/VarParserMgr_funcs_checks.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"

namespace zav {

namespace {

using namespace FuncChecks;

// The key's state in the current input frame; refused for a name that is no engine key.
template <typename Answer>
std::shared_ptr<Calc::Token> KeyQuery(const Args& args, Calc::VarParser& parser, Answer answer)
{
    // The tests run left to right: the count comes first so that args[0] exists, and the manager
    // is checked before GetInstance is called on the next line.
    if (args.size() != 1 || !IsString(*args[0]) || !CInputMgr::Exists())
        return InvalidInput(parser);
    const auto info = CInputMgr::GetInstance().GetZavKeyState(args[0]->GetDebugString());
    if (!info)
        return InvalidInput(parser);
    // Each caller supplies only the predicate on the state, so argument checks and refusals stay
    // the same for all three key functions.
    return MakeBool(answer(info->state));
}

// Two states, up and none, both answer true here. zeKeyDown and zeKeyPressed match one state each,
// so a key reported as down is not pressed for zeKeyPressed, and the reverse.
std::shared_ptr<Calc::Token> process_zeKeyFree(const Args& args, Calc::VarParser& parser)
{
    return KeyQuery(args, parser, [](KeyState state) { return state == KeyState::up || state == KeyState::none; });
}

std::shared_ptr<Calc::Token> process_zeKeyDown(const Args& args, Calc::VarParser& parser)
{
    return KeyQuery(args, parser, [](KeyState state) { return state == KeyState::down; });
}

std::shared_ptr<Calc::Token> process_zeKeyPressed(const Args& args, Calc::VarParser& parser)
{
    return KeyQuery(args, parser, [](KeyState state) { return state == KeyState::pressed; });
}

// The text goes to the time helper as it stands; its content is not checked here, only that it is
// the single argument and a STRING.
std::shared_ptr<Calc::Token> process_zeTimeNow(const Args& args, Calc::VarParser& parser)
{
    if (args.size() != 1 || !IsString(*args[0]))
        return InvalidInput(parser);
    return MakeString(NHelper::getTime(args[0]->GetDebugString()));
}

std::shared_ptr<Calc::Token> process_zeRandom(const Args& args, Calc::VarParser& parser)
{
    // Types are tested before the count. A text among the arguments is therefore reported as
    // invalid input whatever the count, while zeRandom(5) passes this loop and ends in the
    // undefined token below.
    for (const auto& arg : args)
        if (!arg->IsNumber())
            return InvalidInput(parser);
    // Any other count fails the call without a message of its own.
    if (args.size() != 2)
        return std::make_shared<Calc::Token>(Calc::Token::UndefinedToken());
    // The bounds are handed over in the order given; nothing here swaps them when the first is the
    // larger.
    return MakeInteger(NHelper::GetRandomVar(ToInt32(*args[0]), ToInt32(*args[1])));
}

// The smallest (or with keepLater the largest) of one or more numbers, as a number by value.
template <typename KeepLater>
std::shared_ptr<Calc::Token> Extreme(const Args& args, Calc::VarParser& parser, KeepLater keepLater)
{
    // Without this test an empty call would return the starting 0.0 as if it were an answer.
    if (args.empty())
        return InvalidInput(parser);
    double best = 0.0;
    for (size_t i = 0; i < args.size(); ++i) {
        // The type is tested inside the loop, so one bad argument at the end still refuses the
        // call after a best value was found.
        if (!args[i]->IsNumber())
            return InvalidInput(parser);
        // The first value is taken unconditionally, so the initial 0.0 never competes: for
        // zeMin(5, 3) best becomes 5, then 3. Comparisons with NaN are false, so a NaN in first
        // place stays the result and a later one is passed over.
        if (i == 0 || keepLater(args[i]->number, best))
            best = args[i]->number;
    }
    return std::make_shared<Calc::Token>(best);
}

std::shared_ptr<Calc::Token> process_zeMin(const Args& args, Calc::VarParser& parser)
{
    return Extreme(args, parser, [](double value, double best) { return value < best; });
}

std::shared_ptr<Calc::Token> process_zeMax(const Args& args, Calc::VarParser& parser)
{
    return Extreme(args, parser, [](double value, double best) { return value > best; });
}

// Both go through single precision first, so large values snap to their float neighbours.
std::shared_ptr<Calc::Token> process_zeRoundToInteger(const Args& args, Calc::VarParser& parser)
{
    if (!AreNumbers(args, 1))
        return InvalidInput(parser);
    // std::round takes halves away from zero: 2.5 gives 3 and -2.5 gives -3. The float step turns
    // 16777217 into 16777216.
    return MakeInteger(std::round(static_cast<float>(args[0]->number)));
}

std::shared_ptr<Calc::Token> process_zeFloor(const Args& args, Calc::VarParser& parser)
{
    if (!AreNumbers(args, 1))
        return InvalidInput(parser);
    // Rounds towards negative infinity, so -1.5 gives -2. The float step comes first: 2.9999999999
    // is already 3 as a float and gives 3, not 2.
    return MakeInteger(std::floor(static_cast<float>(args[0]->number)));
}

// Deg, Rad and zeMath::pi share this value, so conversions agree with the constant that scripts
// read.
const double kPi = std::acos(-1.0);

std::shared_ptr<Calc::Token> process_pi(const Args& args, Calc::VarParser& parser)
{
    if (!args.empty())
        return InvalidInput(parser);
    return MakeFloat(kPi);
}

// One number in, a FLOAT out.
template <double (*Function)(double)>
std::shared_ptr<Calc::Token> Unary(const Args& args, Calc::VarParser& parser)
{
    // The function is a template argument, so each instance is a plain function of the signature
    // RegisterFunction is given, with no captured state.
    if (!AreNumbers(args, 1))
        return InvalidInput(parser);
    return MakeFloat(Function(args[0]->number));
}

// Radians to degrees: half of pi gives 0.5 * 180 = 90. Rad is the inverse.
double Deg(double x) { return x / kPi * 180.0; }
double Rad(double x) { return kPi * x / 180.0; }
// The factor is fetched at each call instead of being kept in a constant like kPi.
double RToZ(double x) { return x * static_cast<double>(CTransform::get_layer_to_z_multiplier()); }
double ZToR(double x) { return x * static_cast<double>(CTransform::get_z_to_layer_multiplier()); }
// std::sin and its relatives are overloaded; a wrapper names exactly one double-to-double function
// for Unary. Angles are in radians, so scripts holding degrees go through zeMath::rad first.
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
// Arguments outside -1 to 1 are not refused; the library's NaN goes on to MakeFloat. The same
// holds for Acos, and for Sqrt below zero.
double Asin(double x) { return std::asin(x); }
double Acos(double x) { return std::acos(x); }
double Atan(double x) { return std::atan(x); }
double Sqrt(double x) { return std::sqrt(x); }

// Kept apart from Unary because the token is built straight from the double, as in Extreme, and
// not through MakeFloat.
std::shared_ptr<Calc::Token> process_abs(const Args& args, Calc::VarParser& parser)
{
    if (!AreNumbers(args, 1))
        return InvalidInput(parser);
    return std::make_shared<Calc::Token>(std::fabs(args[0]->number));
}

// The order is y, then x, as in the standard library: (1, 0) gives half of pi and (0, -1) gives
// pi. The signs of both pick the quadrant, which atan of a quotient cannot do.
std::shared_ptr<Calc::Token> process_atan2(const Args& args, Calc::VarParser& parser)
{
    if (!AreNumbers(args, 2))
        return InvalidInput(parser);
    return MakeFloat(std::atan2(args[0]->number, args[1]->number));
}

}  // namespace

// The handlers have internal linkage, so a new one becomes callable by scripts only through a
// registration such as these.
void CVarParserMgr::InitFuncs_Key()
{
    RegisterFunction(L"zeKeyFree", &process_zeKeyFree);
    RegisterFunction(L"zeKeyDown", &process_zeKeyDown);
    RegisterFunction(L"zeKeyPressed", &process_zeKeyPressed);
}

void CVarParserMgr::InitFuncs_Math()
{
    RegisterFunction(L"zeTimeNow", &process_zeTimeNow);
    RegisterFunction(L"zeRandom", &process_zeRandom);
    RegisterFunction(L"zeMin", &process_zeMin);
    RegisterFunction(L"zeMax", &process_zeMax);
    RegisterFunction(L"zeRoundToInteger", &process_zeRoundToInteger);
    RegisterFunction(L"zeFloor", &process_zeFloor);

    // The prefix is part of the registered name: scripts reach the constant as zeMath::pi, while
    // the functions above carry no group.
    const std::wstring group = L"zeMath";
    RegisterFunction(group + L"::pi", &process_pi);
    RegisterFunction(group + L"::deg", &Unary<&Deg>);
    RegisterFunction(group + L"::rad", &Unary<&Rad>);
    RegisterFunction(group + L"::r_to_z", &Unary<&RToZ>);
    RegisterFunction(group + L"::z_to_r", &Unary<&ZToR>);
    RegisterFunction(group + L"::abs", &process_abs);
    RegisterFunction(group + L"::sin", &Unary<&Sin>);
    RegisterFunction(group + L"::cos", &Unary<&Cos>);
    RegisterFunction(group + L"::tan", &Unary<&Tan>);
    RegisterFunction(group + L"::asin", &Unary<&Asin>);
    RegisterFunction(group + L"::acos", &Unary<&Acos>);
    RegisterFunction(group + L"::atan", &Unary<&Atan>);
    RegisterFunction(group + L"::atan2", &process_atan2);
    RegisterFunction(group + L"::sqrt", &Unary<&Sqrt>);
}

}  // namespace zav
