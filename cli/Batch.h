// Batch mode of the tarnock tool: many RTF files into one output folder, on
// several threads.
//
//   tarnock [OPTION]... -d OUTDIR [-r] [-j N] INPUT...
//
// NAME.rtf (any letter case of the extension) becomes OUTDIR/NAME.html (or
// NAME.txt with --to text, TBatchSettings::Extension); any other name gets
// the extension added. A folder given with -r is walked, its RTF
// files converted with their folder layout under OUTDIR kept; when several
// folders are given, each one's outputs go under its own name in OUTDIR, so
// that "a/x.rtf" and "b/x.rtf" do not meet. The walk does
// not follow symbolic links, to files or to folders, unless --follow-links
// (and then it enters each folder once, so a link back up cannot loop). Each file is
// converted by the caller's single-file path, so its output is byte for byte
// what `tarnock [OPTION]... FILE -o OUTDIR/NAME.html` writes.
#pragma once

#include "InputFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnock::cli {

// Which outputs a batch run leaves as they are (counted as skipped).
enum class TReRun {
    All,           // convert every file
    SkipExisting,  // --skip-existing: leave every output that exists
    Update,        // --update: leave an output at least as new as its input
};

// What the command line says about the batch.
struct TBatchSettings {
    std::string OutDir;               // empty: not a batch
    std::vector<std::string> Inputs;  // files, or folders with Recursive
    bool Recursive = false;           // -r: walk folders given as inputs
    bool FollowLinks = false;         // --follow-links: the walk follows links to files and folders
    std::optional<int32_t> Threads;   // -j; absent: one per core
    TReRun ReRun = TReRun::All;
    bool Progress = false;            // the batch's progress on standard error
    bool Quiet = false;               // -q: no progress and no summary, only failures
    std::string Extension = ".html";  // of the outputs: ".txt" for --to text, ".md" for Markdown
};

// One file of the batch.
struct TBatchJob {
    std::string Input;
    std::string Output;
    uint64_t Bytes = 0;  // the input's size when planned; 0 when it cannot be read
    std::string Error;   // set when planning already failed (a folder that cannot be read)
    // What the input may be: a file found by the walk is read only when its
    // name is no link (unless links are followed).
    TInputKind InputKind = TInputKind::Regular;
};

// A batch that cannot be planned: a folder without -r, two inputs that would
// write the same output, a bad thread count. Bad usage: nothing is written.
class BatchUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The files of the batch in the order given (a walked folder's files sorted by
// name), each with its output path. Throws BatchUsageError.
std::vector<TBatchJob> PlanBatch(const TBatchSettings& Settings);

// Converts Job.Input into the file Job.Output, raising an exception with the
// message on failure. It is called on several threads at once. The output is
// written as TLinks::Replace writes, for a link planted at an output path must
// not send the HTML elsewhere; the folders it goes into are made before, and
// none of them below OUTDIR is a symbolic link.
using TConvertFile = std::function<void(const TBatchJob& Job)>;

// Runs the planned jobs on Settings.Threads threads. Each failure is reported
// as "tarnock: FILE: message" and the others go on; a file that Settings.ReRun
// leaves is skipped, which is no failure. The last line on standard error
// (unless Quiet) counts the converted, skipped and failed files and gives the
// MB/s of the converted input. Returns the exit status: 0 when no file
// failed, 1 otherwise.
int RunBatch(const TBatchSettings& Settings, const std::vector<TBatchJob>& Jobs, const TConvertFile& ConvertFile);

}  // namespace tarnock::cli
