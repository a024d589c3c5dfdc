// The real-time probe's report (test/realtime-probe), as the engine program's tests read it: "key value"
// lines, then "first <kind>" and the stack of the first offending call.
#pragma once

#include "app/engine/test/EngineRunner.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace enginetest {

struct ProbeReport {
    std::map<std::string, long> figures;
    std::string stack;

    static ProbeReport read(std::string const& path) {
        ProbeReport report;
        std::vector<std::string> const lines = enginetest::lines(enginetest::readFile(path));
        bool inStack = false;
        for (std::string const& line : lines) {
            if (inStack || line.rfind("first ", 0) == 0) {
                inStack = true;
                report.stack += line + "\n";
                continue;
            }
            size_t const blank = line.find(' ');
            if (blank != std::string::npos)
                report.figures[line.substr(0, blank)] = std::atol(line.c_str() + blank + 1);
        }
        return report;
    }
    long get(std::string const& key) const {
        auto const found = figures.find(key);
        return found == figures.end() ? -1 : found->second;
    }
};

} // namespace enginetest
