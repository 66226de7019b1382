// The launcher's choice of the version folder to start: the target when deployed, else the highest
// deployed version that is not black-listed.
#pragma once

#include "launcher/LaunchConfig.h"

#include <string>
#include <vector>

namespace kestrane {

// True when text is non-empty and only digits 0-9; value saturates at the largest number.
bool parseDecimalPart(const std::string &text, unsigned long long &value);
// Exactly four "."-separated decimal parts.
bool parseVersionName(const std::string &name);
// True when both are four-part decimal versions and a is strictly greater (01.4.3.0 equals 1.4.3.0).
bool compareVersions(const std::string &a, const std::string &b);
// True when folder holds deploy.s: the folder was completely deployed.
bool hasDeployMarker(const std::string &folder);
// Exact, case-sensitive match.
bool isBlackListed(const std::string &entry, const std::string &folderName);
// The version folder of rootDir to start, or empty. When every deployed version is black-listed the
// highest deployed one is chosen, with a line on standard error.
std::string scanVersions(const std::string &rootDir, const std::vector<std::string> &blackList);
// Leaves in config.target the version to start (empty: none) and in resolvedPath its folder.
void resolveVersion(const std::string &rootDir, LaunchConfig &config);

} // namespace kestrane
