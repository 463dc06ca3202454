// tarnock: converts an RTF file to HTML from the command line. The HTML5
// converter's mode (Html5Mode.h) is the default; this file holds the
// component converter's mode and the choice (Formats.h):
//
//   tarnock --component [OPTION]... [INPUT]
//   tarnock --component [OPTION]... -d OUTDIR [-r] [-j N] INPUT...   (batch mode, Batch.h)
//
// (--component may be left out when a component option such as -O is given.)
// Reads INPUT (standard input when it is "-" or absent) and writes the HTML to
// standard output or to the file named by -o. The bytes written are those that
// TTarnock::ConvertRTFFile writes: every line break CR LF, the last line too.
//
// Exit status: 0 on success, 1 when the conversion or a file fails, 2 for bad
// usage. Messages go to standard error, prefixed by "tarnock: ".
#include "Batch.h"
#include "ComponentSteps.h"
#include "Formats.h"
#include "Html5.h"
#include "Html5Mode.h"
#include "Html5Options.h"
#include "InputFile.h"
#include "ToolIO.h"
#include "cTarnock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tarnock;
using cli::kProgram;
using cli::ProgressBar;
using cli::ReadStandardInput;
using cli::UsageError;
using cli::WriteStandardOutput;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kHelp =
    "Usage: tarnock --component [OPTION]... [INPUT]\n"
    "  or:  tarnock --component [OPTION]... -d OUTDIR [-r] [-j N] INPUT...\n"
    "Convert the RTF file INPUT to HTML with the component converter (standard input\n"
    "when INPUT is - or absent). --component may be left out when one of this\n"
    "converter's own options (-O to the meta tags below) is given. The HTML goes to\n"
    "standard output unless -o names a file. With -d, convert every INPUT into\n"
    "OUTDIR: NAME.rtf becomes OUTDIR/NAME.html.\n"
    "\n"
    "  -o, --output FILE        write the HTML to FILE (replaced only when complete)\n"
    "      --component, -t html4, --to html4\n"
    "                           this converter (tarnock --help: the default one)\n"
    "  -f, --from rtf           the input format (rtf is the only one)\n"
    "  -s, --standalone         accepted; the page's shape follows -O (toWrapHTML)\n"
    "  -O, --options LIST       comma-separated option names replacing the default set;\n"
    "                           the \"to\" prefix and letter case are optional\n"
    "                           (toUseCSS, usecss); an empty LIST is the empty set\n"
    "      --title TEXT         document title (default: INPUT's file name)\n"
    "      --metadata title=TEXT  the same as --title TEXT\n"
    "      --template FILE      HTML template holding %HTML% (with toUseTemplate)\n"
    "      --default-font NAME  default font face (with toUseDefaultFont)\n"
    "      --default-size N     default font size in points (default 10)\n"
    "      --tab-width N        spaces written for a tab, at most 100 (default 0:\n"
    "                           a TAB character)\n"
    "      --body-option LINE   attribute text for the BODY tag (repeatable)\n"
    "      --head-tag LINE      extra line for the HTML head (repeatable)\n"
    "      --replace NAME=VALUE replacement applied to the body, with\n"
    "                           toReplaceStrings (repeatable)\n"
    "      --meta-author TEXT, --meta-description TEXT, --meta-generator TEXT,\n"
    "      --meta-keywords TEXT, --meta-content-type TEXT\n"
    "                           meta tags of the head; the content type defaults\n"
    "                           to \"text/html;CHARSET=iso8859-1\"\n"
    "      --no-overwrite       fail when the output file exists\n"
    "      --progress           show the progress on standard error (a bar on a\n"
    "                           terminal, else a line every few seconds)\n"
    "  -q, --quiet              no progress and no batch summary, only failures\n"
    "  -d, --output-dir DIR     batch mode: write each INPUT's HTML into DIR; a file\n"
    "                           that fails is reported and the others go on\n"
    "  -r, --recursive          with -d: convert the RTF files in folders given as\n"
    "                           INPUT, keeping their folder layout under DIR\n"
    "  -j, --jobs N             with -d: convert on N threads, 1 to 256 (default: one\n"
    "                           per core)\n"
    "      --skip-existing      with -d: leave outputs that exist (counted as skipped)\n"
    "      --update             with -d: convert only inputs newer than their output\n"
    "      --follow-links       with -d and -r: follow symbolic links to files and\n"
    "                           folders (by default they are skipped)\n"
    "  -h, --help               show this help and exit\n"
    "      --version            show the converter's version and exit\n"
    "\n"
    "Default options: toUseColors, toProcessFontFace, toProcessFontSize, toWrapHTML,\n"
    "toUseTitle, toHyperlinks. All options: toUseColors, toUseDefaultFont, toUseTitle,\n"
    "toWrapHTML, toOptimize, toReplaceStrings, toProcessFontFace, toProcessFontSize,\n"
    "toMoreCompatible, toHyperlinks, toNoClosingTags, toNoISOCodes, toTextOnly,\n"
    "toUseCSS, toUsePar, toUseTemplate, toEmbeddedHTML.\n"
    "\n"
    "Exit status: 0 on success, 1 when the conversion or a file fails, 2 for bad usage.\n";

