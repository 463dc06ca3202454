// The main window of "Tarnock Converter": its controls, its handlers and the
// glue between the converter's message processing and the Qt event loop.
#include "appfrm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCompleter>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace tarnock {

TForm1* Form1 = nullptr;
bool StopRequested = false;
std::string CurrentFileName;

namespace {

// How often a running conversion lets the event loop run. The converter asks
// on every body character; the clock is read only every kClockStride asks, and
// the events run when kEventInterval has passed since they last ran.
constexpr auto kEventInterval = std::chrono::milliseconds(5);
constexpr unsigned kClockStride = 256;

// The height of an option box: eighteen of them, the buttons and the rest
// fit the panel at the window's first size (589 pixels high) with the
// desktop's usual fonts. A taller font makes the panel scroll instead.
constexpr int kOptionBoxHeight = 17;

// Said after the "generated" text when a stop request cut the run short.
constexpr const char* kPartialNote = " (stopped by user: the HTML is partial)";

void ProcessQtEvents(void*) {
    static unsigned Asks = 0;
    static std::chrono::steady_clock::time_point Last{};
    if (++Asks % kClockStride != 1) return;
    if (std::chrono::steady_clock::now() - Last < kEventInterval) return;
    QCoreApplication::processEvents();
    Last = std::chrono::steady_clock::now();  // a handler may have taken long (a message box)
}

// File names and messages are bytes in the local encoding; so are paths.
QString Q(const std::string& S) { return QString::fromLocal8Bit(S); }
std::string Local(const QString& S) { return S.toLocal8Bit().toStdString(); }

// The text after the first "|", or the whole hint when it has none.
std::string LongHint(const std::string& Hint) {
    const auto Bar = Hint.find('|');
    return Bar == std::string::npos ? Hint : Hint.substr(Bar + 1);
}

QFont CourierNew13() {
    QFont Font(QStringLiteral("Courier New"));
    Font.setStyleHint(QFont::TypeWriter);
    Font.setPixelSize(13);
    return Font;
}

TRichEdit* MakeRichEdit(const char* Name) {
    auto* Edit = new TRichEdit;
    Edit->setObjectName(QString::fromLatin1(Name));
    Edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return Edit;
}

QPushButton* MakeButton(const char* Name, const char* Caption, const char* Hint) {
    auto* Button = new QPushButton(QString::fromLatin1(Caption));
    Button->setObjectName(QString::fromLatin1(Name));
    Button->setStatusTip(QString::fromLatin1(Hint));
    Button->setFixedSize(112, 25);
    return Button;
}

// A document of the program: beside it (where the build puts one), else in the
// data folder of an installed program; the path beside it when neither has it.
QString DocumentPath(const QString& Name) {
    const QString Beside = QDir(QCoreApplication::applicationDirPath()).filePath(Name);
#ifdef TARNOCK_DATA_DIR
    const QString Installed = QDir(QStringLiteral(TARNOCK_DATA_DIR)).filePath(Name);
    if (!QFileInfo(Beside).isFile() && QFileInfo(Installed).isFile()) return Installed;
#endif
    return Beside;
}

}  // namespace

void HideDialogPopups(QWidget* Dialog) {
    // The file-name box's suggestion list is a window of its own; closing the
    // dialog with Enter or a double click leaves it shown until the mouse
    // moves, over a window it no longer belongs to.
    for (QCompleter* Completer : Dialog->findChildren<QCompleter*>())
        if (QAbstractItemView* Popup = Completer->popup(); Popup && Popup->isVisible()) Popup->hide();
}

// ---- TForm1: construction --------------------------------------------------------

