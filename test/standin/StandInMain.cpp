// quenda-standin: the desktop application's side of the engine's connections, for tests. See
// test/standin/README.md for the command line, the script and the report.
#include "base/core/Exception.h"
#include "test/standin/EventLog.h"
#include "test/standin/Script.h"
#include "test/standin/ServedTrees.h"
#include "test/standin/StandInServer.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// The same value as run's status for a failed step, so a script error found before serving and one
// found while running look alike to the caller.
constexpr int USAGE_STATUS = 2;

// _Exit ends the process without running destructors or exit handlers, so this can be called at
// any point, also once the server has started.
[[noreturn]] void fail(std::string const& message) {
    std::fprintf(stderr, "quenda-standin: %s\n", message.c_str());
    std::_Exit(USAGE_STATUS);
}

// Needs the test for empty text, since strtol would leave end at the terminator and return 0. The
// range is checked before the cast: where long has 64 bits, 4294967301 would otherwise become 5.
int number(char const* text, char const* option) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < -2147483648L || value > 2147483647L)
        fail(std::string(option) + " takes a number, not " + text);
    return static_cast<int>(value);
}

// An empty scriptPath means a run without steps, an empty outputPath a report on standard output.
struct CommandLine {
    standin::StandInOptions options;
    std::string scriptPath;
    std::string outputPath;
};

CommandLine readCommandLine(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (i + 1 >= argc)
            fail(option + " needs a value");
        // Each option takes a value, so i moves on here once for all of them; the branch below
        // that needs a second value moves it again. Repeated --document-id options add up, while a
        // repeated --port keeps the last value.
        char const* value = argv[++i];
        if (option == "--refuse-document-login-for") {
            if (i + 1 >= argc)
                fail(option + " needs a document id and a text");
            line.options.refuseDocumentLoginFor[number(value, "--refuse-document-login-for")] = argv[++i];
        } else if (option == "--port")
            line.options.port = number(value, "--port");
        else if (option == "--midi-id")
            line.options.midiId = number(value, "--midi-id");
        else if (option == "--document-id")
            line.options.documentIds.push_back(number(value, "--document-id"));
        else if (option == "--refuse-config-login")
            line.options.refuseConfigLogin = value;
        else if (option == "--refuse-document-login")
            line.options.refuseDocumentLogin = value;
        else if (option == "--script")
            line.scriptPath = value;
        else if (option == "--output")
            line.outputPath = value;
        else
            fail("unknown option " + option);
    }
    // Checked after the loop because a --document-id may stand behind the refusal that names it.
    std::vector<int32_t> const& documents = line.options.documentIds;
    for (auto const& refusal : line.options.refuseDocumentLoginFor) {
        if (std::find(documents.begin(), documents.end(), refusal.first) == documents.end())
            fail("--refuse-document-login-for " + std::to_string(refusal.first) + ": that document is not served");
    }
    return line;
}

} // namespace

int main(int argc, char** argv) {
    // A write to a connection the engine has closed is reported as an error, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    CommandLine line = readCommandLine(argc, argv);

    int output = STDOUT_FILENO;
    if (!line.outputPath.empty()) {
        // When the path is a FIFO, as in StandIn, this open waits until a reader has opened the
        // other end. The command line has been read by then, so a usage error leaves an existing
        // file untouched.
        output = ::open(line.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (output < 0)
            fail("cannot open " + line.outputPath + ": " + std::strerror(errno));
    }
    standin::EventLog log(output);

    try {
        standin::Script script;
        if (!line.scriptPath.empty()) {
            std::ifstream file(line.scriptPath);
            if (!file)
                fail("cannot read " + line.scriptPath);
            std::stringstream text;
            text << file.rdbuf();
            script = standin::Script::parse(text.str());
        }
        standin::ServedTrees trees(line.options.documentIds);
        // Comes before the server starts, so a script line that cannot be parsed or built ends the
        // program before any PORT line appears.
        script.buildTrees(trees);

        standin::StandInServer server(line.options, log, trees);
        int port = server.start();
        // StandIn's constructor waits for this line and reads the port behind "PORT ", so it must
        // be emitted before the script runs, which may itself wait for a client.
        log.emit("PORT " + std::to_string(port));
        for (std::string const& object : trees.describe())
            log.emit(object);

        int status = script.run(server);
        if (status < 0) {
            // The script has ended: go on serving until killed.
            for (;;)
                ::pause();
        }
        // Connections are not wound down: the process ends, and the engine sees them closed.
        std::_Exit(status);
    } catch (base::core::Exception const& e) {
        // run handles the errors of its own steps, so what arrives here comes mainly from parsing,
        // building the trees or starting the server. It goes to standard error, not into the
        // report.
        fail(e.getMessage().getStdString());
    }
}
