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
