#include "launcher/VersionChoice.h"

#include <algorithm>
#include <climits>
#include <iostream>

#include <dirent.h>
#include <sys/stat.h>

namespace kestrane {

namespace {

bool isDigits(const std::string &text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Compares two digit strings as numbers of any length: -1, 0 or 1.
int compareDecimal(const std::string &a, const std::string &b)
{
    const std::size_t startA = std::min(a.find_first_not_of('0'), a.size());
    const std::size_t startB = std::min(b.find_first_not_of('0'), b.size());
    const std::size_t lengthA = a.size() - startA;
    const std::size_t lengthB = b.size() - startB;
    if (lengthA != lengthB)
        return lengthA < lengthB ? -1 : 1;
    const int order = a.compare(startA, lengthA, b, startB, lengthB);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// A real folder: a link to one may lead out of the install root, so it does not count.
bool isDirectory(const std::string &path)
{
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A version folder the launcher may start from: a real folder with its deploy marker.
bool isDeployedFolder(const std::string &folder)
{
    return isDirectory(folder) && hasDeployMarker(folder);
}

} // namespace

bool parseDecimalPart(const std::string &text, unsigned long long &value)
{
    if (!isDigits(text))
        return false;
    unsigned long long result = 0;
    for (const char c : text) {
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (result > (ULLONG_MAX - digit) / 10) {
            result = ULLONG_MAX;
            break;
        }
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

bool parseVersionName(const std::string &name)
{
    // splitList drops the empty part after a final ".", so such a name is refused here.
    if (name.empty() || name.back() == '.')
        return false;
    const std::vector<std::string> parts = splitList(name, '.');
    if (parts.size() != 4)
        return false;
    unsigned long long value = 0;
    for (const std::string &part : parts) {
        if (!parseDecimalPart(part, value))
            return false;
    }
    return true;
}

bool compareVersions(const std::string &a, const std::string &b)
{
    if (!parseVersionName(a) || !parseVersionName(b))
        return false;
    const std::vector<std::string> partsA = splitList(a, '.');
    const std::vector<std::string> partsB = splitList(b, '.');
    for (std::size_t i = 0; i < 4; ++i) {
        // Compared as digit strings, so parts beyond 64 bits still order correctly.
        const int order = compareDecimal(partsA[i], partsB[i]);
        if (order != 0)
            return order > 0;
    }
    return false;
}

bool hasDeployMarker(const std::string &folder)
{
    struct stat info = {};
    return ::lstat((folder + "/deploy.s").c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isBlackListed(const std::string &entry, const std::string &folderName)
{
    return entry == folderName;
}

std::string scanVersions(const std::string &rootDir, const std::vector<std::string> &blackList)
{
    DIR *dir = ::opendir(rootDir.c_str());
    if (!dir)
        return std::string();
    std::string highestDeployed;
    std::string highestAllowed;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!parseVersionName(name))
            continue; // ".", "..", config and every other name
        const std::string folder = rootDir + "/" + name;
        if (!isDeployedFolder(folder))
            continue;
        if (highestDeployed.empty() || compareVersions(name, highestDeployed))
            highestDeployed = name;
        const bool listed = std::any_of(
            blackList.begin(), blackList.end(), [&name](const std::string &item) { return isBlackListed(item, name); });
        if (!listed && (highestAllowed.empty() || compareVersions(name, highestAllowed)))
            highestAllowed = name;
    }
    ::closedir(dir);
    if (highestAllowed.empty() && !highestDeployed.empty())
        std::cerr << "all versions black-listed, starting " << highestDeployed << "\n";
    return highestAllowed.empty() ? highestDeployed : highestAllowed;
}

void resolveVersion(const std::string &rootDir, LaunchConfig &config)
{
    if (!config.target.empty() && parseVersionName(config.target) && isDeployedFolder(rootDir + "/" + config.target)) {
        config.resolvedPath = rootDir + "/" + config.target;
        return; // the black list does not apply to the target
    }
    config.target.clear();
    config.resolvedPath.clear();
    config.target = scanVersions(rootDir, config.blackList);
    if (!config.target.empty())
        config.resolvedPath = rootDir + "/" + config.target;
}

} // namespace kestrane