// Everything the command line asks for.
struct Settings {
    std::string Input = "-";
    TInputKind InputKind = TInputKind::Stream;  // a batch's files: regular ones only
    std::string Output;                         // empty: standard output
    TLinks OutputLinks = TLinks::Follow;        // a batch's outputs replace a link
    // The converter's settings as given; the title and template are set
    // when the file is converted.
    cli::TComponentSettings Component;
    std::optional<std::string> Title;  // absent: INPUT's file name
    std::string TemplateFile;
    bool NoOverwrite = false;
    bool Progress = false;
    bool Standalone = false;  // -s: the page is whole anyway (see -O's toWrapHTML)
    bool Help = false;
    bool Version = false;
    cli::TBatchSettings Batch;  // every INPUT goes into Batch.Inputs
};

std::string_view Trim(std::string_view S) {
    while (!S.empty() && S.front() == ' ') S.remove_prefix(1);
    while (!S.empty() && S.back() == ' ') S.remove_suffix(1);
    return S;
}

// Option names separated by commas; empty names (",," or a trailing comma)
// are skipped, so an empty list is the empty set.
TTarnockOptions ParseOptionList(std::string_view List) {
    TTarnockOptions set;
    while (!List.empty()) {
        const size_t comma = List.find(',');
        const std::string name(Trim(List.substr(0, comma)));
        List = comma == std::string_view::npos ? std::string_view() : List.substr(comma + 1);
        if (name.empty()) continue;
        TTarnockOption option;
        if (!OptionFromName(name, option)) throw UsageError{"unknown option name '" + name + "'"};
        set = set + option;
    }
    return set;
}

int32_t ParseNumber(const std::string& Text) {
    try {
        return StrToInt(Text);
    } catch (const Exception& e) {
        throw UsageError{e.Message()};
    }
}

// The flags that take a value, by long name; -o and -O are their short forms.
enum class Flag {
    Output,
    Options,
    Title,
    Template,
    DefaultFont,
    DefaultSize,
    TabWidth,
    BodyOption,
    HeadTag,
    Replace,
    MetaAuthor,
    MetaContentType,
    MetaDescription,
    MetaGenerator,
    MetaKeywords,
    OutputDir,
    Jobs,
};

struct ValueFlag {
    const char* Name;
    Flag Which;
};

constexpr ValueFlag kValueFlags[] = {
    {"output", Flag::Output},
    {"options", Flag::Options},
    {"title", Flag::Title},
    {"template", Flag::Template},
    {"default-font", Flag::DefaultFont},
    {"default-size", Flag::DefaultSize},
    {"tab-width", Flag::TabWidth},
    {"body-option", Flag::BodyOption},
    {"head-tag", Flag::HeadTag},
    {"replace", Flag::Replace},
    {"meta-author", Flag::MetaAuthor},
    {"meta-content-type", Flag::MetaContentType},
    {"meta-description", Flag::MetaDescription},
    {"meta-generator", Flag::MetaGenerator},
    {"meta-keywords", Flag::MetaKeywords},
    {"output-dir", Flag::OutputDir},
    {"jobs", Flag::Jobs},
};

void ApplyValue(Settings& S, Flag Which, const std::string& Value) {
    switch (Which) {
        case Flag::Output: S.Output = Value; break;
        case Flag::Options: S.Component.Options = ParseOptionList(Value); break;
        case Flag::Title: S.Title = Value; break;
        case Flag::Template: S.TemplateFile = Value; break;
        case Flag::DefaultFont: S.Component.DefaultFontName = Value; break;
        case Flag::DefaultSize:
            S.Component.DefaultFontSize = ParseNumber(Value);
            if (S.Component.DefaultFontSize < 1)
                throw UsageError{"--default-size must be at least 1, not '" + Value + "'"};
            break;
        case Flag::TabWidth:
            S.Component.TabWidth = ParseNumber(Value);
            if (S.Component.TabWidth < 0) throw UsageError{"--tab-width must be at least 0, not '" + Value + "'"};
            if (S.Component.TabWidth > cli::kMaxTabWidth)
                throw UsageError{"--tab-width must be at most " + std::to_string(cli::kMaxTabWidth) + ", not '" +
                                 Value + "'"};
            break;
        case Flag::BodyOption: S.Component.BodyOptions.Add(Value); break;
        case Flag::HeadTag: S.Component.Headtags.Add(Value); break;
        case Flag::Replace:
            // A line without a name would change nothing: say so instead.
            if (Value.find('=') == std::string::npos || Value.front() == '=')
                throw UsageError{"--replace expects NAME=VALUE, not '" + Value + "'"};
            S.Component.ReplaceStrings.Add(Value);
            break;
        case Flag::MetaAuthor: S.Component.MetaAuthor = Value; break;
        case Flag::MetaContentType: S.Component.MetaContentType = Value; break;
        case Flag::MetaDescription: S.Component.MetaDescription = Value; break;
        case Flag::MetaGenerator: S.Component.MetaGenerator = Value; break;
        case Flag::MetaKeywords: S.Component.MetaKeywords = Value; break;
        case Flag::OutputDir: S.Batch.OutDir = Value; break;
        case Flag::Jobs: S.Batch.Threads = cli::ParseThreads(Value); break;
    }
}

