// jack_activate of the JACK client library, with a way to make it fail: while the file named by the
// environment variable QUENDA_TEST_JACK_REFUSE_ACTIVATION exists, an activation answers -1 without asking
// the server (the client stays inactive, as after a failed activation); otherwise the call goes to the
// real library's jack_activate.
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

extern "C" __attribute__((visibility("default"))) int jack_activate(void* client) {
    char const* refuse = std::getenv("QUENDA_TEST_JACK_REFUSE_ACTIVATION");
    if (refuse != nullptr && access(refuse, F_OK) == 0)
        return -1;
    using Activate = int (*)(void*);
    static Activate const real = reinterpret_cast<Activate>(dlsym(RTLD_NEXT, "jack_activate"));
    return real != nullptr ? real(client) : -1;
}
