// The scanning kernels of whatever processor this is built for, each checked
// against the bytes' definition. Built for AArch64 with a cross compiler and
// run under QEMU's user mode, it tests the NEON form on an x86 machine; it
// needs nothing but the kernels themselves. Exit status 1 on a disagreement.
#include "Scan.h"
#include "ScanKernelCheck.h"

#include <cstdio>

int main() {
    using namespace tarnock;
    int failed = 0;
    for (rtf::TScanPath path : rtf::AvailableScanPaths()) {
        rtf::SetScanPath(path);
        const std::string fault = test::CheckScanKernels(rtf::ScanKernels());
        std::printf("%-8s %s\n", rtf::ScanKernels().Name, fault.empty() ? "agrees" : fault.c_str());
        failed |= !fault.empty();
    }
    return failed;
}
