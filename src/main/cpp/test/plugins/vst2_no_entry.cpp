// A shared library without a plug-in entry point, for the module tests.
#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

TEST_EXPORT int notAPluginEntry() {
    return 1;
}