Settings ParseArguments(int argc, char** argv) {
    Settings s;
    auto setInput = [&](const std::string& Arg) { s.Batch.Inputs.push_back(Arg); };
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The value of a flag: the rest of the argument, or the next argument.
        auto value = [&](const std::string& Flag, std::optional<std::string> Attached) {
            if (Attached) return *Attached;
            if (i + 1 >= argc) throw UsageError{"option '" + Flag + "' requires an argument"};
            return std::string(argv[++i]);
        };
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            setInput(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg.compare(0, 2, "--") == 0) {
            const size_t eq = arg.find('=');
            const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            std::optional<std::string> attached;
            if (eq != std::string::npos) attached = arg.substr(eq + 1);
            std::string metadataTitle;
            if (cli::ReadFormatFlag(
                    cli::TFormat::Html4, name, attached.has_value(), [&] { return value("--" + name, attached); },
                    metadataTitle, s.Standalone)) {
                if (name == "metadata") s.Title = metadataTitle;
                continue;
            }
            const ValueFlag* flag = nullptr;
            for (const auto& f : kValueFlags)
                if (name == f.Name) flag = &f;
            if (flag) {
                ApplyValue(s, flag->Which, value("--" + name, attached));
                continue;
            }
            if (cli::ReadBatchToggle(s.Batch, name, attached.has_value())) continue;
            bool* toggle = name == "no-overwrite" ? &s.NoOverwrite
                           : name == "progress"   ? &s.Progress
                           : name == "help"       ? &s.Help
                           : name == "version"    ? &s.Version
                                                  : nullptr;
            if (!toggle) {
                // The HTML5 converter's page flags (--fragment, ...): say whose they are.
                html5::TOptions unused;
                if (cli::TPageFlags(unused).Read(name, attached.has_value(), [] { return std::string(); }))
                    throw UsageError{"option '--" + name + "' is for the HTML5 converter (--to html5) only"};
                throw UsageError{"unknown option '--" + name + "'"};
            }
            if (attached) throw UsageError{"option '--" + name + "' takes no argument"};
            *toggle = true;
        } else {
            // Short flags: -h, and -o / -O with the value attached or following.
            const char c = arg[1];
            std::optional<std::string> attached;
            if (arg.size() > 2) attached = arg.substr(2);
            if (c == 'o') {
                ApplyValue(s, Flag::Output, value("-o", attached));
            } else if (c == 'O') {
                ApplyValue(s, Flag::Options, value("-O", attached));
            } else if (c == 'd') {
                ApplyValue(s, Flag::OutputDir, value("-d", attached));
            } else if (c == 'j') {
                ApplyValue(s, Flag::Jobs, value("-j", attached));
            } else if (c == 'h' && !attached) {
                s.Help = true;
            } else if (c == 'r' && !attached) {
                s.Batch.Recursive = true;
            } else if (c == 'q' && !attached) {
                s.Batch.Quiet = true;
            } else if ((c == 't' || c == 'f') || (c == 's' && !attached)) {
                std::string unused;
                cli::ReadFormatFlag(
                    cli::TFormat::Html4, std::string(1, c), false,
                    [&] { return value(std::string("-") + c, attached); }, unused, s.Standalone);
            } else {
                throw UsageError{"unknown option '" + arg + "'"};
            }
        }
    }
    cli::CheckInputs(s.Batch, s.Input, s.Output);
    s.Progress = s.Progress && !s.Batch.Quiet;
    s.Batch.Progress = s.Progress;
    return s;
}

// A document the component refused. The single-file path names the input
// before the message; a batch names each file itself.
struct ConversionFailure : Exception {
    using Exception::Exception;
};

