// Unit appfrm: the main window TForm1 of the demo program "Tarnock Converter".
//
// One window around one converter, Tarnock1. The user opens an RTF file, sees
// it rendered (RichEdit1) and as raw code (rtfRTF), ticks options, converts it
// into "tarnock_tmp.html" in the current directory, reads the HTML source
// (memHTML) and opens the file in the default browser. ProgressBar1 and the
// status line follow a conversion; btnConvert turns into "Stop" while one runs.
//
// Every control carries its name as its Qt object name. Handlers are public
// members named after the control and the event (btnConvertClick); the Qt
// signals reach them through Handle(), which stands for the application's
// default report: a failure that leaves a handler shows a message box with
// its message and the program goes on.
//
// The conversion runs on the GUI thread. While it runs, the converter lets
// the Qt event loop process pending events (a few milliseconds apart), so the
// window stays live and a click on "Stop" reaches the progress handler.
//
// The outside world is reached through a few replaceable functions, so a test
// can drive the window without modal dialogs: ExecuteOpenDialog, MessageBox,
// OpenURL and ParamStrs.
#pragma once

#include "DemoControls.h"
#include "RichEdit.h"
#include "RichPopup.h"
#include "cTarnock.h"

#include <QMainWindow>
#include <QUrl>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QCloseEvent;
class QFileDialog;
class QFontDialog;
class QFrame;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QStatusBar;
class QTabWidget;
class QTimer;

namespace tarnock {

enum TMessageKind {
    mkInformation,  // a note with one OK button
    mkError,        // the application's report of a failure
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* Parent = nullptr);
    ~TForm1() override;

    // ---- Controls, by their names ------------------------------------------
    QStatusBar* StatusBar1;
    QFrame* TPanel1;
    QPushButton* Button3;     // "Open"
    QPushButton* btnConvert;  // "Convert" / "Stop"
    QPushButton* btnView;     // "View"
    QPushButton* Button4;     // "Exit"
    QLabel* Label4;           // "Tarnock Options:"
    QCheckBox* cbxUseColors;
    QCheckBox* cbxUseDefaultFont;
    QCheckBox* cbxUseTitle;
    QCheckBox* cbxWrapHTML;
    QCheckBox* CheckBox1;  // "Optimize"
    QCheckBox* cbxProcessFontFace;
    QCheckBox* CheckBox7;  // "ProcessFontSize"
    QCheckBox* cbxMoreCompatible;
    QCheckBox* cbxHyperlinks;
    QCheckBox* cbxCloseTags;  // "NoClosingTags"
    QCheckBox* cbxNoISOCodes;
    QCheckBox* cbxTextOnly;
    QCheckBox* cbxUseCSS;
    QCheckBox* cbxUsePar;
    QCheckBox* cbxUseTemplate;
    QCheckBox* cbxEmbeddedHTML;
    QCheckBox* cbxPictures;
    QCheckBox* cbxTables;
    QLabel* Label5;  // "Tabwidth"
    QLineEdit* Edit1;
    TUpDown* UpDown1;
    QCheckBox* CheckBox10;  // "Auto Refresh"
    TLinkLabel* Label2;     // the maker's page
    QProgressBar* ProgressBar1;

    QTabWidget* pgcMain;
    QWidget* tbsAbout;
    TRichEdit* rtfAbout;
    QWidget* tbsRichEdit;
    TNote* Memo3;
    TRichEdit* RichEdit1;
    QWidget* TabSheet2;
    TNote* Memo4;
    TRichEdit* memHTML;
    QWidget* TabSheet3;
    TNote* Memo5;
    QPlainTextEdit* Memo2;  // the template
    QWidget* TabSheet4;
    TNote* Memo6;
    TRichEdit* rtfRTF;
    QWidget* TabSheet1;
    QPlainTextEdit* memTokenlist;

    // ---- Components without a place on screen -------------------------------
    QFileDialog* openRTF;
    QFontDialog* FontDialog1;  // tied to nothing
    QTimer* Timer1;
    TRichPopUpMenu* RichPop1;
    std::unique_ptr<TTarnock> Tarnock1;

    // ---- The outside world (replaceable) ------------------------------------
    // Shows openRTF; the chosen path, or empty when the user cancels.
    std::function<std::string()> ExecuteOpenDialog;
    // Shows a modal message box with one OK button.
    std::function<void(TMessageKind Kind, const std::string& Text)> MessageBox;
    // Hands a file or web address to the desktop's default handler.
    std::function<void(const QUrl& Url)> OpenURL;
    // The command-line arguments after the program name.
    std::vector<std::string> ParamStrs;

