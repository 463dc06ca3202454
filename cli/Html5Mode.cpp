// tarnock [--fragment] [--inline-styles | --no-styles] [--no-images]
//         [--no-headers] [--keep-hidden] [--show-revisions] [--keep-comments] [--title TEXT] [--prefix P]
//         [--encapsulated auto|html|rtf] [--allow-remote-images] [--no-overwrite] [--progress]
//         [INPUT] [-o OUTPUT]
// tarnock [OPTION]... -d OUTDIR [-r] [-j N] INPUT...   (batch mode, Batch.h)
// tarnock --to text [--text-paragraphs=blank|line] [--text-links]
//         [--text-pictures] [--keep-hidden] [--keep-comments] ... [INPUT] [-o OUTPUT]
//
// The tool's default mode (Formats.h says when the component's is chosen),
// which writes plain text instead of the page with --to text.
//
// The same input, output, message and exit rules as the component's mode:
// standard input and output for "-" or nothing, an output file replaced only
// when complete, 0 / 1 / 2 for success, failure and bad usage. The page is
// never held whole in memory, and the document is read once: the body goes
// into an unnamed temporary file first and is copied behind the head once the
// head (with the style sheet of the classes the body used) is known; with
// inline styles or none the head needs nothing from the body, and the page
// streams to standard output as it is made. Plain text has no head: it
// streams to standard output, or into a file through a spool.
#include "Html5Mode.h"
#include "Media.h"

