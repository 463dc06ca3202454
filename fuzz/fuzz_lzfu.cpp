// libFuzzer target: see LzfuEntry in FuzzMail.h.
#include "FuzzMail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    tarnock::fuzz::LzfuEntry(Data, Size);
    return 0;
}
