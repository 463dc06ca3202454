// Batch mode: plans the output names of every input up front (so that a clash
// is found before anything is written), then hands the files to a few worker
// threads that take the next file from a shared counter. The conversion itself
// is the caller's single-file path; this unit only decides names, creates
// folders, counts and reports.
#include "Batch.h"

#include "SysUtils.h"
#include "ToolIO.h"

#include <sys/stat.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>

namespace tarnock::cli {

namespace {

namespace fs = std::filesystem;

// Each thread holds a whole document and its HTML in memory; more threads than
// this gain nothing on any machine and only multiply the memory.
constexpr int32_t kMaxThreads = 256;
// The bar is redrawn at most this often, so that thousands of small files do
// not spend their time writing to the terminal.
constexpr auto kBarInterval = std::chrono::milliseconds(100);

constexpr std::string_view kRtfExtension = ".rtf";

bool HasRtfExtension(const std::string& Name) {
    return Name.size() > kRtfExtension.size() &&
           SameText(std::string_view(Name).substr(Name.size() - kRtfExtension.size()), kRtfExtension);
}

// NAME.rtf becomes NAME.html (NAME.txt, NAME.md, ...: the output's
// Extension); any other name keeps its extension and gains the output's, so
// "a.txt" and "a.rtf" do not meet.
fs::path OutputName(const fs::path& Relative, std::string_view Extension) {
    std::string name = Relative.filename().string();
    if (HasRtfExtension(name)) name.resize(name.size() - kRtfExtension.size());
    name += Extension;
    return Relative.parent_path() / name;
}

uint64_t SizeOf(const fs::path& Path) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(Path, ec);
    return ec ? 0 : uint64_t(size);
}

TBatchJob MakeJob(const fs::path& Input, const fs::path& OutDir, std::string_view Extension, const fs::path& Relative,
                  TInputKind Kind) {
    return TBatchJob{Input.string(), (OutDir / OutputName(Relative, Extension)).string(), SizeOf(Input), {}, Kind};
}

// One walk of the folders given with -r.
struct TWalk {
    const fs::path& OutDir;
    std::string_view Extension;
    bool FollowLinks;
    std::vector<TBatchJob>& Jobs;
    std::set<std::pair<dev_t, ino_t>> Entered;  // with FollowLinks: each folder once

    // Whether Folder is walked for the first time.
    bool Enter(const fs::path& Folder) {
        struct stat st {};
        return ::stat(Folder.c_str(), &st) == 0 && Entered.emplace(st.st_dev, st.st_ino).second;
    }

    // The RTF files under Folder, each folder's entries sorted by name. A
    // folder that cannot be read becomes a job that fails with the reason;
    // the walk goes on.
    // Top is the folder the outputs go into below OutDir.
    void Walk(const fs::path& Folder, const fs::path& Root, const fs::path& Top) {
        std::vector<fs::directory_entry> entries;
        std::error_code ec;
        for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
        if (ec) Jobs.push_back(TBatchJob{Folder.string(), {}, 0, "Cannot read folder. " + ec.message()});
        std::sort(entries.begin(), entries.end());
        for (const fs::directory_entry& entry : entries) {
            std::error_code typeError;
            if (entry.is_symlink(typeError) && !FollowLinks) continue;
            const fs::file_status status = entry.status(typeError);
            if (fs::is_directory(status)) {
                if (!FollowLinks || Enter(entry.path())) Walk(entry.path(), Root, Top);
            } else if (fs::is_regular_file(status) && HasRtfExtension(entry.path().filename().string())) {
                // The name is opened again later: what is there then must
                // still be no link.
                Jobs.push_back(MakeJob(entry.path(), OutDir, Extension, Top / entry.path().lexically_relative(Root),
                                       FollowLinks ? TInputKind::Regular : TInputKind::RegularNotLink));
            }
        }
    }
};

// The name a folder given as INPUT keeps at the top of its outputs: its last
// component, as written or (for ".", "..", "dir/") as it resolves.
fs::path FolderName(const std::string& Input) {
    fs::path path = fs::path(Input).lexically_normal();
    if (!path.has_filename() || path.filename() == "." || path.filename() == "..") {
        std::error_code ec;
        path = fs::weakly_canonical(Input, ec);
        if (ec) path = fs::path(Input);
    }
    return path.filename();
}

}  // namespace

