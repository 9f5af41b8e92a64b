// What the kit's command lines share: exit statuses, usage errors, and the
// check that keeps a mistyped input name from being created by a core.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

inline int UsageError(const char* program, const std::string& message, const char* usage) {
    std::fprintf(stderr, "%s: %s\n%s", program, message.c_str(), usage);
    return kExitUsage;
}

// Refuses an absent input with "no such file"; the cores would create it empty.
inline bool InputExists(const char* program, const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) return true;
    std::fprintf(stderr, "%s: %s: no such file\n", program, path.c_str());
    return false;
}
