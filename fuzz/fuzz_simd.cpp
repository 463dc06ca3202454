// libFuzzer target: see SimdEntry in FuzzSimd.h.
#include "FuzzSimd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    tarnock::fuzz::SimdEntry(Data, Size);
    return 0;
}
