/*
 * Wraps QTextEdit as an editor that exchanges RTF or Windows-1252 text with files, streams and
 * strings. Loads go through LoadContent, which picks the RTF reader or the plain-text path, while
 * saves go through RTF or Text depending on FPlainText. Both long operations run the event loop to
 * repaint, so they make the widget read-only and raise FLoading or FWriting meanwhile. Selection
 * positions are offsets into what Text returns, where a line break takes two characters, and are
 * converted to and from document positions. Context menus and the reporting of exceptions complete
 * it.
 */
#include "RichEdit.h"

#include <QApplication>
#include <QMessageBox>

#include "Classes.h"
#include "CodePages.h"
#include "QtRtf.h"
#include "SysUtils.h"

#include <QContextMenuEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <istream>
#include <iterator>
#include <ostream>

namespace tarnock {

namespace {

bool IsBreak(QChar C) { return C == QChar::ParagraphSeparator || C == QChar::LineSeparator; }

// Blank bytes before the brace are skipped, so "\n{\rtf1" still counts as RTF. Empty or all-blank
// input finds no start and is plain text.
bool StartsWithRtf(const std::string& Bytes) {
    size_t start = Bytes.find_first_not_of(" \t\r\n");
    return start != std::string::npos && Bytes.compare(start, 5, "{\\rtf") == 0;
}

}  // namespace

// ---- TPopupMenu --------------------------------------------------------------

TPopupMenu::TPopupMenu(QWidget* Parent) : QMenu(Parent) {}

QWidget* TPopupMenu::PopupComponent() const { return FPopupComponent; }

void TPopupMenu::SetPopupComponent(QWidget* Component) { FPopupComponent = Component; }

void TPopupMenu::Popup(int X, int Y) {
    // The handler runs before the menu shows, so it can still adjust the items; if it throws, the
    // menu stays closed.
    if (OnPopup) OnPopup(this);
    popup(QPoint(X, Y));
}

// ---- TRichEdit ---------------------------------------------------------------

TRichEdit::TRichEdit(QWidget* Parent) : QTextEdit(Parent) {
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        // A load changes the document many times. These signals are dropped and LoadContent calls
        // OnChange once at its end; ContentChanged is not called for a load.
        if (FLoading) return;
        ContentChanged();
        if (OnChange) OnChange();
    });
}

TRichEdit::~TRichEdit() = default;

namespace {

// A plain text is inserted in pieces of this many characters, with the window
// repainted between them.
constexpr qsizetype kPlainPiece = 256 * 1024;

}  // namespace

