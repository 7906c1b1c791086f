// The few POSIX calls the tests make that MinGW's C library lacks, for the Windows build of
// the tests (cmake/windows.cmake gives this header to every test file).
#pragma once

#ifdef _WIN32
#include <direct.h>
#include <stdlib.h>
#include <string.h>

#include <random>

// _putenv_s also sets the variable in the process environment, which SDL reads.
inline int setenv(const char* name, const char* value, int overwrite) {
    if (overwrite == 0 && getenv(name) != nullptr) {
        return 0;
    }
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

// Windows has no empty variables: an empty value removes the variable, as here.
inline int unsetenv(const char* name) {
    return _putenv_s(name, "") == 0 ? 0 : -1;
}

// Replaces the template's trailing XXXXXX and makes that folder; a taken name is tried again.
inline char* mkdtemp(char* name_template) {
    const size_t length = strlen(name_template);
    if (length < 6 || strcmp(name_template + length - 6, "XXXXXX") != 0) {
        return nullptr;
    }
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::minstd_rand pick(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (size_t i = length - 6; i < length; ++i) {
            name_template[i] = LETTERS[pick() % (sizeof LETTERS - 1)];
        }
        if (_mkdir(name_template) == 0) {
            return name_template;
        }
    }
    return nullptr;
}
#endif
