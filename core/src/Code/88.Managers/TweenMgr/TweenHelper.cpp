#include "Code/88.Managers/TweenMgr/TweenHelper.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

CTweenHelper::MethodToken CTweenHelper::getTweenMethodFromToken(const std::wstring& token)
{
    if (token.size() >= 2 && token.front() == L'a') {
        const std::wstring number = token.substr(1);
        if (NHelper::checkStringIsNumber(number)) {
            // The check lets through only ASCII digits, one point and a sign; from_chars takes no '+'
            // and, unlike wcstod, ignores the locale.
            std::string ascii;
            for (const wchar_t c : number)
                if (c != L'+')
                    ascii.push_back(static_cast<char>(c));
            double parsed = 0.0;
            const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed);
            if (error == std::errc() && end == ascii.data() + ascii.size() && std::isfinite(parsed) &&
                std::fabs(parsed) < 1e18) {
                // Only the low byte counts, so "a300" gives 44.
                const auto value = static_cast<long long>(parsed);
                return {static_cast<TweenMethod>(static_cast<uint8_t>(value & 0xFF)), true};
            }
        }
    }
    if (!CoreHelper::SysVars_Exists())
        return {TweenMethod::Linear, false};
    return {CoreHelper::SysVars().tweenMethodDefault.getCurVal(), false};
}

}  // namespace zav
