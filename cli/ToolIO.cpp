#include "ToolIO.h"

#include "SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tarnock::cli {

void CheckInputs(TBatchSettings& Batch, std::string& Input, const std::string& Output) {
    const auto& inputs = Batch.Inputs;
    if (Batch.OutDir.empty()) {
        if (inputs.size() > 1)
            throw UsageError{"more than one input file ('" + inputs[0] + "' and '" + inputs[1] + "')"};
        if (Batch.Recursive || Batch.Threads != 0) throw UsageError{"-r and -j go with -d OUTDIR"};
        if (!inputs.empty()) Input = inputs[0];
    } else if (!Output.empty()) {
        throw UsageError{"-o and -d cannot go together"};
    }
}

std::string ReadStandardInput() {
    std::string bytes;
    char buf[1 << 16];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, stdin)) > 0) bytes.append(buf, got);
    if (std::ferror(stdin)) throw Exception(std::string("Cannot read standard input. ") + std::strerror(errno));
    return bytes;
}

void WriteStandardOutput(std::string_view Bytes) {
    if (std::fwrite(Bytes.data(), 1, Bytes.size(), stdout) != Bytes.size() || std::fflush(stdout) != 0)
        throw Exception(std::string("Cannot write standard output. ") + std::strerror(errno));
}

void ProgressBar::Show(int Percent) {
    if (Percent == FLast) return;
    FLast = Percent;
    constexpr int kWidth = 40;
    const int filled = Percent <= 0 ? 0 : Percent >= 100 ? kWidth : Percent * kWidth / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(kWidth - filled), ' ').c_str(), Percent);
    std::fflush(stderr);
}

void ProgressBar::Finish() {
    if (FLast >= 0) std::fputc('\n', stderr);
    FLast = -1;
}

}  // namespace tarnock::cli
