// dynamic_tls MODULE [THREADS]: loads MODULE, has each of THREADS threads (64
// by default) touch its thread-local data and exits while they all still run,
// so that the sanitizer build's leak check at exit meets the dynamic TLS
// blocks of a loaded library, as it does the GL driver's in the programs that
// draw. Exits 0 when that check passes.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Touch = void* (*)();
Touch touch = nullptr;
pthread_barrier_t all_touched;

void* run(void*) {
    touch();
    pthread_barrier_wait(&all_touched);
    for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: dynamic_tls MODULE [THREADS]\n");
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    touch = reinterpret_cast<Touch>(dlsym(module, "dynamic_tls_touch"));
    if (!touch) {
        std::fprintf(stderr, "%s has no dynamic_tls_touch\n", argv[1]);
        return 1;
    }
    const int threads = argc > 2 ? std::atoi(argv[2]) : 64;
    if (threads < 1 || threads > 1000) {
        std::fprintf(stderr, "THREADS must be 1 to 1000\n");
        return 2;
    }
    pthread_barrier_init(&all_touched, nullptr, unsigned(threads) + 1);
    std::vector<pthread_t> started(static_cast<size_t>(threads));
    for (pthread_t& t : started)
        if (pthread_create(&t, nullptr, run, nullptr) != 0) {
            std::fprintf(stderr, "cannot start a thread\n");
            return 1;
        }
    pthread_barrier_wait(&all_touched);
    std::exit(0);  // the leak check runs with every thread alive
}
