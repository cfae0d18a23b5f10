#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace zarnell::test
{
/** Sets (or, with no value, removes) an environment variable for a scope and
    puts back what was there before. */
class ScopedEnv
{
public:
    ScopedEnv (const char* variable, std::optional<std::string> value) : name (variable)
    {
        if (const char* old = std::getenv (variable))
            previous = old;
        apply (value);
    }
    ~ScopedEnv() { apply (previous); }

    ScopedEnv (const ScopedEnv&) = delete;
    ScopedEnv& operator= (const ScopedEnv&) = delete;

private:
    void apply (const std::optional<std::string>& value)
    {
        if (value.has_value())
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
    }

    const char* name;
    std::optional<std::string> previous;
};
} // namespace zarnell::test