std::vector<TBatchJob> PlanBatch(const TBatchSettings& Settings) {
    if (Settings.Threads && (*Settings.Threads < 1 || *Settings.Threads > kMaxThreads))
        throw BatchUsageError("-j expects a number of threads from 1 to " + std::to_string(kMaxThreads) + ", not " +
                              std::to_string(*Settings.Threads));
    if (Settings.Inputs.empty()) throw BatchUsageError("-d needs at least one INPUT");
    const fs::path outDir = Settings.OutDir;
    std::vector<TBatchJob> jobs;
    TWalk walk{outDir, Settings.Extension, Settings.FollowLinks, jobs, {}};
    size_t folders = 0;
    for (const std::string& input : Settings.Inputs) {
        std::error_code ec;
        if (input != "-" && fs::is_directory(input, ec)) ++folders;
    }
    for (const std::string& input : Settings.Inputs) {
        if (input == "-") throw BatchUsageError("standard input cannot be part of a batch (-d)");
        std::error_code ec;
        if (fs::is_directory(input, ec)) {
            if (!Settings.Recursive) throw BatchUsageError("'" + input + "' is a folder (-r converts the files in it)");
            walk.Enter(input);
            walk.Walk(input, input, folders > 1 ? FolderName(input) : fs::path());
        } else {
            // A file that does not exist still gets its job: it fails with the
            // single-file message and the others go on.
            jobs.push_back(MakeJob(input, outDir, Settings.Extension, fs::path(input).filename(), TInputKind::Regular));
        }
    }
    // Two inputs that would write the same file: refused before anything runs.
    std::map<std::string, const TBatchJob*> byOutput;
    for (const TBatchJob& job : jobs) {
        if (!job.Error.empty()) continue;
        const auto [it, fresh] = byOutput.emplace(fs::path(job.Output).lexically_normal().string(), &job);
        if (!fresh)
            throw BatchUsageError("'" + it->second->Input + "' and '" + job.Input + "' would both be written to '" +
                                  job.Output + "'");
    }
    return jobs;
}

namespace {

enum class TOutcome { Converted, Skipped, Failed };

// The batch's counts and its one progress bar; every report goes through it,
// under its lock, so lines from different threads never mix.
class TBatchReport {
public:
    TBatchReport(const std::vector<TBatchJob>& Jobs, bool Progress, bool Quiet)
        : FShowBar(Progress && ProgressAsBar()), FShowLines(Progress && !FShowBar), FQuiet(Quiet) {
        FFiles = Jobs.size();
        for (const TBatchJob& job : Jobs) FTotalBytes += job.Bytes;
        FStart = FLastDraw = std::chrono::steady_clock::now();
        if (FShowBar) Draw();
    }

    void Done(const TBatchJob& Job, TOutcome Outcome, const std::string& Error) {
        std::lock_guard<std::mutex> lock(FLock);
        ++FCounts[size_t(Outcome)];
        if (Outcome == TOutcome::Failed) {
            EndBarLine();
            Report(Job.Input + ": " + Error);
        }
        if (Outcome == TOutcome::Converted) FConvertedBytes += Job.Bytes;
        FDoneBytes += Job.Bytes;
        const auto now = std::chrono::steady_clock::now();
        if (FShowBar && (now - FLastDraw >= kBarInterval || DoneFiles() == FFiles)) {
            FLastDraw = now;
            Draw();
        } else if (FShowLines && now - FLastDraw >= kProgressLineInterval) {
            FLastDraw = now;
            Draw();
        }
    }

    // The last line: counts, megabytes and speed of the converted files.
    int Finish() {
        std::lock_guard<std::mutex> lock(FLock);
        if (FShowBar && !FBarDrawn) Draw();  // again after a message
        EndBarLine();
        const size_t failed = FCounts[size_t(TOutcome::Failed)];
        if (FQuiet) return failed == 0 ? 0 : 1;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
        const double megabytes = double(FConvertedBytes) / 1e6;
        const size_t skipped = FCounts[size_t(TOutcome::Skipped)];
        const std::string skippedText = skipped > 0 ? std::to_string(skipped) + " skipped, " : std::string();
        std::fprintf(stderr, "%s: %zu converted, %s%zu failed, %.1f MB in %.2f s, %.1f MB/s\n", kProgram,
                     FCounts[size_t(TOutcome::Converted)], skippedText.c_str(), failed, megabytes, seconds,
                     seconds > 0 ? megabytes / seconds : 0.0);
        std::fflush(stderr);
        return failed == 0 ? 0 : 1;
    }

private:
    size_t DoneFiles() const { return FCounts[0] + FCounts[1] + FCounts[2]; }
    void Draw() {
        constexpr int kWidth = 30;
        const size_t done = DoneFiles();
        const int percent = FTotalBytes > 0 ? int(FDoneBytes * 100 / FTotalBytes)
                            : FFiles > 0    ? int(done * 100 / FFiles)
                                            : 100;
        if (FShowLines) {
            std::fprintf(stderr, "%s: %d%%  %zu/%zu files  %.1f/%.1f MB\n", kProgram, percent, done, FFiles,
                         double(FDoneBytes) / 1e6, double(FTotalBytes) / 1e6);
            std::fflush(stderr);
            return;
        }
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%  %zu/%zu files  %.1f/%.1f MB", std::string(size_t(filled), '#').c_str(),
                     std::string(size_t(kWidth - filled), ' ').c_str(), percent, done, FFiles, double(FDoneBytes) / 1e6,
                     double(FTotalBytes) / 1e6);
        std::fflush(stderr);
        FBarDrawn = true;
    }
    // A message starts on a line of its own; the bar is drawn again after it.
    void EndBarLine() {
        if (FBarDrawn) std::fputc('\n', stderr);
        FBarDrawn = false;
    }

