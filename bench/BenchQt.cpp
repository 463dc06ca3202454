// tarnock_bench_qt: reading each RTF file into the rich edit control
// (TRichEdit::SetRTF) next to Qt's own import of the converter's HTML for the
// same document (QTextDocument::setHtml), median of several runs. Both figures
// are MB/s of the RTF document, so they compare directly; the target is that
// the rich edit takes no longer than Qt's HTML import.
//
//   tarnock_bench_qt [--runs N] [--html-max-mb M] FILE...
//
// Qt's HTML import grows much faster than the document (on the nested FONT
// tags of the converter's output its time more than squares when the size
// doubles: over a minute for 1 MB), so it runs only on files of at most M
// megabytes (default 1), once without warm-up above 0.3 MB. For a larger file
// the rich edit's time is put against the import of the largest smaller
// document measured: the import of a larger document takes at least as long,
// so a rich edit faster than that meets the target too.
#include "BenchCommon.h"
#include "RichEdit.h"

#include <QApplication>
#include <QTextDocument>

#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>

using namespace tarnock;
using namespace tarnock::bench;

namespace {

// Seconds of Fn, each run on a fresh object made by Make outside the timing;
// with WarmUp one more run first that is not counted.
template <class TMake, class TFn>
std::vector<double> TimeFresh(int Runs, bool WarmUp, TMake&& Make, TFn&& Fn) {
    std::vector<double> seconds;
    for (int i = WarmUp ? -1 : 0; i < Runs; ++i) {
        auto object = Make();
        const auto t0 = std::chrono::steady_clock::now();
        Fn(*object);
        const auto t1 = std::chrono::steady_clock::now();
        if (i >= 0) seconds.push_back(std::chrono::duration<double>(t1 - t0).count());
        object.reset();
        QCoreApplication::processEvents();
    }
    return seconds;
}

// Qt's HTML import warns once per colour it cannot read; the count is
// reported instead of the messages.
int g_qtWarnings = 0;
void CountMessages(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
    if (Type == QtDebugMsg || Type == QtWarningMsg || Type == QtInfoMsg) {
        ++g_qtWarnings;
        return;
    }
    std::cerr << Message.toStdString() << "\n";
}

void Row(const std::string& Label, size_t Bytes, double Seconds, const std::string& Note = "") {
    std::cout << "  " << std::left << std::setw(34) << Label << std::right << std::setw(9) << std::setprecision(1)
              << MBPerSecond(Bytes, Seconds) << " MB/s " << std::setw(9) << std::setprecision(3) << Seconds << " s"
              << Note << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(CountMessages);
    QApplication app(argc, argv);

    int runs = 3;
    double htmlMaxMB = 1;
    std::vector<std::string> files;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        if (a == "--runs" && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (a == "--html-max-mb" && i + 1 < args.size())
            htmlMaxMB = args[++i].toDouble();
        else
            files.push_back(a.toStdString());
    }
    if (files.empty()) {
        std::cerr << "usage: tarnock_bench_qt [--runs N] [--html-max-mb M] FILE...\n";
        return 2;
    }

    bool allMet = true;
    std::string notShown;
    double boundSeconds = 0;  // Qt's import of the largest document measured so far
    std::string boundFile;
    for (const auto& file : files) {
        const std::string rtf = ReadWholeFile(file);
        const double mb = rtf.size() / kMegabyte;
        // Large documents take seconds a run: fewer runs, no warm-up.
        const int fileRuns = std::clamp(int(20 / std::max(mb, 0.01)), 1, runs);
        const bool warmUp = mb <= 10;
        std::cout << "== " << file << ": " << std::fixed << std::setprecision(2) << mb << " MB, " << fileRuns
                  << (fileRuns == 1 ? " run" : " runs") << std::endl;

        const double richEdit = Median(TimeFresh(
            fileRuns, warmUp, [] { return std::make_unique<TRichEdit>(); },
            [&](TRichEdit& Edit) { Edit.SetRTF(rtf); }));
        Row("TRichEdit::SetRTF", rtf.size(), richEdit);

        if (mb <= htmlMaxMB * 1.001) {
            const bool slow = mb > 0.3;
            std::string html;
            {
                TTarnock tarnock;
                SetUpAsDemo(tarnock, DemoOptions());
                tarnock.ConvertRTFString(rtf, html);
            }
            const double setHtml = Median(TimeFresh(
                slow ? 1 : fileRuns, warmUp && !slow, [] { return std::make_unique<QTextDocument>(); },
                [&](QTextDocument& Doc) { Doc.setHtml(QString::fromLatin1(html.data(), qsizetype(html.size()))); }));
            std::ostringstream note;
            note << "   (its HTML: " << std::setprecision(2) << html.size() / kMegabyte << " MB)";
            Row("QTextDocument::setHtml", rtf.size(), setHtml, note.str());
            const bool met = richEdit <= setHtml;
            allMet = allMet && met;
            std::cout << "  rich edit time / setHtml time   " << std::setw(8) << std::setprecision(2)
                      << richEdit / setHtml << "   " << (met ? "met" : "MISSED") << "\n";
            boundSeconds = setHtml;
            boundFile = file;
        } else if (boundSeconds > 0) {
            const bool met = richEdit <= boundSeconds;
            if (!met) notShown += " " + file;
            std::cout << "  QTextDocument::setHtml not run (above " << htmlMaxMB << " MB); it took "
                      << std::setprecision(3) << boundSeconds << " s already for " << boundFile << ": "
                      << (met ? "met" : "not shown") << "\n";
        } else {
            notShown += " " + file;
            std::cout << "  QTextDocument::setHtml not run (above " << htmlMaxMB << " MB)\n";
        }
        std::cout.flush();
    }
    std::cout << "\nTarget: rich edit read <= Qt setHtml: " << (allMet ? "met" : "MISSED")
              << (notShown.empty() ? "" : "; not shown for" + notShown) << " (" << g_qtWarnings
              << " Qt warnings while importing, not shown)\n";
    return 0;
}