#include "Batch.h"
#include "Classes.h"
#include "Formats.h"
#include "Html5.h"
#include "Html5Options.h"
#include "InputFile.h"
#include "Mail.h"
#include "Markdown.h"
#include "OutputFile.h"
#include "SysUtils.h"
#include "Text.h"
#include "TextOptions.h"
#include "ToolIO.h"

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace tarnock::cli {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kHelp =
    "Usage: tarnock [OPTION]... [INPUT]\n"
    "  or:  tarnock [OPTION]... -d OUTDIR [-r] [-j N] INPUT...\n"
    "Convert the RTF file INPUT to semantic, UTF-8 HTML5 that is safe to show whatever\n"
    "the document holds (standard input when INPUT is - or absent). Reads tables, lists,\n"
    "links, pictures, notes and headings of documents from any RTF writer, and\n"
    "compressed RTF (LZFu, MELA) as Outlook stores message bodies.\n"
    "The HTML goes to standard output unless -o names a file.\n"
    "With -d, convert every INPUT into OUTDIR: NAME.rtf becomes OUTDIR/NAME.html.\n"
    "\n"
    "  -o, --output FILE    write the HTML to FILE (replaced only when complete)\n"
    "  -t, --to FORMAT      html5 (the default); markdown (or md): CommonMark with\n"
    "                       GitHub's tables and strikethrough (-d writes NAME.md);\n"
    "                       text (or plain): the visible text as UTF-8 (-d writes\n"
    "                       NAME.txt); html4: the component converter's HTML, the\n"
    "                       same as --component\n"
    "      --component      the component converter (see tarnock --component --help)\n"
    "      --html5          the HTML5 converter, the same as --to html5\n"
    "  -f, --from rtf       the input format (rtf is the only one)\n"
    "  -s, --standalone     write a whole page (the default)\n"
    "      --fragment       write only the content of the body, for embedding in a page\n"
    "      --inline-styles  fonts, sizes and colours as style attributes\n"
    "                       (default: a style sheet in the head, one class per style)\n"
    "      --no-styles      no fonts, sizes or colours: purely semantic HTML\n"
    "      --no-images      leave every picture out\n"
    "      --no-headers     leave the page header and footer out\n"
    "      --keep-hidden    write hidden text too\n"
    "      --show-revisions show deleted text as <del> and inserted text as <ins>\n"
    "                       (default: deleted text left out, inserted text plain)\n"
    "      --keep-comments  write the document's comments in a section after the\n"
    "                       body, each linked from a mark in the text like a note\n"
    "                       (default: comments left out)\n"
    "      --text-paragraphs=blank|line  with --to text: paragraphs apart by a blank\n"
    "                       line (the default) or by one line break\n"
    "      --text-links     with --to text: a link's target after its text, <URL>\n"
    "      --text-pictures  with --to text: [picture] where a picture is\n"
    "      --title TEXT     the page's title (default: the document's own title, else\n"
    "                       its first heading, else INPUT's name without extension)\n"
    "      --prefix P       put P in front of every id and class (default: t- for a\n"
    "                       page, for a fragment t, a hash of the document and -)\n"
    "      --metadata title=TEXT  the same as --title TEXT\n"
    "      --encapsulated MODE  an e-mail body that wraps its sender's HTML or text\n"
    "                       (Outlook's \\fromhtml1 and \\fromtext): auto (the default)\n"
    "                       writes the sender's HTML or text, sanitized; html only the\n"
    "                       HTML; rtf the document's RTF as written\n"
    "      --allow-remote-images  let a recovered message's images load from their\n"
    "                       hosts (default: their alt text or a placeholder)\n"
    "      --extract-media DIR  write pictures as files into DIR (named by a hash of\n"
    "                       their bytes, linked relatively) instead of data: URLs\n"
    "      --no-overwrite   fail when the output file exists\n"
    "      --progress       show the progress on standard error (a bar on a terminal,\n"
    "                       else a line every few seconds)\n"
    "  -q, --quiet          no progress and no batch summary, only failures\n"
    "  -d, --output-dir DIR batch mode: write each INPUT's HTML into DIR; a file that\n"
    "                       fails is reported and the others go on\n"
    "  -r, --recursive      with -d: convert the RTF files in folders given as INPUT,\n"
    "                       keeping their layout (several folders: each under its name)\n"
    "  -j, --jobs N         with -d: convert on N threads, 1 to 256 (default: one per\n"
    "                       core)\n"
    "      --follow-links   with -d and -r: follow symbolic links to files and folders\n"
    "      --skip-existing  with -d: leave outputs that exist (counted as skipped)\n"
    "      --update         with -d: convert only inputs newer than their output\n"
    "  -h, --help           show this help and exit\n"
    "\n"
    "The component's options (-O, --template, --default-font, ...) choose the\n"
    "component converter: see tarnock --component --help.\n"
    "Exit status: 0 on success, 1 when the conversion or a file fails, 2 for bad usage.\n";

struct Settings {
    TFormat Format = TFormat::Html5;  // or Text (--to text), Markdown (--to markdown)
    text::TOptions Text;              // the text's options (--to text)
    std::string Input = "-";
    TInputKind InputKind = TInputKind::Stream;  // a batch's files: regular ones only
    std::string Output;                         // empty: standard output
    TLinks OutputLinks = TLinks::Follow;        // a batch's outputs replace a link
    html5::TOptions Options;
    bool NoOverwrite = false;
    bool Progress = false;
    bool Standalone = false;  // -s: a whole page, which is the default (--fragment is the other way)
    std::string MediaDir;     // --extract-media: pictures as files there, not data: URLs
    bool Help = false;
    TBatchSettings Batch;  // every INPUT goes into Batch.Inputs
};

// The component mode's flags: named here only to say that they do not go
// with --html5.
constexpr std::string_view kComponentFlags[] = {
    "options", "template",    "default-font",      "default-size",     "tab-width",      "body-option",   "head-tag",
    "replace", "meta-author", "meta-content-type", "meta-description", "meta-generator", "meta-keywords", "version",
};

// The page's flags that plain text has no use for.
constexpr std::string_view kPageOnlyFlags[] = {"fragment", "inline-styles", "no-styles", "no-images",
                                               "title",    "prefix",        "metadata",  "extract-media"};
// The page flags that only HTML has; Markdown takes --no-images and
// --keep-hidden of them.
constexpr std::string_view kHtmlOnlyFlags[] = {"fragment", "inline-styles", "no-styles", "title",
                                               "prefix",   "metadata",      "standalone"};

Settings ParseArguments(int argc, char** argv, TFormat Format) {
    Settings s;
    s.Format = Format;
    if (Format == TFormat::Text) s.Batch.Extension = ".txt";
    if (Format == TFormat::Markdown) s.Batch.Extension = ".md";
    bool optionsEnded = false;
    TPageFlags page(s.Options);
    auto setInput = [&](const std::string& Arg) { s.Batch.Inputs.push_back(Arg); };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const std::string& Flag, const std::string* Attached) {
            if (Attached) return *Attached;
            if (i + 1 >= argc) throw UsageError{"option '" + Flag + "' requires an argument"};
            return std::string(argv[++i]);
        };
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            setInput(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg.compare(0, 2, "--") != 0) {
            const char c = arg[1];
            const std::string rest = arg.substr(2);
            if (c == 'o') {
                s.Output = value("-o", arg.size() > 2 ? &rest : nullptr);
            } else if (c == 'd') {
                s.Batch.OutDir = value("-d", arg.size() > 2 ? &rest : nullptr);
            } else if (c == 'j') {
                s.Batch.Threads = ParseThreads(value("-j", arg.size() > 2 ? &rest : nullptr));
            } else if (c == 'h' && arg.size() == 2) {
                s.Help = true;
            } else if (c == 'r' && arg.size() == 2) {
                s.Batch.Recursive = true;
            } else if (c == 'q' && arg.size() == 2) {
                s.Batch.Quiet = true;
            } else if ((c == 't' || c == 'f') || (c == 's' && arg.size() == 2)) {
                if (c == 's' && Format == TFormat::Markdown)
                    throw UsageError{"option '-s' is for the HTML5 converter (--to html5) only"};
                std::string unused;
                ReadFormatFlag(
                    s.Format, std::string(1, c), false,
                    [&] { return value(std::string("-") + c, arg.size() > 2 ? &rest : nullptr); }, unused,
                    s.Standalone);
            } else if (c == 'O') {
                throw UsageError{"option '-O' is for the component (--to html4) only"};
            } else {
                throw UsageError{"unknown option '" + arg + "'"};
            }
            continue;
        }
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const std::string attachedValue = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
        const std::string* attached = eq == std::string::npos ? nullptr : &attachedValue;
        std::string metadataTitle;
        if (s.Format == TFormat::Text) {
            for (auto flag : kPageOnlyFlags)
                if (name == flag) throw UsageError{"option '--" + name + "' is for --to html5 only"};
        } else if (name.compare(0, 5, "text-") == 0 &&
                   ReadTextFlag(s.Text, name, attached != nullptr, [&] { return value("--" + name, attached); })) {
            throw UsageError{"option '--" + name + "' is for --to text only"};
        }
        if (s.Format == TFormat::Markdown)
            for (auto flag : kHtmlOnlyFlags)
                if (name == flag)
                    throw UsageError{"option '--" + name + "' is for the HTML5 converter (--to html5) only"};
        if (name == "output") {
            s.Output = value("--output", attached);
        } else if (s.Format == TFormat::Text &&
                   ReadTextFlag(s.Text, name, attached != nullptr, [&] { return value("--" + name, attached); })) {
            // a flag that shapes the text
        } else if (ReadFormatFlag(
                       s.Format, name, attached != nullptr, [&] { return value("--" + name, attached); }, metadataTitle,
                       s.Standalone)) {
            if (name == "metadata") s.Options.Title = metadataTitle;
        } else if (page.Read(name, attached != nullptr, [&] { return value("--" + name, attached); })) {
            // a flag that shapes the page
        } else if (name == "extract-media") {
            s.MediaDir = value("--extract-media", attached);
            if (s.MediaDir.empty()) throw UsageError{"--extract-media needs a folder"};
        } else if (name == "output-dir") {
            s.Batch.OutDir = value("--output-dir", attached);
        } else if (name == "jobs") {
            s.Batch.Threads = ParseThreads(value("--jobs", attached));
        } else {
            for (auto flag : kComponentFlags)
                if (name == flag) throw UsageError{"option '--" + name + "' is for the component (--to html4) only"};
            if (ReadBatchToggle(s.Batch, name, attached != nullptr)) continue;
            bool known = true;
            if (name == "no-overwrite") {
                s.NoOverwrite = true;
            } else if (name == "progress") {
                s.Progress = true;
            } else if (name == "help") {
                s.Help = true;
            } else {
                known = false;
            }
            if (!known) throw UsageError{"unknown option '--" + name + "'"};
            if (attached) throw UsageError{"option '--" + name + "' takes no argument"};
        }
    }
    // As in the component's mode: one INPUT, or many with -d.
    if (s.Standalone && s.Options.Fragment) throw UsageError{"--standalone and --fragment cannot go together"};
    CheckInputs(s.Batch, s.Input, s.Output);
    s.Progress = s.Progress && !s.Batch.Quiet;
    s.Batch.Progress = s.Progress;
    return s;
}

