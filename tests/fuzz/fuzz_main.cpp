#include "FuzzEntries.h"

#include <cstddef>
#include <cstdint>

// One libFuzzer target; VEXILO_FUZZ_TARGET names its entry.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const FuzzEntries::Entry entry = FuzzEntries::find(VEXILO_FUZZ_TARGET);
    entry(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}

// The system's Qt and GLib keep no frame pointers, so past its first frames
// the sanitizer's fast unwinder reads stack garbage as return addresses: each
// allocation through them was stored as a stack never seen before, and the
// stack store grew with every input until a long run hit the memory limit.
// Two frames tell where an allocation was made and stay few. For full
// allocation stacks when replaying a finding, run it with
// ASAN_OPTIONS=malloc_context_size=30:fast_unwind_on_malloc=0.
extern "C" const char *__asan_default_options()
{
    return "malloc_context_size=2";
}
