// libFuzzer target: see TextEntry in FuzzText.h.
#include "FuzzText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    tarnock::fuzz::TextEntry(Data, Size);
    return 0;
}
