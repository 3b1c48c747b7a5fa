// An environment variable set for the length of a test.
#pragma once

#include <optional>
#include <string>

namespace zav::Testing {

// Sets (or, with no value, unsets) an environment variable until it goes.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string _name;
    std::optional<std::string> _old;
};

}  // namespace zav::Testing
