// What the kit's command lines share: exit statuses, usage errors, failure
// lines with the system's reason, and the check that keeps a mistyped input
// name from being created by a core.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Standard error is unbuffered: whatever is pending on standard output goes
// first, so the lines keep their order under 2>&1.
inline void ErrorLine(const std::string& line) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", line.c_str());
}

inline int UsageError(const char* program, const std::string& message) {
    ErrorLine(std::string(program) + ": " + message + "; try '" + program + " --help'");
    return kExitUsage;
}

// Refuses an input that cannot be opened for reading, naming the system's
// reason; the cores would create an absent one empty.
inline bool InputExists(const char* program, const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) error = EISDIR;
        ::close(fd);
    }
    if (error == 0) return true;
    ErrorLine(std::string(program) + ": " + path + ": " + std::strerror(error));
    return false;
}

// Why a file could not be created or written, found out afterwards: the file
// layer tells only that it failed. Empty when nothing explains it.
inline std::string WriteFailureReason(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
        return ::access(path.c_str(), W_OK) != 0 ? std::strerror(errno) : "";
    }
    if (errno != ENOENT) return std::strerror(errno);
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (::stat(folder.c_str(), &info) != 0) return std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return std::strerror(ENOTDIR);
    return ::access(folder.c_str(), W_OK | X_OK) != 0 ? std::strerror(errno) : "";
}

inline std::string ReadFailureReason(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return "";
}

inline std::string WithReason(const std::string& text, const std::string& reason) {
    return reason.empty() ? text : text + ": " + reason;
}

// When the record at line 'line' failed because the line before it ends in a
// bare LF, the diagnostic for it ("path:line:column: ..."); else empty. Read
// again here only on failure, so the cores keep their single read.
inline std::string BareLineFeedDiagnostic(const std::string& path, size_t line) {
    if (line < 2) return "";
    std::ifstream in(path, std::ios::binary);
    std::string text;
    for (size_t n = 1; n < line; ++n)
        if (!std::getline(in, text)) return "";
    if (!text.empty() && text.back() == '\r') return "";
    return path + ":" + std::to_string(line - 1) + ":" + std::to_string(text.size() + 1) +
           ": records must end in CR LF and this file uses LF line ends; convert it with unix2dos"
           " (or export it again with CR LF line ends)";
}
