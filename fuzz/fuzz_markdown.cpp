// libFuzzer target: see MarkdownEntry in FuzzMarkdown.h.
#include "FuzzMarkdown.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    tarnock::fuzz::MarkdownEntry(Data, Size);
    return 0;
}
