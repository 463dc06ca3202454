/*
 * Holds the checks, messages and standard streams that surround a conversion. Misuse of the
 * command line is thrown as UsageError and a failed read or write as Exception, so callers can
 * tell the two apart. Messages and progress go to standard error, which leaves standard output to
 * the converted bytes. ProgressBar picks its form once, when built, and Finish has to follow the
 * last Show before other text is printed.
 */
#include "ToolIO.h"

#include "Classes.h"
#include "SysUtils.h"

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tarnock::cli {

void CheckInputs(TBatchSettings& Batch, std::string& Input, const std::string& Output) {
    const auto& inputs = Batch.Inputs;
    if (Batch.OutDir.empty()) {
        if (inputs.size() > 1)
            throw UsageError{"more than one input file ('" + inputs[0] + "' and '" + inputs[1] + "')"};
        if (Batch.Recursive || Batch.Threads) throw UsageError{"-r and -j go with -d OUTDIR"};
        if (Batch.FollowLinks) throw UsageError{"--follow-links goes with -d OUTDIR -r"};
        if (Batch.ReRun != TReRun::All) throw UsageError{"--skip-existing and --update go with -d OUTDIR"};
        // With no INPUT given, Input keeps the caller's default, which is "-" in main.cpp's
        // settings.
        if (!inputs.empty()) Input = inputs[0];
    } else if (!Output.empty()) {
        throw UsageError{"-o and -d cannot go together"};
    } else if (Batch.FollowLinks && !Batch.Recursive) {
        throw UsageError{"--follow-links goes with -d OUTDIR -r"};
    }
}

bool ReadBatchToggle(TBatchSettings& Batch, std::string_view Name, bool Attached) {
    if (Name == "recursive")
        Batch.Recursive = true;
    else if (Name == "follow-links")
        Batch.FollowLinks = true;
    else if (Name == "skip-existing" || Name == "update") {
        const TReRun reRun = Name == "update" ? TReRun::Update : TReRun::SkipExisting;
        // All means that neither flag was seen yet. Giving --update twice passes; --update after
        // --skip-existing throws.
        if (Batch.ReRun != TReRun::All && Batch.ReRun != reRun)
            throw UsageError{"--skip-existing and --update cannot go together"};
        Batch.ReRun = reRun;
    } else if (Name == "quiet")
        Batch.Quiet = true;
    else
        return false;
    if (Attached) throw UsageError{"option '--" + std::string(Name) + "' takes no argument"};
    return true;
}

int32_t ParseThreads(const std::string& Text) {
    int32_t n = 0;
    if (!TryStrToInt(Text, n)) throw UsageError{"'" + Text + "' is not a valid integer value"};
    return n;
}

namespace {

// The escapes of the control characters that have a short one.
constexpr struct {
    char Byte;
    const char* Shown;
} kShortEscapes[] = {{'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};

}  // namespace

std::string EscapeControls(std::string_view Text) {
    constexpr char kHex[] = "0123456789abcdef";
    auto isControl = [](unsigned char C) { return C < 0x20 || C == 0x7f; };
    std::string shown;
    shown.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(Text[i]);
        // C1 controls in UTF-8 (U+0080..U+009F: C2 80..C2 9F) act on
        // terminals too (U+009B starts a sequence as ESC [ does).
        const bool c1 = c == 0xc2 && i + 1 < Text.size() && static_cast<unsigned char>(Text[i + 1]) <= 0x9f &&
                        static_cast<unsigned char>(Text[i + 1]) >= 0x80;
        // Other bytes from 0x80 up are copied as they are, so names in UTF-8 stay readable.
        if (!isControl(c) && !c1) {
            shown += char(c);
            continue;
        }
        const char* shortEscape = nullptr;
        for (const auto& e : kShortEscapes)
            if (e.Byte == char(c)) shortEscape = e.Shown;
        if (shortEscape) {
            shown += shortEscape;
            continue;
        }
        // ESC (0x1b) becomes "\x1b" from its two half-bytes, 1 and 11. A C1 pair such as C2 9B is
        // written whole, as "\xc2\x9b".
        for (size_t k = 0; k < (c1 ? 2u : 1u); ++k) {
            const unsigned char b = static_cast<unsigned char>(Text[i + k]);
            shown += {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
        }
        // The second byte of the pair has been written already; without this step it would be
        // copied raw on the next round.
        if (c1) ++i;
    }
    return shown;
}

void Report(std::string_view Text) {
    // A NUL byte in Text is escaped as "\x00", so "%s" does not cut the message short there.
    std::fprintf(stderr, "%s: %s\n", kProgram, EscapeControls(Text).c_str());
    std::fflush(stderr);
}

void RefuseExisting(const std::string& Output, bool NoOverwrite) {
    if (!Output.empty() && NoOverwrite && FileExists(Output))
        throw Exception("Cannot write file \"" + Output + "\". File exists");
}

std::string ReadStandardInput() {
    std::string bytes;
    char buf[1 << 16];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, stdin)) > 0) bytes.append(buf, got);
    // fread gives 0 both at the end of input and on an error; only ferror tells them apart, so
    // that a broken read is not taken for a short document.
    if (std::ferror(stdin)) throw Exception(std::string("Cannot read standard input. ") + std::strerror(errno));
    return bytes;
}

void WriteStandardOutput(std::string_view Bytes) {
    // The flush belongs to the test: fwrite may only fill the buffer, and a full disk then shows
    // up only here.
    if (std::fwrite(Bytes.data(), 1, Bytes.size(), stdout) != Bytes.size() || std::fflush(stdout) != 0)
        throw Exception(std::string("Cannot write standard output. ") + std::strerror(errno));
}

bool ProgressAsBar() { return ::isatty(STDERR_FILENO) == 1; }

// The interval counts from construction, so off a terminal a run shorter than
// kProgressLineInterval prints no progress line.
ProgressBar::ProgressBar() : FAsBar(ProgressAsBar()), FLastLine(std::chrono::steady_clock::now()) {}

void ProgressBar::Show(int Percent) {
    if (!FAsBar) {
        const auto now = std::chrono::steady_clock::now();
        if (now - FLastLine < kProgressLineInterval) return;
        FLastLine = now;
        std::fprintf(stderr, "%s: %d%%\n", kProgram, Percent);
        std::fflush(stderr);
        return;
    }
    // FLast starts at -1, so a first call with 0 still draws the empty bar.
    if (Percent == FLast) return;
    FLast = Percent;
    constexpr int kWidth = 40;
    // Clamped so that neither count below goes negative before its cast to size_t. The division
    // rounds down: 50 fills 20 cells and 99 fills 39, so the bar is full only from 100 on.
    const int filled = Percent <= 0 ? 0 : Percent >= 100 ? kWidth : Percent * kWidth / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(kWidth - filled), ' ').c_str(), Percent);
    std::fflush(stderr);
}

void ProgressBar::Finish() {
    // Off a terminal FLast stays -1 and no newline is written. Resetting it makes a second call do
    // nothing, which main.cpp needs: its error handlers call Finish even after Convert has done
    // so.
    if (FLast >= 0) std::fputc('\n', stderr);
    FLast = -1;
}

}  // namespace tarnock::cli