// An unnamed temporary file that collects the body of the page; it
// disappears when closed, whatever happens to the process.
class TSpool {
public:
    // In TMPDIR, /tmp or beside NearFile (OpenTemporaryFile); null when none
    // of them takes a file.
    static std::unique_ptr<TSpool> Open(const std::string& NearFile) {
        const int fd = OpenTemporaryFile(NearFile);
        return fd >= 0 ? std::unique_ptr<TSpool>(new TSpool(fd)) : nullptr;
    }
    ~TSpool() { ::close(FFd); }
    TSpool(const TSpool&) = delete;
    TSpool& operator=(const TSpool&) = delete;

    // The converter's chunks are large: written straight to the file.
    void Write(std::string_view Chunk) {
        if (!WriteHeadAndRest(FFd, Chunk, -1)) Fail(errno);
    }
    int Descriptor() const { return FFd; }

    [[noreturn]] static void Fail(int Err) {
        throw Exception(std::string("Cannot write temporary file. ") + std::strerror(Err));
    }

private:
    explicit TSpool(int Fd) : FFd(Fd) {}
    int FFd;
};

[[noreturn]] void FailStdout() {
    throw Exception(std::string("Cannot write standard output. ") + std::strerror(errno));
}

// A file's name without its folder and extension: the title of a page whose
// document has none.
std::string FileTitle(const std::string& Path) {
    const size_t slash = Path.find_last_of('/');
    std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// A converter that streams (text, Markdown): Run(sink) writes the document
// to standard output as it is made, or straight into the temporary file that
// becomes the output file once complete.
template <typename TRun>
void Stream(Settings& S, ProgressBar& Bar, TRun&& Run) {
    if (!S.Output.empty()) {
        WriteFileAtomically(S.Output, [&](const TPieceWriter& Write) { Run(Write); }, S.NoOverwrite, S.OutputLinks);
        Bar.Finish();
        return;
    }
    Run([](std::string_view Chunk) {
        if (std::fwrite(Chunk.data(), 1, Chunk.size(), stdout) != Chunk.size()) FailStdout();
    });
    Bar.Finish();
    if (std::fflush(stdout) != 0) FailStdout();
}

void ConvertText(Settings& S, const TInputBytes& Rtf, ProgressBar& Bar) {
    Stream(S, Bar, [&](auto&& Sink) { text::Convert(Rtf, S.Text, Sink); });
}

void ConvertMarkdown(Settings& S, const TInputBytes& Rtf, ProgressBar& Bar) {
    markdown::TOptions options;
    options.Images = S.Options.Images;
    options.KeepHidden = S.Options.KeepHidden;
    options.Progress = S.Options.Progress;
    options.SavePicture = S.Options.SavePicture;
    Stream(S, Bar, [&](auto&& Sink) { markdown::Convert(Rtf, options, Sink); });
}

void Convert(Settings& S, ProgressBar& Bar) {
    RefuseExisting(S.Output, S.NoOverwrite);
    if (S.Input != "-") S.Options.FallbackTitle = FileTitle(S.Input);
    if (!S.MediaDir.empty()) S.Options.SavePicture = MediaSaver(S.MediaDir, S.Output);
    if (S.Progress)
        S.Options.Progress = S.Text.Progress = [&Bar](int Percent) {
            Bar.Show(Percent);
            return true;
        };
    TInputBytes rtf;
    if (S.Input != "-")
        rtf = TInputBytes::FromFile(S.Input, S.InputKind);
    else if (!rtf.ReadAll(STDIN_FILENO))
        throw Exception(std::string("Cannot read standard input. ") + std::strerror(errno));
    if (S.Format == TFormat::Text) return ConvertText(S, rtf, Bar);
    if (S.Format == TFormat::Markdown) return ConvertMarkdown(S, rtf, Bar);
    if (!S.Output.empty()) {
        // A file can take its head last (nobody reads it while it is made):
        // the document is read once, the body goes to the spool as it is
        // made, and the kernel copies it behind the head into the output.
        // The output's own folder takes the spool when no other does: when
        // that fails too, the output could not be written either.
        const std::unique_ptr<TSpool> spool = TSpool::Open(S.Output);
        if (!spool) TSpool::Fail(errno);
        const std::string head =
            mail::ConvertBodyFirst(rtf, S.Options, [&spool](std::string_view Chunk) { spool->Write(Chunk); });
        Bar.Finish();
        WriteFileAtomically(S.Output, head, spool->Descriptor(), S.NoOverwrite, S.OutputLinks);
        return;
    }
    // Standard output. The page streams out as it is made where nothing
    // needs the whole body first; the style sheet of classes does (the head
    // comes first), so then the body goes to a spool and the document is
    // read once, and only without a temporary file is it read twice.
    std::unique_ptr<TSpool> spool;
    if (S.Options.Styles == html5::TStyles::Classes) spool = TSpool::Open({});
    if (!spool) {
        mail::Convert(rtf, S.Options, [](std::string_view Chunk) {
            if (std::fwrite(Chunk.data(), 1, Chunk.size(), stdout) != Chunk.size()) FailStdout();
        });
        Bar.Finish();
        if (std::fflush(stdout) != 0) FailStdout();
        return;
    }
    const std::string head =
        mail::ConvertBodyFirst(rtf, S.Options, [&spool](std::string_view Chunk) { spool->Write(Chunk); });
    Bar.Finish();
    if (std::fflush(stdout) != 0 || !WriteHeadAndRest(STDOUT_FILENO, head, spool->Descriptor())) FailStdout();
}

int Usage(const std::string& Message) {
    Report(Message);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
    return kExitUsage;
}

}  // namespace

