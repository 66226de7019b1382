#include "launcher/LaunchConfig.h"

#include "launcher/VersionChoice.h"

#include <algorithm>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrane {

namespace {

constexpr std::size_t kChunkBytes = 512;

// The value after "key=" when the line starts with it (after blanks), else false. Only the start
// counts, so a key such as "oldtarget=" never passes for "target=".
bool valueOfKey(const std::string &line, const std::string &key, std::string &value)
{
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
        return false;
    const std::size_t equals = start + key.size();
    if (equals >= line.size() || line[equals] != '=')
        return false;
    value = removeBlanks(removeQuotes(line.substr(equals + 1)));
    return true;
}

} // namespace

int readConfigLine(std::FILE *file, std::string &line)
{
    line.clear();
    char chunk[kChunkBytes];
    for (;;) {
        const std::size_t room = std::min(kChunkBytes, kMaxConfigLineBytes + 1 - line.size());
        std::size_t used = 0;
        int c = EOF;
        while (used < room && (c = std::fgetc(file)) != EOF) {
            chunk[used++] = static_cast<char>(c);
            if (c == '\n')
                break;
        }
        line.append(chunk, used);
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return 0;
        }
        if (c == EOF) {
            if (std::ferror(file))
                return -1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return 1;
        }
        if (line.size() > kMaxConfigLineBytes) {
            std::cerr << "config line too long\n";
            return -1;
        }
    }
}

std::string removeQuotes(const std::string &text)
{
    std::string result = text;
    result.erase(std::remove(result.begin(), result.end(), '"'), result.end());
    return result;
}

std::string removeBlanks(const std::string &text)
{
    std::string result = text;
    result.erase(std::remove(result.begin(), result.end(), ' '), result.end());
    return result;
}

std::vector<std::string> splitList(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find(separator, begin);
        if (end == std::string::npos) {
            if (begin < text.size())
                parts.push_back(text.substr(begin));
            return parts;
        }
        parts.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
}

void readLaunchConfig(const std::string &rootDir, LaunchConfig &config)
{
    const std::string path = rootDir + "/config/LaunchConfig.ini";
    // Only a regular file is read: opening a FIFO would wait for a writer forever (O_NONBLOCK
    // returns at once instead), and a link may point anywhere.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat info = {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        std::cerr << "config is not a regular file, ignored\n";
        return;
    }
    std::FILE *file = fd >= 0 ? ::fdopen(fd, "r") : nullptr;
    if (!file) {
        if (fd >= 0)
            ::close(fd);
        // Named, since a fresh install root has none until the first upgrade writes it.
        std::cout << "open file error: " << path << std::endl;
        return;
    }
    bool hasTarget = false;
    bool hasBlackList = false;
    std::string line;
    for (;;) {
        const int status = readConfigLine(file, line);
        if (status < 0)
            break;
        std::string value;
        if (!hasTarget && valueOfKey(line, "target", value)) {
            hasTarget = true;
            // Only a version name may become part of the folder path; anything else leaves the
            // choice to the scan.
            if (parseVersionName(value))
                config.target = value;
            else if (!value.empty())
                std::cerr << "target is no version name, ignored\n";
        } else if (!hasBlackList && valueOfKey(line, "blackList", value)) {
            hasBlackList = true;
            config.blackList = splitList(value, ',');
        }
        if (status == 1)
            break;
    }
    std::fclose(file);
}

} // namespace kestrane
