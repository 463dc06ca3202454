#include "RichPopup.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdlib>

#include "DBRichEdit.h"

namespace tarnock {

namespace {

// Captions by item number; null marks a separator.
struct TCaption {
    const char* English;
    const char* German;
};

const TCaption Captions[] = {
    {nullptr, nullptr},  // no item 0
    {"Undo", "Rückgängig"},
    {nullptr, nullptr},
    {"Cut", "Ausschneiden"},
    {"Copy", "Kopieren"},
    {"Paste", "Einfügen"},
    {"Delete", "Löschen"},
    {"Select all", "Alles markieren"},
    {nullptr, nullptr},
    {"Font...", "Schriftart..."},
    {nullptr, nullptr},
    {"Bold", "Fett"},
    {"Underlined", "Unterstrichen"},
    {"Italic", "Kursiv"},
    {nullptr, nullptr},
    {"Align left", "Linksbündig"},
    {"Centered", "Zentriert"},
    {"Align Right", "Rechtsbündig"},
    {nullptr, nullptr},
    {"Bullet", "Aufzählung"},
};

// The numbers of the command items, and of those a data-aware control
// disables (plain-text mode or read-only) or hides (read-only).
const int CommandItems[] = {1, 3, 4, 5, 6, 7, 9, 11, 12, 13, 15, 16, 17, 19};
const int FormattingItems[] = {9, 11, 12, 13, 15, 16, 17, 19};
const int ReadOnlyHiddenItems[] = {8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// The data set behind a data-aware rich edit, or null when it has none.
TDataSet* DataSetOf(const TDBRichEdit* Control) {
    TDataSource* Source = Control->DataSource();
    return Source ? Source->DataSet() : nullptr;
}

// Enters edit state; entering it may reload the field into the control, so the
// selection is put back afterwards.
void EditKeepingSelection(TDBRichEdit* Control, TDataSet* DataSet) {
    const int Start = Control->SelStart();
    const int Length = Control->SelLength();
    DataSet->Edit();
    Control->SetSelStart(Start);
    Control->SetSelLength(Length);
}

// QFontDialog looks a font's style up by its name only, and QFont calls an
// upright normal font "Normal" where font files say "Book" or "Regular"; with
// no such name the dialog falls back on the family's first style, often an
// oblique or condensed one, and confirming it unchanged would restyle the
// text. So the dialog gets the family's own name of the style nearest in
// weight with the same slant (the plainest name when several match).
QFont WithFamilyStyleName(QFont Font) {
    const QString Family = Font.family();
    QString Best;
    int BestScore = 0;
    for (const QString& Style : QFontDatabase::styles(Family)) {
        if (QFontDatabase::italic(Family, Style) != Font.italic()) continue;
        const int Score = std::abs(QFontDatabase::weight(Family, Style) - Font.weight()) * 100 + int(Style.size());
        if (Best.isEmpty() || Score < BestScore) {
            Best = Style;
            BestScore = Score;
        }
    }
    if (!Best.isEmpty()) Font.setStyleName(Best);
    return Font;
}

// The font the dialog starts from. A family that is not installed would show
// as the dialog's own fallback in its plainest style, hiding that the text is
// bold or italic; so it shows as the family that actually draws it, in the
// text's own weight and slant.
QFont FontForDialog(QFont Font) {
    if (!QFontDatabase::hasFamily(Font.family())) Font.setFamily(QFontInfo(Font).family());
    return WithFamilyStyleName(Font);
}

// A font that sets only the properties in which Chosen differs from Shown, to
// be merged on a selection: a confirmed dialog changes what the person changed
// and leaves the rest of every character alone. Weight and slant stand for
// the style; a style name kept in the text would override the Bold and
// Italic commands later.
QFont FontChanges(const QFont& Shown, const QFont& Chosen) {
    QFont Changes;
    Changes.setResolveMask(0);
    if (Chosen.family() != Shown.family()) Changes.setFamily(Chosen.family());
    if (Chosen.pointSizeF() != Shown.pointSizeF()) Changes.setPointSizeF(Chosen.pointSizeF());
    if (Chosen.weight() != Shown.weight()) Changes.setWeight(Chosen.weight());
    if (Chosen.italic() != Shown.italic()) Changes.setItalic(Chosen.italic());
    if (Chosen.underline() != Shown.underline()) Changes.setUnderline(Chosen.underline());
    if (Chosen.strikeOut() != Shown.strikeOut()) Changes.setStrikeOut(Chosen.strikeOut());
    return Changes;
}

bool ClipboardHasText() {
    const QMimeData* Data = QGuiApplication::clipboard()->mimeData();
    return Data && Data->hasText();
}

}  // namespace

TRichPopUpMenu::TRichPopUpMenu(QWidget* Parent, bool Designing) : TPopupMenu(Parent), FDesigning(Designing) {
    ExecFontDialog = [](QFontDialog* Dialog) { return Dialog->exec() == QDialog::Accepted; };
}

TRichPopUpMenu::~TRichPopUpMenu() = default;

void TRichPopUpMenu::Loaded() {
    if (FDesigning || FBuilt) return;
    FBuilt = true;
    const bool German = Language == roGerman;
    if (!FontDialog) FontDialog = new QFontDialog(this);

    FAlignGroup = new QActionGroup(this);
    FAlignGroup->setExclusive(true);
    for (int No = 1; No <= ItemCount; ++No) {
        // The font command and the separator after it exist only with a dialog.
        if ((No == 9 || No == 10) && !FontDialog) continue;
        QAction* Action = new QAction(this);
        const TCaption& Caption = Captions[No];
        if (Caption.English)
            Action->setText(QString::fromUtf8(German ? Caption.German : Caption.English));
        else
            Action->setSeparator(true);
        FItems[No] = Action;
        addAction(Action);
    }
    for (int No : {11, 12, 13, 19}) FItems[No]->setCheckable(true);
    for (int No : {15, 16, 17}) {
        FItems[No]->setCheckable(true);
        FAlignGroup->addAction(FItems[No]);
    }
    FItems[15]->setChecked(true);

    auto Connect = [this](int No, void (TRichPopUpMenu::*Handler)()) {
        if (FItems[No]) connect(FItems[No], &QAction::triggered, this, Handler);
    };
    Connect(1, &TRichPopUpMenu::UndoClick);
    Connect(3, &TRichPopUpMenu::CutClick);
    Connect(4, &TRichPopUpMenu::CopyClick);
    Connect(5, &TRichPopUpMenu::PasteClick);
    Connect(6, &TRichPopUpMenu::DeleteClick);
    Connect(7, &TRichPopUpMenu::SelectAllClick);
    Connect(9, &TRichPopUpMenu::FontClick);
    Connect(11, &TRichPopUpMenu::BoldClick);
    Connect(12, &TRichPopUpMenu::UnderlineClick);
    Connect(13, &TRichPopUpMenu::ItalicClick);
    connect(FItems[15], &QAction::triggered, this, [this] { AlignClick(taLeftJustify, 15); });
    connect(FItems[16], &QAction::triggered, this, [this] { AlignClick(taCenter, 16); });
    connect(FItems[17], &QAction::triggered, this, [this] { AlignClick(taRightJustify, 17); });
    Connect(19, &TRichPopUpMenu::BulletClick);
}

QAction* TRichPopUpMenu::Item(int No) const { return No >= 1 && No <= ItemCount ? FItems[No] : nullptr; }

void TRichPopUpMenu::Popup(int X, int Y) {
    if (OnPopup) OnPopup(this);
    PrepareItems();
    TPopupMenu::Popup(X, Y);
}

void TRichPopUpMenu::DisableCommands() {
    for (int No : CommandItems)
        if (FItems[No]) FItems[No]->setEnabled(false);
}

void TRichPopUpMenu::PrepareItems() {
    FEditControl = PopupComponent();
    if (!FBuilt) return;

    TRichEdit* Rich = EditableControl();
    if (!Rich) {
        DisableCommands();
        return;
    }

    bool Writable = true;
    if (auto* DB = dynamic_cast<TDBRichEdit*>(Rich)) {
        TDataSet* DataSet = DataSetOf(DB);  // not null: EditableControl checked it
        const bool ReadOnly = DB->ReadOnly();
        if (!ReadOnly && DataSet->State() != dsEdit) EditKeepingSelection(DB, DataSet);
        for (int No : FormattingItems)
            if (FItems[No]) FItems[No]->setEnabled(!DB->PlainText() && !ReadOnly);
        for (int No : ReadOnlyHiddenItems)
            if (FItems[No]) FItems[No]->setVisible(!ReadOnly);
        Writable = !ReadOnly;
    } else {
        for (int No : FormattingItems)
            if (FItems[No]) FItems[No]->setEnabled(true);
        for (int No : ReadOnlyHiddenItems)
            if (FItems[No]) FItems[No]->setVisible(true);
    }

    const bool HasSelection = Rich->SelLength() > 0;
    FItems[1]->setEnabled(Rich->CanUndo() && Writable);
    FItems[3]->setEnabled(HasSelection && Writable);
    FItems[4]->setEnabled(HasSelection);
    FItems[5]->setEnabled(ClipboardHasText() && Writable);
    FItems[6]->setEnabled(HasSelection && Writable);
    FItems[7]->setEnabled(Rich->SelLength() < Rich->GetTextLen());

    const TFontStyles Style = Rich->SelStyle();
    FItems[11]->setChecked(Style.Contains(fsBold));
    FItems[12]->setChecked(Style.Contains(fsUnderline));
    FItems[13]->setChecked(Style.Contains(fsItalic));
    switch (Rich->ParagraphAlignment()) {
        case taLeftJustify: FItems[15]->setChecked(true); break;
        case taCenter: FItems[16]->setChecked(true); break;
        case taRightJustify: FItems[17]->setChecked(true); break;
    }
    FItems[19]->setChecked(Rich->ParagraphNumbering() != nsNone);
}

TRichEdit* TRichPopUpMenu::EditableControl() const {
    auto* Rich = dynamic_cast<TRichEdit*>(FEditControl.data());
    if (!Rich) return nullptr;
    if (auto* DB = dynamic_cast<TDBRichEdit*>(Rich); DB && !DataSetOf(DB)) return nullptr;
    return Rich;
}

void TRichPopUpMenu::UndoClick() {
    if (TRichEdit* Rich = EditableControl()) Rich->Undo();
}

void TRichPopUpMenu::CutClick() {
    if (TRichEdit* Rich = EditableControl()) Rich->CutToClipboard();
}

void TRichPopUpMenu::CopyClick() {
    if (TRichEdit* Rich = EditableControl()) Rich->CopyToClipboard();
}

void TRichPopUpMenu::PasteClick() {
    if (TRichEdit* Rich = EditableControl()) Rich->PasteFromClipboard();
}

void TRichPopUpMenu::DeleteClick() {
    if (TRichEdit* Rich = EditableControl()) Rich->ClearSelection();
}

void TRichPopUpMenu::SelectAllClick() {
    if (TRichEdit* Rich = EditableControl()) Rich->SelectAll();
}

void TRichPopUpMenu::FontClick() {
    TRichEdit* Rich = EditableControl();
    if (!Rich || !FontDialog) return;
    FontDialog->setCurrentFont(FontForDialog(Rich->SelFont()));
    // What the dialog shows may already differ from the text's font: a family
    // that is not installed shows as its substitute. Only what the person
    // changes from this is applied.
    const QFont Shown = FontDialog->currentFont();
    if (!ExecFontDialog || !ExecFontDialog(FontDialog)) return;
    // The font chosen is the one the dialog held when it was confirmed: once it
    // hides, focus leaving its size box may still change currentFont().
    Rich->MergeSelFont(FontChanges(Shown, FontDialog->selectedFont()));
}

void TRichPopUpMenu::BoldClick() { ToggleStyle(EditableControl(), fsBold); }
void TRichPopUpMenu::UnderlineClick() { ToggleStyle(EditableControl(), fsUnderline); }
void TRichPopUpMenu::ItalicClick() { ToggleStyle(EditableControl(), fsItalic); }

void TRichPopUpMenu::AlignClick(TAlignment Alignment, int No) {
    if (TRichEdit* Rich = EditableControl()) Rich->SetParagraphAlignment(Alignment);
    FItems[No]->setChecked(true);
}

void TRichPopUpMenu::BulletClick() {
    if (TRichEdit* Rich = EditableControl())
        Rich->SetParagraphNumbering(Rich->ParagraphNumbering() == nsNone ? nsBullet : nsNone);
}

void ToggleStyle(QWidget* Control, TFontStyle Style) {
    auto* Rich = dynamic_cast<TRichEdit*>(Control);
    if (!Rich) return;
    EnsureEditState(Control);
    // The selection's style is that of its first character; the switch acts
    // on this one style of every character and leaves the others as they are.
    Rich->SetSelStyleOf(Style, !Rich->SelStyle().Contains(Style));
}

void EnsureEditState(QWidget* Control) {
    auto* DB = dynamic_cast<TDBRichEdit*>(Control);
    if (!DB) return;
    TDataSet* DataSet = DataSetOf(DB);
    if (!DataSet || DataSet->State() == dsEdit) return;
    EditKeepingSelection(DB, DataSet);
}

}  // namespace tarnock
