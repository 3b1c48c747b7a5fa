/*
 * Overrides one environment variable for a scope and puts the earlier state back at its end.
 */
#include "Support/ScopedEnv.h"

#include <cstdlib>

namespace zav::Testing {

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : _name(name)
{
    // Copied before the change, because setenv may invalidate getenv's pointer.
    if (const char* old = std::getenv(name))
        _old = old;
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (_old)
        ::setenv(_name.c_str(), _old->c_str(), 1);
    else
        ::unsetenv(_name.c_str());
}

}  // namespace zav::Testing
