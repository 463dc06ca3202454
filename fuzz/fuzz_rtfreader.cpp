// libFuzzer target: see RtfReaderEntry in FuzzRtfReader.h.
#include "FuzzRtfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    tarnock::fuzz::RtfReaderEntry(Data, Size);
    return 0;
}
