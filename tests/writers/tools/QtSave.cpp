// Saves a Markdown or HTML file as RTF the way the Qt rich edit controls save
// their content (qtrtf::WriteRtf on the control's QTextDocument), so that the
// multi-writer set holds a document of this project's own writer too.
//
//   writers_qt_save IN.md|IN.html OUT.rtf      (QT_QPA_PLATFORM=offscreen)
#include "QtRtf.h"

#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QTextDocument>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    // A QTextDocument lays out text with the application's fonts.
    QGuiApplication App(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: writers_qt_save IN.md|IN.html OUT.rtf\n");
        return 2;
    }
    QFile In(QString::fromLocal8Bit(argv[1]));
    if (!In.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "writers_qt_save: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString Source = QString::fromUtf8(In.readAll());
    QTextDocument Document;
    if (In.fileName().endsWith(QStringLiteral(".md")))
        Document.setMarkdown(Source);
    else
        Document.setHtml(Source);
    const std::string Rtf = tarnock::qtrtf::WriteRtf(Document);
    std::ofstream Out(argv[2], std::ios::binary);
    Out << Rtf;
    if (!Out.flush()) {
        std::fprintf(stderr, "writers_qt_save: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
