// Empty: only its name matters (see CMakeLists.txt). The real JACK client library takes its place when the
// engine program runs.
namespace {
[[maybe_unused]] int const unused = 0;
} // namespace
