// quenda-link-peer: the other end of the Link session tests, a Link peer of its own process on the same
// headers. It joins at 120 beats per minute with start/stop sync on and then follows its standard input, one
// command a line: "tempo <bpm>", "start", "stop". It leaves the session and exits at the end of its input
// (so it ends with the test that started it). Run only inside a private network namespace.
#include <ableton/Link.hpp>

#include <iostream>
#include <sstream>
#include <string>

int main() {
    ableton::Link link(120.0);
    link.enableStartStopSync(true);
    link.enable(true);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        auto state = link.captureAppSessionState();
        auto const now = link.clock().micros();
        if (command == "tempo") {
            double bpm = 0.0;
            words >> bpm;
            state.setTempo(bpm, now);
        } else if (command == "start" || command == "stop") {
            state.setIsPlaying(command == "start", now);
        } else {
            std::cerr << "quenda-link-peer: unknown command: " << line << std::endl;
            return 2;
        }
        link.commitAppSessionState(state);
    }
    link.enable(false);
    return 0;
}
