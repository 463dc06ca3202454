// Loads the RTF file named first into the installed rich edit control, with
// the context menu attached, and converts the control's content to HTML on
// standard output.
#include "RichEdit.h"
#include "RichPopup.h"
#include "cTarnock.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) return 2;
    using namespace tarnock;
    TRichEdit edit;
    TRichPopUpMenu menu;
    edit.SetPopupMenu(&menu);
    TTarnock converter;
    converter.SetOptions({toWrapHTML, toUseColors});
    std::string html;
    try {
        edit.LoadFromFile(argv[1]);
        converter.ConvertRichEdit(edit, html);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qt_consumer: %s\n", e.what());
        return 1;
    }
    std::fwrite(html.data(), 1, html.size(), stdout);
    return 0;
}
