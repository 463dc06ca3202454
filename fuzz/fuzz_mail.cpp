// libFuzzer target: see MailEntry in FuzzMail.h.
#include "FuzzMail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    tarnock::fuzz::MailEntry(Data, Size);
    return 0;
}
