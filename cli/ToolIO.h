// What the tool's two modes (the component's and --html5) share around their
// converters: bad usage as an error of its own, the rule for the INPUTs left
// on the command line, standard input and output, and the progress bar.
#pragma once

#include "Batch.h"
#include "OutputFile.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tarnock::cli {

// The name that starts each of the tool's messages.
inline constexpr const char* kProgram = "tarnock";

// Bad usage: reported with a hint to --help, exit status 2.
struct UsageError {
    std::string Message;
};

// The INPUTs of the command line: one (into Input) or none without -d, any
// number with -d; -r, -j, --skip-existing and --update only with -d,
// --follow-links only with -d and -r, and -o never with -d. Throws UsageError.
void CheckInputs(TBatchSettings& Batch, std::string& Input, const std::string& Output);

// The flags without a value that both modes read into the batch's settings
// (--recursive, --follow-links, --skip-existing, --update, --quiet): true when
// Name is one of them. Throws UsageError when Attached (they take no value).
bool ReadBatchToggle(TBatchSettings& Batch, std::string_view Name, bool Attached);

// -j's value: 1 to 256 threads (checked when the batch is planned).
int32_t ParseThreads(const std::string& Text);

// The tool's messages on standard error: "tarnock: TEXT" on a line of its
// own. TEXT holds file names and the converter's messages, so its control
// characters are shown escaped ("\n", "\t", "\x1b"): a name cannot forge a
// line of the tool's own or send the terminal an escape sequence.
std::string EscapeControls(std::string_view Text);
void Report(std::string_view Text);

// With NoOverwrite, an Output file that exists already: Exception naming it.
void RefuseExisting(const std::string& Output, bool NoOverwrite);

// All of standard input, or Exception with the system's reason.
std::string ReadStandardInput();
// Writes and flushes Bytes, or Exception with the system's reason.
void WriteStandardOutput(std::string_view Bytes);

// Progress on a pipe or in a file is a line this often: enough to see that a
// long run moves (tail -f), without thousands of lines in a log.
inline constexpr auto kProgressLineInterval = std::chrono::seconds(5);

// Whether standard error is a terminal, where progress is a bar redrawn in
// place; elsewhere "\r" would only pile up in the log.
bool ProgressAsBar();

// The progress of one document on standard error: a bar redrawn in place when
// the share done changes, or off a terminal a line "tarnock: N%" every
// kProgressLineInterval.
class ProgressBar {
public:
    ProgressBar();
    void Show(int Percent);
    // Ends the bar's line, so that what follows starts on a line of its own.
    void Finish();

private:
    const bool FAsBar;
    int FLast = -1;  // the share drawn last; -1 while nothing is drawn
    std::chrono::steady_clock::time_point FLastLine;
};

// Runs a planned batch (RunBatch) through a mode's own single-file path:
// Convert(TSettings&, ProgressBar&) gets the mode's settings with the file's
// input and output, its input kind, outputs that replace a link rather than
// write through it, and no progress bar of its own. The same steps for both
// modes, so that each file's bytes are those the single-file call writes.
template <class TSettings, class TConvert>
int RunModeBatch(const TSettings& Settings, const std::vector<TBatchJob>& Jobs, TConvert Convert) {
    return RunBatch(Settings.Batch, Jobs, [&Settings, &Convert](const TBatchJob& Job) {
        TSettings one = Settings;
        one.Input = Job.Input;
        one.InputKind = Job.InputKind;
        one.Output = Job.Output;
        one.OutputLinks = TLinks::Replace;
        one.Progress = false;
        ProgressBar unused;
        Convert(one, unused);
    });
}

}  // namespace tarnock::cli
