// The launcher's reading of config/LaunchConfig.ini: which version to start and which versions the
// fallback scan must skip. Plain C++17: the launcher links nothing of the client.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kestrane {

struct LaunchConfig
{
    // The file's target; after resolveVersion the version to start (empty: none).
    std::string target;
    // The file's blackList split at ",".
    std::vector<std::string> blackList;
    // The chosen version folder after resolveVersion.
    std::string resolvedPath;
};

// A config line longer than this is treated as a read error: the file is written by pelto and
// never holds one, and the launcher must not grow without bound on a damaged file.
constexpr std::size_t kMaxConfigLineBytes = 1024 * 1024;

// Fills target and blackList from config/LaunchConfig.ini in rootDir. A missing file prints
// "open file error" on standard output and leaves both empty.
void readLaunchConfig(const std::string &rootDir, LaunchConfig &config);
// Reads one line without its line end (LF or CR LF): 0 for a line, 1 at end of file (line then holds
// the last, unterminated line, possibly empty), -1 on a read error or an over-long line.
int readConfigLine(std::FILE *file, std::string &line);
// Remove every double quote, respectively every blank (space only; tabs stay).
std::string removeQuotes(const std::string &text);
std::string removeBlanks(const std::string &text);
// The parts between separators, empty parts included, but none after a separator at the very end;
// an empty text has no parts.
std::vector<std::string> splitList(const std::string &text, char separator);

} // namespace kestrane
