/*
 * Turns script text into checked steps and carries them out in two passes. parse splits each line
 * into a command and its words and rejects unknown commands and lines that are too short, so later
 * code can index words up to a command's minimum. buildTrees then does the steps that shape the
 * trees, and run skips those and does the rest in script order against the server. Requests are
 * built from the trees inside withTrees and sent afterwards by label. A failed step ends its pass:
 * buildTrees throws with the script line, run reports the error and returns a status.
 */
#include "test/standin/Script.h"

#include "base/core/Thread.h"
#include "base/test/HangBound.h"
#include "test/standin/ModelTree.h"
#include "test/standin/RequestText.h"
#include "test/standin/ScriptError.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace standin {

namespace {

// How many words a command needs at least, and whether it shapes the tree before listening.
struct Command {
    size_t minimumWords;
    bool buildsTree;
};

// parse checks each step against this table, and run looks commands up with at(), which throws for
// a name missing here. A new command therefore needs an entry as well as a branch in buildTrees or
// run. The minimum must cover each index its branch reads unchecked: insert reads words[2], so it
// needs 3.
std::map<std::string, Command> const COMMANDS = {
    {"init", {3, true}},    {"add", {3, true}},     {"wait", {1, false}},   {"timeout", {1, false}},
    {"sleep", {1, false}},  {"set", {3, false}},    {"invoke", {2, false}}, {"insert", {3, false}},
    {"close", {1, false}},  {"midi", {1, false}},   {"mark", {1, false}},   {"exit", {0, false}},
    {"create", {3, false}}, {"delete", {3, false}}, {"share", {3, false}},  {"put", {3, false}},
    {"await", {1, false}},  {"pace", {1, false}},   {"remove", {3, false}},
};

constexpr double DEFAULT_WAIT_SECONDS = testsupport::HANG_SECONDS;
constexpr double AWAIT_POLL_SECONDS = 0.01;
// run returns these two and main passes them on as the exit status, so a test can tell a failed
// step from a wait that ran out.
constexpr int FAILED_STEP_STATUS = 2;
constexpr int TIMED_OUT_STATUS = 3;

// Counts \r as a blank, so a script with CRLF line ends parses like one with LF. Text of blanks
// alone gives the empty string, which parse skips.
std::string trim(std::string const& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The text after the first n words.
std::string after(std::string const& text, size_t n) {
    size_t position = 0;
    // Each round skips the blanks before a word and then the word itself. For "set root name two
    // words" and n = 3, position ends behind "name" and the result is "two  words", its inner
    // blanks kept. Running out of text early gives the empty string.
    for (size_t i = 0; i < n; ++i) {
        position = text.find_first_not_of(" \t", position);
        if (position == std::string::npos)
            return std::string();
        position = text.find_first_of(" \t", position);
        if (position == std::string::npos)
            return std::string();
    }
    return trim(text.substr(position));
}

// A wait's text with every "object=@<name>" replaced by the named object's id, as report lines print it,
// so that a script can await a request about an object whose id it never sees.
std::string withObjectIds(std::string const& text, StandInServer& server) {
    std::string const marker = "object=@";
    std::string result;
    size_t position = 0;
    for (size_t found; (found = text.find(marker, position)) != std::string::npos;) {
        // Steps back onto the @, which find needs as part of the designator. In "object=@lead
        // value=5" found is 0, start 7 and end 12, so "@lead" is looked up and copying resumes at
        // the blank.
        size_t const start = found + marker.size() - 1;
        size_t const end = std::min(text.find_first_of(" \t", start), text.size());
        int32_t id = 0;
        server.withTrees([&](ServedTrees& trees) {
            id = trees.find(text.substr(start, end - start)).object->getManagedObjectId();
        });
        result += text.substr(position, found - position) + "object=" + std::to_string(id);
        position = end;
    }
    return result + text.substr(position);
}

// run recognises a message that already names its line by this opening, so a change of wording
// here has to be made in its catch block too.
std::string lineText(ScriptStep const& step) {
    return "script line " + std::to_string(step.line) + ": ";
}

// strtol stops at the first character it cannot use, so "50ms" leaves end on the m and is refused,
// as negative numbers are. words[0] exists because the table asks one word of timeout, sleep and
// pace.
int milliseconds(ScriptStep const& step) {
    char* end = nullptr;
    long value = std::strtol(step.words[0].c_str(), &end, 10);
    if (*end != '\0' || value < 0)
        throw ScriptError(lineText(step) + "not a number of milliseconds: " + step.words[0]);
    return static_cast<int>(value);
}

// After the class of create and put: an optional name, then "<member>=<value>" settings.
bool isSetting(std::string const& word) {
    return word.find('=') != std::string::npos;
}

// The fourth word is the name only when it holds no =, so the name can be left out: "create root
// items thing a=1" has none.
std::string nameOf(ScriptStep const& step) {
    return step.words.size() > 3 && !isSetting(step.words[3]) ? step.words[3] : std::string();
}

// Settings start behind the name, or in its place when there is none. With the words root, items,
// thing, lead, a=1 the name is lead and first is 4, which leaves a=1.
std::vector<std::string> settingsOf(ScriptStep const& step) {
    size_t const first = nameOf(step).empty() ? 3 : 4;
    if (step.words.size() <= first)
        return {};
    return std::vector<std::string>(step.words.begin() + long(first), step.words.end());
}

} // namespace

Script Script::parse(std::string const& text) {
    Script script;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before blank lines and comments are skipped, so that messages give the line
        // number an editor shows.
        ++number;
        std::string content = trim(line);
        if (content.empty() || content[0] == '#')
            continue;
        ScriptStep step;
        step.line = number;
        std::istringstream words(content);
        words >> step.command;
        for (std::string word; words >> word;)
            step.words.push_back(word);
        // Cut from the line itself rather than joined from words, so that runs of blanks inside a
        // value survive.
        step.rest = after(content, 1);
        step.restAfterTwo = after(content, 3);
        auto command = COMMANDS.find(step.command);
        if (command == COMMANDS.end())
            throw ScriptError(lineText(step) + "unknown command " + step.command);
        if (step.words.size() < command->second.minimumWords)
            throw ScriptError(lineText(step) + step.command + " needs more words");
        script.mSteps.push_back(step);
    }
    return script;
}