TForm1::TForm1(QWidget* Parent) : QMainWindow(Parent) {
    setObjectName(QStringLiteral("Form1"));

    // The converter with its stored settings.
    Tarnock1 = std::make_unique<TTarnock>(nullptr);
    Tarnock1->SetName("Tarnock1");
    {
        TStringList Body;
        Body.Add("BGCOLOR=#CCCCCC");
        Tarnock1->SetBodyOptions(Body);
    }
    Tarnock1->DefaultFontName = "Arial,Helvetica";
    Tarnock1->DefaultFontSize = 10;
    Tarnock1->FailIfFileExists = false;
    Tarnock1->MetaContentType = "text/html;CHARSET=iso8859-1";
    Tarnock1->SetOptions({toProcessFontFace, toProcessFontSize});
    Tarnock1->TabWidth = 0;
    Tarnock1->OnProgress = [this](TComponent* Sender, int32_t Position, bool& Continue) {
        Tarnock1Progress(Sender, Position, Continue);
    };

    CreateControls();
    ConnectHandlers();

    // The outside world, as the desktop offers it.
    ExecuteOpenDialog = [this]() -> std::string {
        const bool Accepted = openRTF->exec() == QDialog::Accepted;
        HideDialogPopups(openRTF);
        if (!Accepted || openRTF->selectedFiles().isEmpty()) return {};
        return Local(openRTF->selectedFiles().constFirst());
    };
    MessageBox = [this](TMessageKind Kind, const std::string& Text) {
        QString Shown = Q(Text);
        Shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QString Title = QCoreApplication::applicationName();
        if (Kind == mkError)
            QMessageBox::critical(this, Title, Shown);
        else
            QMessageBox::information(this, Title, Shown);
    };
    OpenURL = [](const QUrl& Url) { QDesktopServices::openUrl(Url); };
    const QStringList Args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < Args.size(); ++i) ParamStrs.push_back(Local(Args[i]));

    // A running conversion lets the window's events run.
    SetProcessMessagesHook(&ProcessQtEvents, nullptr);
    // Failures that leave a control's own event handlers (such as the context
    // menu's) reach the same report as the window's.
    SetApplicationExceptionReport([this](const std::string& Message) {
        if (MessageBox) MessageBox(mkError, Message);
    });

    FormCreate(this);
}