void TRichEdit::Repaint() {
    // Only what keeps the window alive: painting, timers, posted events.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Replaces the whole content. The order matters: the flag and the read-only state come first
// because progress runs events in mid-load, and the flag is dropped only after the cursor and the
// modified state are reset.
void TRichEdit::LoadContent(const std::string& Bytes, bool AsRTF) {
    if (Busy()) throw Exception("The control is still loading or writing its content");
    FLoading = true;
    const bool wasReadOnly = isReadOnly();
    // This is Qt's own setter, not SetReadOnly, so FReadOnly keeps the value the caller chose.
    setReadOnly(true);
    const auto progress = [this](int Percent) {
        if (OnLoadProgress) OnLoadProgress(Percent);
        Repaint();
    };
    QTextDocument* doc = document();
    // Turning undo off also discards the existing history, so a load cannot be undone and earlier
    // steps cannot be applied to the new content.
    doc->setUndoRedoEnabled(false);
    try {
        if (AsRTF) {
            qtrtf::ReadRtf(Bytes, *doc, progress);
        } else {
            // Windows-1252 text; CR LF, lone CR and lone LF all end a paragraph.
            std::u16string text;
            text.reserve(Bytes.size());
            // Breaks become a single '\n' and zero bytes are dropped: "a\r\nb\rc" gives "a\nb\nc".
            // With CR LF already joined, cutting the text into pieces below cannot split a break
            // in two.
            for (size_t i = 0; i < Bytes.size(); ++i) {
                unsigned char c = Bytes[i];
                if (c == '\r') {
                    if (i + 1 < Bytes.size() && Bytes[i + 1] == '\n') ++i;
                    text.push_back(u'\n');
                } else if (c != 0) {
                    text.push_back(codepage::FromWindows1252(c));
                }
            }
            doc->clear();
            QTextCursor cursor(doc);
            const auto size = qsizetype(text.size());
            for (qsizetype at = 0; at < size; at += kPlainPiece) {
                // Reported before each piece but the first. For 614400 characters the calls give
                // 42 and 85; a text of one piece reports nothing.
                if (at > 0) progress(int(at * 100 / size));
                cursor.insertText(QString::fromUtf16(text.data() + at, std::min(kPlainPiece, size - at)));
            }
        }
    } catch (...) {
        // Without this a failed load would leave the control read-only, without undo and with its
        // change notices suppressed.
        doc->setUndoRedoEnabled(true);
        setReadOnly(wasReadOnly);
        FLoading = false;
        throw;
    }
    setReadOnly(wasReadOnly);
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    QTextCursor start(doc);
    setTextCursor(start);
    FLoading = false;
    if (OnChange) OnChange();
}

void TRichEdit::LoadFromFile(const std::string& FileName) {
    std::string bytes = ReadFileBytes(FileName);
    // In plain-text mode RTF markup is loaded as literal characters. The detected format is not
    // remembered: with FPlainText off, a plain file is later saved as RTF.
    LoadContent(bytes, !FPlainText && StartsWithRtf(bytes));
}

void TRichEdit::LoadFromStream(std::istream& Stream) {
    std::string bytes((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
    // Reaching the end of the stream is normal here; only bad(), a real read failure, is an error.
    if (Stream.bad()) throw Exception("Stream read error");
    LoadContent(bytes, !FPlainText && StartsWithRtf(bytes));
}

void TRichEdit::SaveToStream(std::ostream& Stream) {
    const std::string bytes = FPlainText ? Text() : RTF();
    Stream.write(bytes.data(), std::streamsize(bytes.size()));
    if (!Stream) throw Exception("Stream write error");
}

void TRichEdit::SaveContentToStream(std::ostream& Stream) { SaveToStream(Stream); }

// Writing walks the document block by block and repaints on the way, so editing is blocked until
// the walk ends.
std::string TRichEdit::RTF() {
    FWriting = true;
    const bool wasReadOnly = isReadOnly();
    setReadOnly(true);
    // A destructor does the restoring, so it happens on return and when the writer throws alike.
    struct TRestore {
        TRichEdit* Edit;
        bool ReadOnly;
        ~TRestore() {
            Edit->setReadOnly(ReadOnly);
            Edit->FWriting = false;
        }
    } restore{this, wasReadOnly};
    return qtrtf::WriteRtf(*document(), [this](int) { Repaint(); });
}

// Always read as RTF: neither the leading bytes nor FPlainText is checked.
void TRichEdit::SetRTF(const std::string& RTF) { LoadContent(RTF, true); }

bool TRichEdit::PlainText() const { return FPlainText; }

// Affects later loads, saves and pastes; formatting already in the document stays.
void TRichEdit::SetPlainText(bool Value) {
    FPlainText = Value;
    setAcceptRichText(!Value);
}

bool TRichEdit::ReadOnly() const { return FReadOnly; }

void TRichEdit::SetReadOnly(bool Value) {
    FReadOnly = Value;
    setReadOnly(Value);
}

void TRichEdit::Clear() { clear(); }

std::string TRichEdit::Text() const {
    const QString raw = document()->toRawText();
    std::string out;
    out.reserve(size_t(raw.size()));
    for (QChar c : raw) {
        if (IsBreak(c)) {
            out += "\r\n";
        } else {
            int b = codepage::ToWindows1252(c.unicode());
            out.push_back(b < 0 ? '?' : char(b));
        }
    }
    return out;
}

int TRichEdit::GetTextLen() const { return int(Text().size()); }

// Each break before the position adds one. With "ab", a break and "cd", document position 3
// (before "c") gives 4. Positions out of range are clamped.
int TRichEdit::ToTextPos(int DocPos) const {
    const QString raw = document()->toRawText();
    int end = std::clamp(DocPos, 0, int(raw.size()));
    int pos = end;
    for (int i = 0; i < end; ++i)
        if (IsBreak(raw[i])) ++pos;
    return pos;
}

// The inverse of ToTextPos. In the same example 4 gives 3, and so does 3, which lies between CR
// and LF: it moves on past the break. Positions beyond the end give the document's length.
int TRichEdit::ToDocPos(int TextPos) const {
    const QString raw = document()->toRawText();
    int text = 0;
    for (int i = 0; i < raw.size(); ++i) {
        if (text >= TextPos) return i;
        text += IsBreak(raw[i]) ? 2 : 1;
    }
    return int(raw.size());
}

int TRichEdit::SelStart() const { return ToTextPos(textCursor().selectionStart()); }

// Collapses any selection, so set the start before the length.
void TRichEdit::SetSelStart(int Value) {
    QTextCursor c = textCursor();
    c.setPosition(ToDocPos(std::max(Value, 0)));
    setTextCursor(c);
}

int TRichEdit::SelLength() const {
    const QTextCursor c = textCursor();
    return ToTextPos(c.selectionEnd()) - ToTextPos(c.selectionStart());
}

void TRichEdit::SetSelLength(int Value) {
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    c.setPosition(start);
    // The length counts a break as two, so the end is worked out in text positions and then
    // converted back. The anchor stays at the start.
    c.setPosition(ToDocPos(ToTextPos(start) + std::max(Value, 0)), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

namespace {

// The character format the selection shows: that of its first character, or
// the one typing would use.
QTextCharFormat SelectionFormat(const QTextEdit& Edit) {
    QTextCursor c = Edit.textCursor();
    if (!c.hasSelection()) return Edit.currentCharFormat();
    QTextCursor first(Edit.document());
    // A cursor reports the format of the character before it, so the position after the first
    // selected character is needed.
    first.setPosition(c.selectionStart() + 1);
    return first.charFormat();
}

}  // namespace

TFontStyles TRichEdit::SelStyle() const {
    const QFont font = SelFont();
    TFontStyles s;
    if (font.bold()) s = s + fsBold;
    if (font.italic()) s = s + fsItalic;
    if (font.underline()) s = s + fsUnderline;
    if (font.strikeOut()) s = s + fsStrikeOut;
    return s;
}

// Sets all four styles, clearing those not in Value; SetSelStyleOf changes one and leaves the
// others as they are across a mixed selection.
void TRichEdit::SetSelStyle(TFontStyles Value) {
    QTextCharFormat f;
    f.setFontWeight(Value.Contains(fsBold) ? QFont::Bold : QFont::Normal);
    f.setFontItalic(Value.Contains(fsItalic));
    f.setFontUnderline(Value.Contains(fsUnderline));
    f.setFontStrikeOut(Value.Contains(fsStrikeOut));
    mergeCurrentCharFormat(f);
}

void TRichEdit::SetSelStyleOf(TFontStyle Style, bool On) {
    QTextCharFormat f;
    switch (Style) {
        case fsBold: f.setFontWeight(On ? QFont::Bold : QFont::Normal); break;
        case fsItalic: f.setFontItalic(On); break;
        case fsUnderline: f.setFontUnderline(On); break;
        case fsStrikeOut: f.setFontStrikeOut(On); break;
    }
    mergeCurrentCharFormat(f);  // a merge on a selection is one undo step
}

QFont TRichEdit::SelFont() const {
    QFont font = document()->defaultFont();
    const QTextCharFormat f = SelectionFormat(*this);
    // Attributes the text does not specify are filled in from the document's default font.
    font = f.font().resolve(font);
    return font;
}

void TRichEdit::SetSelFont(const QFont& Font) {
    QTextCharFormat f;
    f.setFont(Font);
    mergeCurrentCharFormat(f);
}

// Unlike SetSelFont, which overwrites every font property, this applies only the attributes
// explicitly set in Font; a size alone keeps each run's family and weight.
void TRichEdit::MergeSelFont(const QFont& Font) {
    QTextCharFormat f;
    f.setFont(Font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    if (f.properties().isEmpty()) return;  // nothing to change, and no undo step
    mergeCurrentCharFormat(f);
}

TAlignment TRichEdit::ParagraphAlignment() const {
    const Qt::Alignment a = textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignRight) return taRightJustify;
    if (a & Qt::AlignHCenter) return taCenter;
    // Justified paragraphs are reported as left-aligned too.
    return taLeftJustify;
}

void TRichEdit::SetParagraphAlignment(TAlignment Value) {
    switch (Value) {
        case taLeftJustify: setAlignment(Qt::AlignLeft); break;
        case taRightJustify: setAlignment(Qt::AlignRight); break;
        case taCenter: setAlignment(Qt::AlignHCenter); break;
    }
}

// Any list counts as nsBullet, numbered ones included.
TNumberingStyle TRichEdit::ParagraphNumbering() const { return textCursor().currentList() ? nsBullet : nsNone; }

void TRichEdit::SetParagraphNumbering(TNumberingStyle Value) {
    QTextCursor c = textCursor();
    c.beginEditBlock();
    if (Value == nsBullet) {
        // A paragraph already in a list keeps that list and its style.
        if (!c.currentList()) {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::ListDisc);
            lf.setIndent(1);
            c.createList(lf);
        }
    } else {
        // Every paragraph of the selection leaves its list.
        QTextCursor end(document());
        end.setPosition(c.selectionEnd());
        QTextBlock last = end.block();
        QTextCursor startCursor(document());
        startCursor.setPosition(c.selectionStart());
        for (QTextBlock b = startCursor.block(); b.isValid(); b = b.next()) {
            // Removing a block passes the list's indent on to the paragraph, so the block format
            // is read afterwards and its indent set to 0.
            if (QTextList* list = b.textList()) list->remove(b);
            QTextCursor bc(b);
            QTextBlockFormat bf = b.blockFormat();
            bf.setObjectIndex(-1);
            bf.setIndent(0);
            bc.setBlockFormat(bf);
            // Tested after the work, so the last paragraph is included, and a cursor without a
            // selection handles its own paragraph.
            if (b == last) break;
        }
    }
    c.endEditBlock();
}

void TRichEdit::SelectAll() { selectAll(); }

void TRichEdit::Undo() { undo(); }

void TRichEdit::CutToClipboard() { cut(); }

void TRichEdit::CopyToClipboard() { copy(); }

void TRichEdit::PasteFromClipboard() {
    // Qt's flag is tested rather than FReadOnly, so pasting is also refused while a load or write
    // is running.
    if (!isReadOnly()) paste();
}

void TRichEdit::ClearSelection() {
    if (isReadOnly()) return;
    QTextCursor c = textCursor();
    c.removeSelectedText();
    setTextCursor(c);
}

bool TRichEdit::CanUndo() const { return document()->isUndoAvailable(); }

TPopupMenu* TRichEdit::PopupMenu() const { return FPopupMenu; }

void TRichEdit::SetPopupMenu(TPopupMenu* Menu) { FPopupMenu = Menu; }

void TRichEdit::OpenContextMenu(const QPoint& GlobalPos) {
    if (!FPopupMenu) {
        QMenu* menu = createStandardContextMenu();
        // popup returns at once, so the menu must delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(GlobalPos);
        return;
    }
    // Set before Popup so that an OnPopup handler can tell which control the menu was opened for.
    FPopupMenu->SetPopupComponent(this);
    FPopupMenu->Popup(GlobalPos.x(), GlobalPos.y());
}

void TRichEdit::contextMenuEvent(QContextMenuEvent* Event) {
    // Accepting keeps the event from going on to the parent widget, even when opening the menu
    // fails.
    Event->accept();
    try {
        OpenContextMenu(Event->globalPos());
    } catch (const std::exception& E) {
        // For example a data set that cannot enter edit state: the menu stays
        // closed and the failure is reported.
        ReportApplicationException(E);
    }
}

namespace {
// A function-local static is built on first use, so a report can be set even during static
// initialization.
TExceptionReport& ApplicationExceptionReport() {
    static TExceptionReport report;
    return report;
}
}  // namespace

// Replaces the previous report; an empty function brings back the message box.
void SetApplicationExceptionReport(TExceptionReport Report) { ApplicationExceptionReport() = std::move(Report); }

void ReportApplicationException(const std::exception& E) {
    const auto* failure = dynamic_cast<const Exception*>(&E);
    const std::string message = failure ? failure->Message() : std::string(E.what());
    // The parameter is the base type, so the cast finds the library's own Exception; others give
    // their what() text.
    if (ApplicationExceptionReport()) {
        ApplicationExceptionReport()(message);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(),
                          QString::fromLocal8Bit(message.c_str()));
}

}  // namespace tarnock
