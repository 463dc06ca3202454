#include "DemoControls.h"

#include "SysUtils.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tarnock {

// ---- TUpDown -------------------------------------------------------------------

TUpDown::TUpDown(QWidget* Parent) : QWidget(Parent), FUp(new QToolButton(this)), FDown(new QToolButton(this)) {
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    for (QToolButton* Arrow : {FUp, FDown}) {
        Arrow->setAutoRepeat(true);
        Arrow->setFocusPolicy(Qt::NoFocus);
        Arrow->setFixedSize(16, 11);
    }
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(FUp);
    Layout->addWidget(FDown);
    connect(FUp, &QToolButton::clicked, this, [this] { StepBy(1); });
    connect(FDown, &QToolButton::clicked, this, [this] { StepBy(-1); });
}

QLineEdit* TUpDown::Associate() const { return FAssociate; }

void TUpDown::SetAssociate(QLineEdit* Edit) {
    if (FAssociate) FAssociate->removeEventFilter(this);
    FAssociate = Edit;
    if (FAssociate) {
        FAssociate->installEventFilter(this);
        SetPosition(FPosition);
    }
}

int TUpDown::Position() const {
    if (!FAssociate) return FPosition;
    int32_t Value = 0;
    if (TryStrToInt(FAssociate->text().toStdString(), Value))
        FPosition = Value < Min ? Min : Value > Max ? Max : int(Value);
    return FPosition;
}

void TUpDown::SetPosition(int Value) {
    FPosition = Value < Min ? Min : Value > Max ? Max : Value;
    if (FAssociate && FAssociate->text() != QString::number(FPosition)) FAssociate->setText(QString::number(FPosition));
}

void TUpDown::StepBy(int Delta) {
    int Value = Position() + Delta;
    if (Value > Max) Value = Wrap ? Min : Max;
    if (Value < Min) Value = Wrap ? Max : Min;
    SetPosition(Value);
}

bool TUpDown::eventFilter(QObject* Watched, QEvent* Event) {
    // The type first: while the edit is being destroyed it is no QLineEdit
    // any more, and the pointer must not be looked at.
    if (Event->type() == QEvent::KeyPress && Watched == FAssociate) {
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        if (Key == Qt::Key_Up || Key == Qt::Key_Down) {
            StepBy(Key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// ---- TLinkLabel ----------------------------------------------------------------

void TLinkLabel::mouseReleaseEvent(QMouseEvent* Event) {
    QLabel::mouseReleaseEvent(Event);
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint())) emit clicked();
}

// ---- TNote ---------------------------------------------------------------------

TNote::TNote(const std::vector<const char*>& Lines, QWidget* Parent) : QPlainTextEdit(Parent) {
    QStringList Text;
    for (const char* Line : Lines) Text << QString::fromLatin1(Line);
    setPlainText(Text.join(QLatin1Char('\n')));
    setFrameShape(QFrame::NoFrame);
    // The height follows the text, so a scroll bar would only take width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(kNoteHeight);
    // The note is text to read beside the page's control: Tab moves on to the
    // next control instead of typing a tab, so the keyboard never gets stuck.
    setTabChangesFocus(true);
    QPalette Palette = palette();
    Palette.setColor(QPalette::Base, QColor(255, 255, 0));
    Palette.setColor(QPalette::Text, Qt::black);
    setPalette(Palette);
    // Typing in the note may add or remove lines.
    connect(document(), &QTextDocument::contentsChanged, this, &TNote::FitHeight);
}

int TNote::TextHeight() {
    qreal Lines = 0;
    QAbstractTextDocumentLayout* Layout = document()->documentLayout();
    for (QTextBlock Block = document()->begin(); Block.isValid(); Block = Block.next())
        Lines += Layout->blockBoundingRect(Block).height();  // lays the block out at the current width
    const QMargins Margins = contentsMargins();
    return int(std::ceil(Lines + 2 * document()->documentMargin())) + Margins.top() + Margins.bottom();
}

void TNote::FitHeight() { setFixedHeight(std::max(kNoteHeight, TextHeight())); }

void TNote::resizeEvent(QResizeEvent* Event) {
    QPlainTextEdit::resizeEvent(Event);  // lays the text out at the new width first
    FitHeight();
}

void TNote::changeEvent(QEvent* Event) {
    QPlainTextEdit::changeEvent(Event);
    if (Event->type() == QEvent::FontChange) FitHeight();
}

// ---- TScrollColumn -------------------------------------------------------------

TScrollColumn::TScrollColumn(QWidget* Column, QWidget* Parent) : QScrollArea(Parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);  // the column fills the height it gets, down to its minimum
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setWidget(Column);
    verticalScrollBar()->installEventFilter(this);
    FitWidth();
}

bool TScrollColumn::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == verticalScrollBar() && (Event->type() == QEvent::Show || Event->type() == QEvent::Hide)) FitWidth();
    return QScrollArea::eventFilter(Watched, Event);
}

void TScrollColumn::FitWidth() {
    const int Bar = verticalScrollBar()->isVisibleTo(this) ? verticalScrollBar()->sizeHint().width() : 0;
    setFixedWidth(widget()->minimumWidth() + Bar);
}

}  // namespace tarnock
