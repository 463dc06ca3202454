// tarnock_bench_qt: reading each RTF file into the rich edit control
// (TRichEdit::SetRTF) next to Qt's own import of the converter's HTML for the
// same document (QTextDocument::setHtml), median of several runs. Both figures
// are MB/s of the RTF document, so they compare directly; the target is that
// the rich edit takes no longer than Qt's HTML import.
//
//   tarnock_bench_qt [--runs N] [--max-mb M] FILE...
//
// Files above M megabytes (default: no limit) are skipped.
#include "BenchCommon.h"
#include "RichEdit.h"

#include <QApplication>
#include <QTextDocument>

#include <cstdlib>
#include <iomanip>
#include <iostream>

using namespace tarnock;
using namespace tarnock::bench;

namespace {

// Seconds of Fn, each run on a fresh object made by Make outside the timing.
template <class TMake, class TFn>
std::vector<double> TimeFresh(int Runs, TMake&& Make, TFn&& Fn) {
    std::vector<double> seconds;
    for (int i = 0; i <= Runs; ++i) {  // run 0 is the warm-up
        auto object = Make();
        const auto t0 = std::chrono::steady_clock::now();
        Fn(*object);
        const auto t1 = std::chrono::steady_clock::now();
        if (i > 0) seconds.push_back(std::chrono::duration<double>(t1 - t0).count());
        QCoreApplication::processEvents();
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    int runs = 3;
    double maxMB = 0;
    std::vector<std::string> files;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        if ((a == "--runs" || a == "--max-mb") && i + 1 < args.size()) {
            if (a == "--runs")
                runs = std::max(1, args[++i].toInt());
            else
                maxMB = args[++i].toDouble();
        } else {
            files.push_back(a.toStdString());
        }
    }
    if (files.empty()) {
        std::cerr << "usage: tarnock_bench_qt [--runs N] [--max-mb M] FILE...\n";
        return 2;
    }

    bool allMet = true, anyMeasured = false;
    for (const auto& file : files) {
        const std::string rtf = ReadWholeFile(file);
        const double mb = rtf.size() / kMegabyte;
        std::cout << "== " << file << ": " << std::fixed << std::setprecision(2) << mb << " MB, " << runs << " runs"
                  << std::endl;
        if (maxMB > 0 && mb > maxMB) {
            std::cout << "  skipped (above " << maxMB << " MB)\n";
            continue;
        }
        std::string html;
        {
            TTarnock tarnock;
            SetUpAsDemo(tarnock, DemoOptions());
            tarnock.ConvertRTFString(rtf, html);
        }

        const double richEdit = Median(TimeFresh(
            runs, [] { return std::make_unique<TRichEdit>(); }, [&](TRichEdit& Edit) { Edit.SetRTF(rtf); }));
        const double setHtml = Median(TimeFresh(
            runs, [] { return std::make_unique<QTextDocument>(); },
            [&](QTextDocument& Doc) { Doc.setHtml(QString::fromLatin1(html.data(), qsizetype(html.size()))); }));

        const bool met = richEdit <= setHtml;
        allMet = allMet && met;
        anyMeasured = true;
        std::cout << "  " << std::left << std::setw(34) << "TRichEdit::SetRTF" << std::right << std::setw(9)
                  << std::setprecision(1) << MBPerSecond(rtf.size(), richEdit) << " MB/s   " << std::setprecision(3)
                  << richEdit << " s\n";
        std::cout << "  " << std::left << std::setw(34) << "QTextDocument::setHtml (its HTML)" << std::right
                  << std::setw(9) << std::setprecision(1) << MBPerSecond(rtf.size(), setHtml) << " MB/s   "
                  << std::setprecision(3) << setHtml << " s   (HTML " << std::setprecision(1)
                  << html.size() / kMegabyte << " MB)\n";
        std::cout << "  rich edit time / setHtml time      " << std::setprecision(2) << richEdit / setHtml << "   "
                  << (met ? "met" : "MISSED") << "\n";
        std::cout.flush();
    }
    if (anyMeasured)
        std::cout << "\nTarget: rich edit read <= Qt setHtml at every size measured: " << (allMet ? "met" : "MISSED")
                  << "\n";
    return 0;
}
