// What the tool's two modes (the component's and --html5) share around their
// converters: bad usage as an error of its own, the rule for the INPUTs left
// on the command line, standard input and output, and the progress bar.
#pragma once

#include "Batch.h"

#include <string>
#include <string_view>

namespace tarnock::cli {

// The name that starts each of the tool's messages.
inline constexpr const char* kProgram = "tarnock";

// Bad usage: reported with a hint to --help, exit status 2.
struct UsageError {
    std::string Message;
};

// The INPUTs of the command line: one (into Input) or none without -d, any
// number with -d; -r and -j only with -d, and -o never with it. Throws
// UsageError.
void CheckInputs(TBatchSettings& Batch, std::string& Input, const std::string& Output);

// The tool's messages on standard error: "tarnock: TEXT" on a line of its
// own. TEXT holds file names and the converter's messages, so its control
// characters are shown escaped ("\n", "\t", "\x1b"): a name cannot forge a
// line of the tool's own or send the terminal an escape sequence.
std::string EscapeControls(std::string_view Text);
void Report(std::string_view Text);

// All of standard input, or Exception with the system's reason.
std::string ReadStandardInput();
// Writes and flushes Bytes, or Exception with the system's reason.
void WriteStandardOutput(std::string_view Bytes);

// A bar on standard error, redrawn in place when the share done changes.
class ProgressBar {
public:
    void Show(int Percent);
    // Ends the bar's line, so that what follows starts on a line of its own.
    void Finish();

private:
    int FLast = -1;  // the share drawn last; -1 while nothing is drawn
};

}  // namespace tarnock::cli
