// libFuzzer target: see Html5Entry in FuzzHtml5.h.
#include "FuzzHtml5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    tarnock::fuzz::Html5Entry(Data, Size);
    return 0;
}
