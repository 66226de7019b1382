// The calls a loopback stand-in was asked for, in order, and the failure codes a test queued for the
// next call of a name. Guarded by its owner's lock.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace standin {

struct CallJournal
{
    std::vector<std::string> entries;
    std::map<std::string, int> failures;

    void record(std::string entry) { entries.push_back(std::move(entry)); }
    void failNext(const std::string &call, int code) { failures[call] = code; }
    // The code queued for the next call of that name, taken out; 0 when none.
    int takeFailure(const std::string &call)
    {
        const auto it = failures.find(call);
        if (it == failures.end())
            return 0;
        const int code = it->second;
        failures.erase(it);
        return code;
    }
};

} // namespace standin
