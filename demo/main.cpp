// "Tarnock Converter": start-up of the demo program.
//
//   tarnock_demo [file.rtf]
//
// The optional first argument names an RTF file that is loaded and converted
// 700 ms after the window is shown; without one the open dialog comes up.
//
// TARNOCK_DEMO_SCREENSHOT=<file.png>: a mode for the documentation. Once the
// start-up conversion is done the HTML page is brought to the front, the
// window is saved as a PNG image into that file and the program ends.
// TARNOCK_DEMO_PAGE=<tab caption> brings that page to the front instead
// ("RichEdit", "RTF code", ...).
#include "appfrm.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(tarnock::kApplicationTitle));

    auto* Form = new tarnock::TForm1;
    tarnock::Form1 = Form;

    const QString Screenshot = qEnvironmentVariable("TARNOCK_DEMO_SCREENSHOT");
    if (!Screenshot.isEmpty()) {
        // No one is there to close a message box: messages go to stderr.
        Form->MessageBox = [](tarnock::TMessageKind, const std::string& Text) {
            std::fprintf(stderr, "tarnock_demo: %s\n", Text.c_str());
        };
        // The pointer away from the window, so its hints stay out of the
        // status line.
        if (const QScreen* Screen = QGuiApplication::primaryScreen()) QCursor::setPos(Screen->geometry().bottomRight());
        // Wait for the start-up conversion (the timer, then the conversion).
        auto* Poll = new QTimer(Form);
        QObject::connect(Poll, &QTimer::timeout, Form, [Form, Poll, Screenshot] {
            if (Form->Timer1->isActive() || Form->Converting() || Form->memHTML->document()->isEmpty()) return;
            Poll->stop();
            Form->pgcMain->setCurrentWidget(Form->TabSheet2);
            const QString Page = qEnvironmentVariable("TARNOCK_DEMO_PAGE");
            for (int Index = 0; Index < Form->pgcMain->count(); ++Index)
                if (Form->pgcMain->tabText(Index) == Page) Form->pgcMain->setCurrentIndex(Index);
            QTimer::singleShot(300, Form, [Form, Screenshot] {
                const bool Saved = Form->grab().save(Screenshot);
                QCoreApplication::exit(Saved ? 0 : 1);
            });
        });
        Poll->start(100);
    }

    Form->show();
    const int Result = Application.exec();
    delete Form;
    tarnock::Form1 = nullptr;
    return Result;
}