int RunHtml5(int argc, char** argv, TFormat Format) {
    Settings settings;
    std::vector<TBatchJob> batch;
    try {
        settings = ParseArguments(argc, argv, Format);
        if (!settings.Batch.OutDir.empty() && !settings.Help) batch = PlanBatch(settings.Batch);
    } catch (const UsageError& e) {
        return Usage(e.Message);
    } catch (const BatchUsageError& e) {
        return Usage(e.what());
    }
    if (settings.Help) {
        std::fputs(kHelp, stdout);
        if (std::fflush(stdout) != 0) {
            Report(std::string("Cannot write standard output. ") + std::strerror(errno));
            return kExitFailure;
        }
        return 0;
    }
    if (!settings.Batch.OutDir.empty()) {
        return RunModeBatch(settings, batch, Convert);
    }
    ProgressBar bar;
    const std::string source = settings.Input == "-" ? std::string("standard input") : settings.Input;
    try {
        Convert(settings, bar);
        return 0;
    } catch (const std::bad_alloc&) {
        bar.Finish();
        Report("out of memory converting " + source);
    } catch (const html5::Error& e) {
        bar.Finish();
        Report(source + ": " + e.what());
    } catch (const text::Error& e) {
        bar.Finish();
        Report(source + ": " + e.what());
    } catch (const markdown::Error& e) {
        bar.Finish();
        Report(source + ": " + e.what());
    } catch (const Exception& e) {
        bar.Finish();
        Report(e.Message());
    } catch (const std::exception& e) {
        bar.Finish();
        Report(e.what());
    }
    return kExitFailure;
}

}  // namespace tarnock::cli