    std::mutex FLock;
    const bool FShowBar;    // a bar redrawn in place, on a terminal
    const bool FShowLines;  // a line every few seconds, elsewhere
    const bool FQuiet;
    bool FBarDrawn = false;
    size_t FFiles = 0;
    size_t FCounts[3] = {};  // by TOutcome
    uint64_t FTotalBytes = 0, FDoneBytes = 0, FConvertedBytes = 0;
    std::chrono::steady_clock::time_point FStart, FLastDraw;
};

// Whether ReRun leaves Job's output as it is. An input that cannot be read is
// not left: its conversion says why.
bool LeavesOutput(TReRun ReRun, const TBatchJob& Job) {
    if (ReRun == TReRun::All || !Job.Error.empty()) return false;
    struct stat out {};
    if (::lstat(Job.Output.c_str(), &out) != 0) return false;
    if (ReRun == TReRun::SkipExisting) return true;
    struct stat in {};
    if (::stat(Job.Input.c_str(), &in) != 0) return false;
    return std::tie(in.st_mtim.tv_sec, in.st_mtim.tv_nsec) <= std::tie(out.st_mtim.tv_sec, out.st_mtim.tv_nsec);
}

// Creates the folders an output goes into below OutDir (made before the
// first file), one at a time: a symbolic link where a folder goes, planted by
// whoever can write under OUTDIR, is refused rather than followed.
void MakeOutputFolder(const fs::path& OutDir, const std::string& Output) {
    fs::path folder = OutDir;
    for (const fs::path& part : fs::path(Output).parent_path().lexically_relative(OutDir)) {
        if (part == ".") continue;
        folder /= part;
        const auto fail = [&](const std::string& Reason) {
            throw Exception("Cannot create folder \"" + folder.string() + "\". " + Reason);
        };
        struct stat st {};
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) fail(std::strerror(errno));
        if (::lstat(folder.c_str(), &st) != 0) fail(std::strerror(errno));
        if (S_ISLNK(st.st_mode)) fail("It is a symbolic link");
        if (!S_ISDIR(st.st_mode)) fail(std::strerror(ENOTDIR));
    }
}

std::string ConvertOne(const fs::path& OutDir, const TBatchJob& Job, const TConvertFile& ConvertFile) {
    if (!Job.Error.empty()) return Job.Error;
    try {
        MakeOutputFolder(OutDir, Job.Output);
        ConvertFile(Job);
        return {};
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace

int RunBatch(const TBatchSettings& Settings, const std::vector<TBatchJob>& Jobs, const TConvertFile& ConvertFile) {
    // The output folder first: when it cannot be made, no file is tried.
    std::error_code ec;
    fs::create_directories(Settings.OutDir, ec);
    if (ec || !fs::is_directory(Settings.OutDir, ec)) {
        Report("Cannot create folder \"" + Settings.OutDir + "\". " +
               (ec ? ec : std::make_error_code(std::errc::not_a_directory)).message());
        return 1;
    }

    TBatchReport report(Jobs, Settings.Progress, Settings.Quiet);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < Jobs.size();) {
            if (LeavesOutput(Settings.ReRun, Jobs[i])) {
                report.Done(Jobs[i], TOutcome::Skipped, {});
                continue;
            }
            const std::string error = ConvertOne(Settings.OutDir, Jobs[i], ConvertFile);
            report.Done(Jobs[i], error.empty() ? TOutcome::Converted : TOutcome::Failed, error);
        }
    };
    size_t threads = Settings.Threads ? size_t(*Settings.Threads) : std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, std::max<size_t>(Jobs.size(), 1));
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    return report.Finish();
}

}  // namespace tarnock::cli
