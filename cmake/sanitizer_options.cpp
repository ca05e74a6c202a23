// Defaults of the address sanitizer in every program of the sanitizer build;
// ASAN_OPTIONS adds to them and may override them.
//
// intercept_tls_get_addr=0: the runtime's record of each thread's dynamic TLS
// blocks (those of dlopen'ed libraries: the GL driver, LLVM under it) guesses
// a block's bounds from the 16 bytes before it whenever the block starts 16
// bytes past a page boundary. With glibc's blocks taken from the sanitizer's
// own heap, those bytes are the heap's header of the block, so now and then
// the leak check at exit scanned a range starting at an allocation's thread
// and stack-trace number and its thread tracer crashed ("Tracer caught
// signal 11"). Without the record the leak check still reaches what those
// blocks hold, through the glibc thread data that points to them (an
// allocation whose only pointer is in such a block is not reported). Every
// other check is unchanged.
//
// quarantine_size_mb=64: freed memory is held back this long before reuse,
// a quarter of the default. The test run starts fifteen sanitized programs
// at once, each holding its full quarantine, and their sum filled the 24 GB
// of the test machine: the kernel then killed a child or the window tests
// waited out their timeouts.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0:quarantine_size_mb=64";
}