TForm1::~TForm1() {
    SetProcessMessagesHook(nullptr, nullptr);
    SetApplicationExceptionReport(nullptr);
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::CreateControls() {
    QFont Tahoma(QStringLiteral("Tahoma"));
    Tahoma.setPixelSize(11);
    setFont(Tahoma);
    QPalette Palette = palette();
    Palette.setColor(QPalette::Window, Palette.color(QPalette::Button));
    setPalette(Palette);
    resize(625, 589);
    setMinimumSize(400, 420);
    if (const QScreen* Screen = QGuiApplication::primaryScreen())
        move(Screen->availableGeometry().center() - rect().center());

    StatusBar1 = new QStatusBar;
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);

    // The pages.
    pgcMain = new QTabWidget;
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    pgcMain->setMinimumWidth(280);

    rtfAbout = MakeRichEdit("rtfAbout");
    tbsAbout = new QWidget;
    tbsAbout->setObjectName(QStringLiteral("tbsAbout"));
    {
        auto* Layout = new QVBoxLayout(tbsAbout);
        Layout->setContentsMargins(0, 0, 0, 0);
        Layout->addWidget(rtfAbout);
    }
    pgcMain->addTab(tbsAbout, QStringLiteral("About Tarnock..."));

    RichEdit1 = MakeRichEdit("RichEdit1");
    RichEdit1->setStatusTip(QStringLiteral("RichEdit"));
    pgcMain->addTab(CreatePage(tbsRichEdit, "tbsRichEdit", Memo3, "Memo3",
                               {"This page displays the RTF file in a TRichEdit control. To generate HTML code, ",
                                "click on \"Convert\". Note that you can edit the text in this window using the "
                                "context menu ",
                                "(free RichPop component)."},
                               RichEdit1),
                    QStringLiteral("RichEdit"));

    memHTML = MakeRichEdit("memHTML");
    memHTML->SetPlainText(true);
    memHTML->SetReadOnly(true);
    memHTML->setFont(CourierNew13());
    memHTML->setStatusTip(QStringLiteral("HTML code"));
    pgcMain->addTab(CreatePage(TabSheet2, "TabSheet2", Memo4, "Memo4",
                               {"This page displays the generated HTML source. ",
                                "To display the HTML file in your default browser, just click the \"View\" button."},
                               memHTML),
                    QStringLiteral("HTML"));

    Memo2 = new QPlainTextEdit;
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setStatusTip(QStringLiteral("Template"));
    pgcMain->addTab(CreatePage(TabSheet3, "TabSheet3", Memo5, "Memo5",
                               {"Tarnock uses this HTML template to add a standard background.",
                                "If you modify it, do not delete the \"%HTML%\" keyword."},
                               Memo2),
                    QStringLiteral("Template"));

    rtfRTF = MakeRichEdit("rtfRTF");
    rtfRTF->SetPlainText(true);
    rtfRTF->SetReadOnly(true);
    rtfRTF->setFont(CourierNew13());
    rtfRTF->setStatusTip(QStringLiteral("RTF code"));
    pgcMain->addTab(CreatePage(TabSheet4, "TabSheet4", Memo6, "Memo6",
                               {"This page displays the source RTF code.",
                                "Note that this is the RTF code in the RTF file. After loading it into a RichEdit "
                                "component, ",
                                "the RTF code in memory is not the same!"},
                               rtfRTF),
                    QStringLiteral("RTF code"));

    memTokenlist = new QPlainTextEdit(QStringLiteral("memTokenlist"));
    memTokenlist->setObjectName(QStringLiteral("memTokenlist"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    {
        auto* Layout = new QVBoxLayout(TabSheet1);
        Layout->setContentsMargins(0, 0, 0, 0);
        Layout->addWidget(memTokenlist);
    }
    pgcMain->addTab(TabSheet1, QStringLiteral("Token List"));

    auto* Central = new QWidget;
    Central->setObjectName(QStringLiteral("Central"));
    auto* Layout = new QHBoxLayout(Central);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(pgcMain, 1);
    // The panel keeps its width and scrolls when the window is too short for it.
    Layout->addWidget(new TScrollColumn(CreatePanel()));
    setCentralWidget(Central);

    // Components without a place on screen.
    openRTF = new QFileDialog(this);
    openRTF->setObjectName(QStringLiteral("openRTF"));
    openRTF->setNameFilter(QStringLiteral("Rich Text Files (*.rtf)"));
    openRTF->setDefaultSuffix(QStringLiteral("rtf"));
    openRTF->setFileMode(QFileDialog::ExistingFile);  // the chosen file must exist
    openRTF->setAcceptMode(QFileDialog::AcceptOpen);
    openRTF->selectFile(QStringLiteral("test.rtf"));

    FontDialog1 = new QFontDialog(this);
    FontDialog1->setObjectName(QStringLiteral("FontDialog1"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(700);
    Timer1->setSingleShot(true);

    RichPop1 = new TRichPopUpMenu(this);
    RichPop1->setObjectName(QStringLiteral("RichPop1"));
    RichPop1->Language = roEnglish;
    RichPop1->Loaded();
    RichEdit1->SetPopupMenu(RichPop1);
}

void TForm1::keyPressEvent(QKeyEvent* Event) {
    // Keys the focused control leaves alone come here: Enter is the default
    // button "Open" (a focused button takes it for itself), Esc the cancel
    // button "Exit".
    switch (Event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (Event->modifiers() & ~Qt::KeypadModifier) break;
            if (auto* Focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
                Focused && isAncestorOf(Focused))
                Focused->click();
            else
                Button3->click();
            return;
        case Qt::Key_Escape:
            if (Event->modifiers() != Qt::NoModifier) break;
            Button4->click();
            return;
        default: break;
    }
    QMainWindow::keyPressEvent(Event);
}

QWidget* TForm1::CreatePage(QWidget*& Page, const char* Name, TNote*& Note, const char* NoteName,
                            const std::vector<const char*>& NoteLines, QWidget* Main) {
    Page = new QWidget;
    Page->setObjectName(QString::fromLatin1(Name));
    Note = new TNote(NoteLines);
    Note->setObjectName(QString::fromLatin1(NoteName));
    auto* Layout = new QVBoxLayout(Page);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(Note);
    Layout->addWidget(Main, 1);
    return Page;
}

QCheckBox* TForm1::AddOptionBox(const char* Name, const char* Caption, const char* Hint, bool Ticked, int Ordinal) {
    auto* Box = new QCheckBox(QString::fromLatin1(Caption));
    Box->setFixedHeight(std::min(Box->sizeHint().height(), kOptionBoxHeight));
    Box->setObjectName(QString::fromLatin1(Name));
    Box->setStatusTip(QString::fromLatin1(Hint));
    Box->setChecked(Ticked);
    Box->setProperty("Ordinal", Ordinal);
    return Box;
}

QWidget* TForm1::CreatePanel() {
    TPanel1 = new QFrame;
    TPanel1->setObjectName(QStringLiteral("TPanel1"));
    TPanel1->setFrameShape(QFrame::NoFrame);
    TPanel1->setFixedWidth(123);
    TPanel1->setMinimumHeight(536);

    Button3 = MakeButton("Button3", "Open", "Open a RTF file");
    Button3->setDefault(true);
    btnConvert = MakeButton("btnConvert", "Convert", "Convert to HTML");
    btnView = MakeButton("btnView", "View", "View in Browser");
    Button4 = MakeButton("Button4", "Exit", "Close program");

    Label4 = new QLabel(QStringLiteral("Tarnock Options:"));
    Label4->setObjectName(QStringLiteral("Label4"));
    QFont Bold = Label4->font();
    Bold.setBold(true);
    Label4->setFont(Bold);

    // In their order on screen.
    cbxUseColors = AddOptionBox("cbxUseColors", "UseColors", "Create COLOR tags", true, toUseColors);
    cbxUseDefaultFont =
        AddOptionBox("cbxUseDefaultFont", "UseDefaultFont", "create a default <FONT> tag", true, toUseDefaultFont);
    cbxUseTitle = AddOptionBox("cbxUseTitle", "UseTitle", "Create a <TITLE> tag", true, toUseTitle);
    cbxWrapHTML = AddOptionBox("cbxWrapHTML", "WrapHTML", "Create <HTML> and <BODY> tags", true, toWrapHTML);
    CheckBox1 = AddOptionBox("CheckBox1", "Optimize", "Reduce HTML file size", true, toOptimize);
    cbxProcessFontFace =
        AddOptionBox("cbxProcessFontFace", "ProcessFontFace", "Create <FONT FACE= tags>", true, toProcessFontFace);
    CheckBox7 = AddOptionBox("CheckBox7", "ProcessFontSize", "Create <Font Size...> tags", true, toProcessFontSize);
    cbxMoreCompatible =
        AddOptionBox("cbxMoreCompatible", "MoreCompatible", "Include alternate font names", true, toMoreCompatible);
    cbxHyperlinks = AddOptionBox("cbxHyperlinks", "Hyperlinks", "Convert hyperlinks", true, toHyperlinks);
    cbxCloseTags = AddOptionBox("cbxCloseTags", "NoClosingTags", "Do not try to close all tags", true, toNoClosingTags);
    cbxNoISOCodes = AddOptionBox("cbxNoISOCodes", "NoISOCodes", "Do not use ISO 8859-1 codes", false, toNoISOCodes);
    cbxTextOnly = AddOptionBox("cbxTextOnly", "TextOnly", "Only create TEXT, no  HTML", false, toTextOnly);
    cbxUseCSS = AddOptionBox("cbxUseCSS", "UseCSS", "Use Cascading Style Sheets", false, toUseCSS);
    cbxUsePar = AddOptionBox("cbxUsePar", "UsePar", "Use <P> tag instead of <BR>", false, toUsePar);
    cbxUseTemplate = AddOptionBox("cbxUseTemplate", "UseTemplate", "Process the HTML template", true, toUseTemplate);
    cbxEmbeddedHTML =
        AddOptionBox("cbxEmbeddedHTML", "EmbeddedHTML", "Process embedded HTML commands", true, toEmbeddedHTML);
    cbxPictures = AddOptionBox("cbxPictures", "Pictures", "Convert embedded pictures", false, toPictures);
    cbxTables =
        AddOptionBox("cbxTables", "Tables", "Convert tables (not supported by the converter)", false, toHTMLTables);

    // The order in which the ticks go into the converter. It differs from the
    // screen order; a refused option stops the rest, so the order matters.
    FOptionBoxes = {
        {CheckBox1, toOptimize},
        {cbxWrapHTML, toWrapHTML},
        {cbxUseColors, toUseColors},
        {cbxUseDefaultFont, toUseDefaultFont},
        {cbxUseTitle, toUseTitle},
        {cbxProcessFontFace, toProcessFontFace},
        {CheckBox7, toProcessFontSize},
        {cbxMoreCompatible, toMoreCompatible},
        {cbxHyperlinks, toHyperlinks},
        {cbxCloseTags, toNoClosingTags},
        {cbxNoISOCodes, toNoISOCodes},
        {cbxTextOnly, toTextOnly},
        {cbxUsePar, toUsePar},
        {cbxUseCSS, toUseCSS},
        {cbxEmbeddedHTML, toEmbeddedHTML},
        {cbxUseTemplate, toUseTemplate},
        {cbxPictures, toPictures},
        {cbxTables, toHTMLTables},
    };

    Label5 = new QLabel(QStringLiteral("Tabwidth"));
    Label5->setObjectName(QStringLiteral("Label5"));
    Edit1 = new QLineEdit(QStringLiteral("0"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setStatusTip(QStringLiteral("Replace <tab> by n spaces"));
    Edit1->setFixedWidth(40);
    UpDown1 = new TUpDown;
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->Min = 0;
    UpDown1->Max = 16;
    UpDown1->Wrap = false;
    UpDown1->SetAssociate(Edit1);
    UpDown1->SetPosition(0);

    CheckBox10 = new QCheckBox(QStringLiteral("Auto Refresh"));
    CheckBox10->setObjectName(QStringLiteral("CheckBox10"));
    CheckBox10->setStatusTip(QStringLiteral("Convert again after options changed"));
    CheckBox10->setChecked(true);

    Label2 = new TLinkLabel(QStringLiteral("Quarvel"));
    Label2->setObjectName(QStringLiteral("Label2"));
    {
        QPalette LinkPalette = Label2->palette();
        LinkPalette.setColor(QPalette::WindowText, QColor(0, 0, 128));  // navy
        Label2->setPalette(LinkPalette);
        QFont Underlined = Label2->font();
        Underlined.setUnderline(true);
        Label2->setFont(Underlined);
        Label2->setCursor(Qt::PointingHandCursor);
    }

    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(100);
    ProgressBar1->setFixedHeight(16);
    ProgressBar1->setTextVisible(false);

    auto* Controls = new QVBoxLayout;
    Controls->setContentsMargins(6, 6, 5, 4);
    Controls->setSpacing(0);
    for (QPushButton* Button : {Button3, btnConvert, btnView, Button4}) {
        Controls->addWidget(Button);
        Controls->addSpacing(4);
    }
    Controls->addSpacing(4);
    Controls->addWidget(Label4);
    Controls->addSpacing(2);
    for (QCheckBox* Box : {cbxUseColors, cbxUseDefaultFont, cbxUseTitle, cbxWrapHTML, CheckBox1, cbxProcessFontFace,
                           CheckBox7, cbxMoreCompatible, cbxHyperlinks, cbxCloseTags, cbxNoISOCodes, cbxTextOnly,
                           cbxUseCSS, cbxUsePar, cbxUseTemplate, cbxEmbeddedHTML, cbxPictures, cbxTables})
        Controls->addWidget(Box);
    Controls->addSpacing(6);
    Controls->addWidget(Label5);
    auto* TabRow = new QHBoxLayout;
    TabRow->setSpacing(0);
    TabRow->addWidget(Edit1);
    TabRow->addWidget(UpDown1);
    TabRow->addStretch(1);
    Controls->addLayout(TabRow);
    Controls->addSpacing(6);
    Controls->addWidget(CheckBox10);
    Controls->addSpacing(10);
    Controls->addWidget(Label2);
    Controls->addStretch(1);

    auto* Layout = new QVBoxLayout(TPanel1);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addLayout(Controls, 1);
    Layout->addWidget(ProgressBar1);
    // Never squeezed below what its controls need: the column around it
    // scrolls instead.
    TPanel1->setMinimumHeight(std::max(TPanel1->minimumHeight(), Layout->minimumSize().height()));
    return TPanel1;
}

template <typename F>
void TForm1::Handle(F&& Handler) {
    try {
        Handler();
    } catch (const std::exception& E) {
        ShowException(E);
    }
}

void TForm1::ConnectHandlers() {
    connect(Button3, &QPushButton::clicked, this, [this] { Handle([&] { Button3Click(Button3); }); });
    // A click pressed on "Stop" whose release comes after the run ended was
    // meant to stop that run: it starts no new one.
    connect(btnConvert, &QPushButton::pressed, this, [this] { FStopPressed = FConverting; });
    connect(btnConvert, &QPushButton::clicked, this, [this] {
        const bool late = FStopPressed && !FConverting;
        FStopPressed = false;
        if (!late) Handle([&] { btnConvertClick(btnConvert); });
    });
    connect(btnView, &QPushButton::clicked, this, [this] { Handle([&] { btnViewClick(btnView); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { Handle([&] { Button4Click(Button4); }); });
    for (const TOptionBox& Item : FOptionBoxes) {
        QCheckBox* Box = Item.Box;
        connect(Box, &QCheckBox::clicked, this, [this, Box] { Handle([&] { CheckBoxClick(Box); }); });
    }
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Handle([&] { Edit1Change(Edit1); }); });
    RichEdit1->OnChange = [this] { Handle([&] { RichEdit1Change(RichEdit1); }); };
    // A large file takes a while to show: the status line follows its load.
    for (TRichEdit* Edit : {RichEdit1, rtfRTF})
        Edit->OnLoadProgress = [this](int Percent) { ShowStatus("Loading: " + std::to_string(Percent) + "%"); };
    connect(Label2, &TLinkLabel::clicked, this, [this] { Handle([&] { Label2Click(Label2); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { Handle([&] { Timer1Timer(Timer1); }); });
}

// ---- The application's part ------------------------------------------------------

void TForm1::ShowStatus(const std::string& Text) { StatusBar1->showMessage(Q(Text)); }

void TForm1::ShowException(const std::exception& E) {
    const auto* Failure = dynamic_cast<const Exception*>(&E);
    if (MessageBox) MessageBox(mkError, Failure ? Failure->Message() : std::string(E.what()));
}

void TForm1::SetApplicationHint(const std::string& Hint) {
    if (Hint == FApplicationHint) return;
    FApplicationHint = Hint;
    Handle([&] { AppHint(qApp); });
}

bool TForm1::eventFilter(QObject* Watched, QEvent* Event) {
    // Qt tells the hint of the widget under the mouse (its status tip) when
    // the mouse enters it, and an empty one when it leaves.
    if (Event->type() == QEvent::StatusTip) {
        SetApplicationHint(Local(static_cast<QStatusTipEvent*>(Event)->tip()));
        return true;
    }
    return QMainWindow::eventFilter(Watched, Event);
}

std::string TForm1::MakerPageDefault() {
    return Local(QUrl::fromLocalFile(DocumentPath(QStringLiteral("README.md"))).toString());
}

std::string TForm1::MakerPageAddress() {
    const QSettings Settings(QStringLiteral("Tarnock"), QString::fromLatin1(kApplicationTitle));
    return Local(Settings.value(QStringLiteral("MakerPage"), Q(MakerPageDefault())).toString());
}

// ---- Window events ---------------------------------------------------------------

void TForm1::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    if (!Event->spontaneous()) Handle([&] { FormShow(this); });
}

void TForm1::closeEvent(QCloseEvent* Event) {
    if (FConverting) {
        // The conversion runs below this call: stop it, and close once it has
        // returned (btnConvertClick closes the window when it ends).
        StopRequested = true;
        FCloseRequested = true;
        Event->ignore();
        return;
    }
    QMainWindow::closeEvent(Event);
}

// ---- Handlers --------------------------------------------------------------------

void TForm1::FormCreate(QObject*) {
    setWindowTitle(Q("Tarnock Converter - " + Tarnock1->GetVersionText()));
    qApp->installEventFilter(this);  // AppHint follows the application's hint
    RichEdit1->Clear();
    rtfRTF->Clear();
    memHTML->Clear();
    CheckBoxClick(nullptr);
    pgcMain->setCurrentWidget(tbsAbout);
    // The about document lies in the current directory, or else beside the
    // program or in its data folder.
    std::string About = std::string("./") + kAboutFileName;
    if (!FileExists(About)) {
        const std::string Found = Local(DocumentPath(QString::fromLatin1(kAboutFileName)));
        if (FileExists(Found)) About = Found;
    }
    try {
        rtfAbout->LoadFromFile(About);
    } catch (const std::exception& E) {
        rtfAbout->Clear();
        rtfAbout->setPlainText(Q(E.what()));
    }
}

void TForm1::FormShow(QObject*) {
    Memo2->setPlainText(QString::fromLatin1(kTemplate));
    const QString Address = Q(MakerPageAddress());
    Label2->setStatusTip(Address);
    Label2->setToolTip(Address);
    openRTF->setWindowTitle(windowTitle());
    Timer1->start();
}

void TForm1::Timer1Timer(QObject*) {
    Timer1->stop();
    if (!ParamStrs.empty()) {
        CurrentFileName = ParamStrs[0];
        if (!CurrentFileName.empty()) {
            RichEdit1->LoadFromFile(CurrentFileName);
            rtfRTF->LoadFromFile(CurrentFileName);
            btnConvertClick(nullptr);
        }
    } else {
        Button3Click(nullptr);
    }
    if (btnConvert->isEnabled()) btnConvert->setFocus();
}

void TForm1::Button3Click(QObject*) {
    const std::string FileName = ExecuteOpenDialog ? ExecuteOpenDialog() : std::string();
    if (FileName.empty()) return;
    CurrentFileName = FileName;
    pgcMain->setCurrentWidget(tbsRichEdit);
    rtfRTF->LoadFromFile(FileName);
    RichEdit1->LoadFromFile(FileName);
    Tarnock1->Title = "Tarnock conversion of " + FileName;
    ShowStatus(FileName);
}

void TForm1::btnConvertClick(QObject*) {
    StopRequested = false;
    // While a conversion runs every click is a stop request, also after an
    // earlier stop request has set the caption back: the converter runs one
    // conversion at a time.
    if (btnConvert->text() != QLatin1String("Convert") || FConverting) {
        StopRequested = true;
        ShowStatus("Conversion stopped by user");
        ProgressBar1->setValue(0);
        btnConvert->setText(QStringLiteral("Convert"));
        return;
    }
    btnConvert->setText(QStringLiteral("Stop"));
    btnConvert->repaint();  // "Stop" shows before the editor's content is written
    FConverting = true;
    FLastPosition = -1;
    // Whatever way the handler ends, the button is "Convert" again, and a
    // close that came during the conversion is carried out.
    struct TConversionEnd {
        TForm1* Form;
        ~TConversionEnd() {
            Form->FConverting = false;
            Form->btnConvert->setText(QStringLiteral("Convert"));
            if (Form->FCloseRequested) {
                Form->FCloseRequested = false;
                QMetaObject::invokeMethod(Form, &QWidget::close, Qt::QueuedConnection);
            }
        }
    } End{this};

    QString Template = Memo2->toPlainText();
    Template.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    Tarnock1->Template = Template.toLatin1().toStdString();
    if (cbxPictures->isChecked() || cbxTables->isChecked()) {
        if (MessageBox) MessageBox(mkInformation, kPicturesNote);
        Tarnock1->ConvertRTFFile(CurrentFileName, kHTMLFileName);
    } else {
        Tarnock1->ConvertRichEditToFile(*RichEdit1, kHTMLFileName);
    }
    // A run that a stop request ended before its last report wrote what it had.
    const bool Partial = StopRequested && FLastPosition != 100;
    memHTML->LoadFromFile(kHTMLFileName);
    ShowStatus("File \"tarnock_tmp.html\" generated - processing time: " + std::to_string(Tarnock1->ConversionMSec()) +
               " msec" + (Partial ? kPartialNote : ""));
    btnConvert->setText(QStringLiteral("Convert"));
    btnView->setFocus();
}

void TForm1::Tarnock1Progress(TComponent*, int32_t Position, bool& Continue) {
    FLastPosition = Position;
    ProgressBar1->setValue(Position);
    ShowStatus(std::to_string(Position) + "% complete");
    if (StopRequested) Continue = false;
    if (StopRequested || Position == 100) btnConvert->setText(QStringLiteral("Convert"));
}

void TForm1::btnViewClick(QObject*) {
    if (OpenURL) OpenURL(QUrl::fromLocalFile(QDir::current().absoluteFilePath(QString::fromLatin1(kHTMLFileName))));
}

void TForm1::Button4Click(QObject*) { close(); }

void TForm1::CheckBoxClick(QObject* Sender) {
    for (const TOptionBox& Item : FOptionBoxes) Tarnock1->SetOption(Item.Option, Item.Box->isChecked());
    if (CheckBox10->isChecked() && Sender) btnConvertClick(Sender);
}

void TForm1::Edit1Change(QObject*) { Tarnock1->TabWidth = UpDown1->Position(); }

void TForm1::RichEdit1Change(QObject*) {}

void TForm1::Label2Click(QObject*) {
    if (OpenURL) OpenURL(QUrl::fromUserInput(Q(MakerPageAddress())));
}

void TForm1::AppHint(QObject*) { ShowStatus(LongHint(FApplicationHint)); }

}  // namespace tarnock