    // ---- Handlers ------------------------------------------------------------
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void Timer1Timer(QObject* Sender);
    void Button3Click(QObject* Sender);
    void btnConvertClick(QObject* Sender);
    void Tarnock1Progress(TComponent* Sender, int32_t Position, bool& Continue);
    void btnViewClick(QObject* Sender);
    void Button4Click(QObject* Sender);
    void CheckBoxClick(QObject* Sender);
    void Edit1Change(QObject* Sender);
    void RichEdit1Change(QObject* Sender);
    void Label2Click(QObject* Sender);
    void AppHint(QObject* Sender);

    // Puts Text into the status line.
    void ShowStatus(const std::string& Text);
    // The application's default report of a failure that left a handler.
    void ShowException(const std::exception& E);

    // The application's current hint; AppHint shows its long part.
    const std::string& ApplicationHint() const { return FApplicationHint; }
    void SetApplicationHint(const std::string& Hint);
    // The maker's web page: the setting "MakerPage" of the program's Qt
    // settings; by default the project's README (see MakerPageDefault).
    static std::string MakerPageAddress();
    static std::string MakerPageDefault();
    // Whether a conversion is running inside btnConvertClick.
    bool Converting() const { return FConverting; }

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateControls();
    QWidget* CreatePanel();
    QWidget* CreatePage(QWidget*& Page, const char* Name, TNote*& Note, const char* NoteName,
                        const std::vector<const char*>& NoteLines, QWidget* Main);
    QCheckBox* AddOptionBox(const char* Name, const char* Caption, const char* Hint, bool Ticked, int Ordinal);
    void ConnectHandlers();
    // Runs one handler as the application runs it: a failure that leaves it
    // goes to the default report.
    template <typename F>
    void Handle(F&& Handler);

    struct TOptionBox {
        QCheckBox* Box;
        TTarnockOption Option;
    };
    std::vector<TOptionBox> FOptionBoxes;  // in the order they are applied
    std::string FApplicationHint;
    bool FConverting = false;      // btnConvertClick is converting
    bool FStopPressed = false;     // the button was pressed while a conversion ran
    int FLastPosition = -1;        // the last progress report of the running conversion
    bool FCloseRequested = false;  // the window is to close once the conversion ends
};

// Hides what a closed dialog may leave on screen (its completer's popup).
void HideDialogPopups(QWidget* Dialog);

// State of the unit, outside the window.
extern TForm1* Form1;
// Set by a stop request, read by the progress handler, cleared at the start of
// every click on the Convert button.
extern bool StopRequested;
// The RTF file last chosen in the open dialog or named on the command line.
extern std::string CurrentFileName;

// The window's fixed texts.
inline constexpr const char* kTemplate =
    "<table BORDER=0 CELLSPACING=0 CELLPADDING=4 COLS=1 WIDTH=\"100%\" BGCOLOR=\"#000099\"><tr><td "
    "BGCOLOR=\"#000099\"><table BORDER=0 CELLSPACING=0 CELLPADDING=4 WIDTH=\"100%\" BGCOLOR=\"#FFFFFF\" ><tr><td "
    "BGCOLOR=\"#000099\"></td><td BGCOLOR=\"#000099\"><center><b><font face=\"Tahoma\"><font "
    "color=\"#FFFFFF\"><font size=-1>Tarnock</font><sup><font size=-2>TM</font></sup><font size=-1> example "
    "file</font></font></font></b></center></td><td BGCOLOR=\"#000099\"></td></tr></table></td></tr><tr><td><table "
    "BORDER=0 CELLPADDING=8 COLS=1 WIDTH=\"100%\" BGCOLOR=\"#FFFFFF\"><tr><td>%HTML%</td></tr></table></td></tr></"
    "table>";
inline constexpr const char* kHTMLFileName = "tarnock_tmp.html";
inline constexpr const char* kAboutFileName = "About Tarnock.rtf";
inline constexpr const char* kApplicationTitle = "Tarnock Converter";
inline constexpr const char* kPicturesNote =
    "Using ConvertRTFFile method. Note:\r\nresult does not look good in all browsers.";

}  // namespace tarnock