// The component's message as the tool says it, once: "RTF header is missing"
// for "Tarnock: RTF header is missing. Conversion aborted." (the library
// and the Python module keep the component's own words).
std::string ToolMessage(std::string_view Message) {
    constexpr std::string_view kOwnPrefix = "Tarnock: ", kAborted = ". Conversion aborted.";
    if (Message.substr(0, kOwnPrefix.size()) == kOwnPrefix) Message.remove_prefix(kOwnPrefix.size());
    if (Message.size() > kAborted.size() && Message.substr(Message.size() - kAborted.size()) == kAborted)
        Message.remove_suffix(kAborted.size());
    return std::string(Message);
}

// Whether the HTML5 converter reads the document the component refused: then
// the message says so. Its page goes nowhere; any failure means no.
bool Html5Converts(std::string_view Rtf) {
    try {
        html5::Convert(Rtf, html5::TOptions{}, [](std::string_view) {});
        return true;
    } catch (...) {
        return false;
    }
}

std::string BaseName(const std::string& Path) {
    const size_t slash = Path.find_last_of('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

void Convert(const Settings& S, ProgressBar& Bar) {
    cli::TComponentSettings c = S.Component;
    c.Title = S.Title ? *S.Title : S.Input == "-" ? std::string() : BaseName(S.Input);
    if (S.Progress) c.OnProgress = [&Bar](TComponent*, int32_t Position, bool&) { Bar.Show(Position); };

    // The steps of ConvertRTFFile: refuse an existing file first, then read,
    // convert and write.
    cli::RefuseExisting(S.Output, S.NoOverwrite);
    if (!S.TemplateFile.empty()) c.Template = ReadFileBytes(S.TemplateFile);
    // The document is kept for the HTML5 converter's try when the component
    // refuses it.
    const std::string rtf = S.Input == "-" ? ReadStandardInput() : ReadInputFile(S.Input, S.InputKind);
    std::string bytes;
    try {
        bytes = cli::ConvertComponent(c, rtf);
    } catch (const Exception& e) {
        std::string message = ToolMessage(e.Message());
        if (Html5Converts(rtf)) message += " (tarnock --to html5 converts it)";
        throw ConversionFailure(message);
    }
    Bar.Finish();
    if (S.Output.empty())
        WriteStandardOutput(bytes);
    else
        WriteFileAtomically(S.Output, bytes, S.NoOverwrite, S.OutputLinks);
}

int Usage(const std::string& Message) {
    cli::Report(Message);
    std::fprintf(stderr, "Try '%s --component --help' for more information.\n", kProgram);
    return kExitUsage;
}

// Writes a text that the tool prints by itself (help, version): a write that
// fails is a failure like any other.
int Print(const std::string& Text) {
    try {
        WriteStandardOutput(Text);
        return 0;
    } catch (const Exception& e) {
        cli::Report(e.Message());
        return kExitFailure;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A signal during a write must not leave a temporary file behind.
    InstallTemporaryFileCleanup();
    const cli::TFormat format = cli::ChooseFormat(argc, argv);
    if (format != cli::TFormat::Html4) return cli::RunHtml5(argc, argv, format);
    Settings settings;
    std::vector<cli::TBatchJob> batch;
    try {
        settings = ParseArguments(argc, argv);
        // An option that the converter refuses is bad usage too.
        TTarnock().SetOptions(settings.Component.Options);
        if (!settings.Batch.OutDir.empty() && !settings.Help && !settings.Version)
            batch = cli::PlanBatch(settings.Batch);
    } catch (const UsageError& e) {
        return Usage(e.Message);
    } catch (const cli::BatchUsageError& e) {
        return Usage(e.what());
    } catch (const Exception& e) {
        return Usage(e.Message());
    }
    if (settings.Help) return Print(kHelp);
    if (settings.Version) return Print(TTarnock().Version() + "\n");
    if (!settings.Batch.OutDir.empty()) {
        return cli::RunModeBatch(settings, batch, Convert);
    }
    ProgressBar bar;
    try {
        Convert(settings, bar);
        return 0;
    } catch (const std::bad_alloc&) {
        bar.Finish();
        cli::Report("out of memory converting " + (settings.Input == "-" ? "standard input" : settings.Input));
        return kExitFailure;
    } catch (const ConversionFailure& e) {
        bar.Finish();
        cli::Report((settings.Input == "-" ? "standard input" : settings.Input) + ": " + e.Message());
        return kExitFailure;
    } catch (const Exception& e) {
        bar.Finish();
        cli::Report(e.Message());
        return kExitFailure;
    } catch (const std::exception& e) {
        bar.Finish();
        cli::Report(e.what());
        return kExitFailure;
    }
}
