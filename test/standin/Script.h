// The stand-in's script: one step per line (see test/standin/README.md). The lines that shape the trees
// ("init", "add") are carried out before the stand-in listens, wherever they stand; the others run in
// order on the main thread once it listens.
#pragma once

#include "test/standin/ServedTrees.h"
#include "test/standin/StandInServer.h"

#include <string>
#include <vector>

namespace standin {

struct ScriptStep {
    int line = 0;
    std::string command;
    std::vector<std::string> words;
    // Everything after the command, and after the command's first two words: a value may hold spaces.
    std::string rest;
    std::string restAfterTwo;
};

class Script {
public:
    // ScriptError for an unknown command or a step without its words, with the line number.
    static Script parse(std::string const& text);

    // The "init" and "add" steps; ScriptError names the line that failed.
    void buildTrees(ServedTrees& trees) const;
    // The other steps in order; the exit status of an "exit" step, of a failed step (2) or of a wait
    // that timed out (3), or -1 when the script ran to its end.
    int run(StandInServer& server) const;

    std::vector<ScriptStep> const& getSteps() const { return mSteps; }

private:
    std::vector<ScriptStep> mSteps;
};

} // namespace standin
