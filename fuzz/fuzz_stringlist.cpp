// libFuzzer target: see StringListEntry in FuzzEntries.h.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    tarnock::fuzz::StringListEntry(Data, Size);
    return 0;
}
