// Setting a test's environment on every system; null unsets.
#pragma once

#include <cstdlib>

inline void set_test_env(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");  // "" removes it there
#else
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
#endif
}
