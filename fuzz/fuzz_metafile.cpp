// libFuzzer target: see MetafileEntry in FuzzMetafile.h.
#include "FuzzMetafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    tarnock::fuzz::MetafileEntry(Data, Size);
    return 0;
}