// Works in script order, so an init can address an object that an add above it made. Errors from
// the trees do not know the script line, so it is put in front here.
void Script::buildTrees(ServedTrees& trees) const {
    for (ScriptStep const& step : mSteps) {
        try {
            if (step.command == "init") {
                ServedTrees::Found found = trees.find(step.words[0]);
                found.tree->initMember(found.object, step.words[1], step.restAfterTwo);
            } else if (step.command == "add") {
                trees.add(trees.find(step.words[0]), step.words[1], step.words[2],
                          step.words.size() > 3 ? step.words[3] : "");
            }
        } catch (ScriptError const& e) {
            throw ScriptError(lineText(step) + e.getMessage().getStdString());
        }
    }
}

int Script::run(StandInServer& server) const {
    EventLog& log = server.getLog();
    // A timeout step changes this for the wait and await steps that follow it, until the next
    // timeout.
    double waitSeconds = DEFAULT_WAIT_SECONDS;
    // The deadline of the last pace step: paces count from it, so that sending in between adds no drift.
    std::optional<std::chrono::steady_clock::time_point> paced;
    for (ScriptStep const& step : mSteps) {
        if (COMMANDS.at(step.command).buildsTree)
            continue;
        try {
            if (step.command == "wait") {
                std::string const text = withObjectIds(step.rest, server);
                if (!log.waitFor(text, waitSeconds)) {
                    log.emit("TIMEOUT " + text);
                    return TIMED_OUT_STATUS;
                }
            } else if (step.command == "await") {
                // A file some other process makes when it is ready (a test that saw what it waited for).
                double waited = 0.0;
                // Looks before it sleeps, so a file that is already there passes even with a
                // timeout of 0. The time is the sum of the sleeps, not a clock reading, so the
                // real wait can be somewhat longer than waitSeconds.
                while (access(step.rest.c_str(), F_OK) != 0) {
                    if (waited >= waitSeconds) {
                        log.emit("TIMEOUT await " + step.rest);
                        return TIMED_OUT_STATUS;
                    }
                    base::core::Thread::sleepFor(AWAIT_POLL_SECONDS);
                    waited += AWAIT_POLL_SECONDS;
                }
            } else if (step.command == "timeout") {
                waitSeconds = milliseconds(step) / 1000.0;
            } else if (step.command == "sleep") {
                base::core::Thread::sleepFor(milliseconds(step) / 1000.0);
            } else if (step.command == "pace") {
                auto const now = std::chrono::steady_clock::now();
                // The first pace counts from now, a later one from the deadline before it. After
                // one "pace 100" and 30 ms of sending, a second "pace 100" sleeps about 70 ms. If
                // the deadline has already passed, sleep_until returns at once and later paces
                // catch up.
                auto const next = paced.value_or(now) + std::chrono::milliseconds(milliseconds(step));
                std::this_thread::sleep_until(next);
                paced = next;
            } else if (step.command == "set" || step.command == "invoke" || step.command == "insert" ||
                       step.command == "create" || step.command == "delete" || step.command == "remove" ||
                       step.command == "share" || step.command == "put") {
                // Declared outside the lambda because the request is sent after withTrees has
                // returned. The text is made inside it, since the lookup reads the trees.
                base::core::SmartPtr<pindra::core::ModelObject> request;
                std::string label;
                std::string text;
                server.withTrees([&](ServedTrees& trees) {
                    ServedTrees::Found found = trees.find(step.words[0]);
                    if (step.command == "set")
                        request = found.tree->makeChangeRequest(found.object, step.words[1], step.restAfterTwo);
                    else if (step.command == "insert")
                        request = found.tree->makeInsertRequest(found.object, step.words[1], step.words[2]);
                    else if (step.command == "create")
                        request = found.tree->makeCreateRequest(found.object, step.words[1], step.words[2],
                                                                nameOf(step), settingsOf(step));
                    else if (step.command == "delete" || step.command == "remove")
                        request = found.tree->makeDeleteRequest(found.object, step.words[1], step.words[2],
                                                                step.command == "delete");
                    else if (step.command == "share")
                        request = found.tree->makeShareRequest(found.object, step.words[1], step.words[2],
                                                               step.words.size() > 3 ? step.words[3] : "");
                    else if (step.command == "put")
                        request = found.tree->makePutRequest(found.object, step.words[1], step.words[2], nameOf(step),
                                                             settingsOf(step));
                    else
                        request = found.tree->makeInvocation(
                            found.object, step.words[1],
                            std::vector<std::string>(step.words.begin() + 2, step.words.end()));
                    label = found.label;
                    text = describeMessage(request.get(), [&trees](int32_t id) { return trees.findById(id); });
                });
                // A result of 0 fails the step, so a script should wait for the login before it
                // sends.
                if (server.sendToLoggedIn(label, request.get(), "SENT " + label + " " + text) == 0)
                    throw ScriptError(label == "config" ? std::string("no engine configuration is logged in")
                                                        : "no connection of " + label + " is logged in");
            } else if (step.command == "close") {
                if (server.closeConnections(step.words[0]) == 0)
                    throw ScriptError("no connection " + step.words[0]);
            } else if (step.command == "midi") {
                // Blanks may group the bytes: "midi 22 3c000000".
                std::string digits;
                for (char c : step.rest)
                    if (c != ' ' && c != '\t')
                        digits += c;
                if (server.sendMidiBytes(parseBytes(digits), "SENT midi " + digits) == 0)
                    throw ScriptError("no connection midi");
            } else if (step.command == "mark") {
                log.emit("MARK " + step.rest);
            } else if (step.command == "exit") {
                int status = step.words.empty() ? 0 : std::atoi(step.words[0].c_str());
                log.emit("EXIT " + std::to_string(status));
                return status;
            }
        } catch (base::core::Exception const& e) {
            // Errors from milliseconds already name the line, while those from the trees do not,
            // so the prefix is added only where it is absent.
            std::string message = e.getMessage().getStdString();
            log.emit("ERROR " + (message.rfind("script line", 0) == 0 ? message : lineText(step) + message));
            return FAILED_STEP_STATUS;
        }
    }
    // main takes a negative result as the sign to keep serving instead of exiting.
    return -1;
}

} // namespace standin
