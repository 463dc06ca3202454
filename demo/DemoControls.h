// The small controls of the demo window beyond Qt's own: an up-down bound to
// a one-line edit, a label that acts as a link, and the yellow note across the
// top of a page.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <string>
#include <vector>

class QLineEdit;
class QToolButton;

namespace tarnock {

// Up and down arrows bound to a one-line edit (its associate) that shows the
// position as a number. The position follows the number in the edit: a number
// outside Min..Max counts as the nearest limit, a text that is no number
// leaves the position as it was. The arrows (and the arrow keys in the edit)
// step the position by one, without wrapping unless Wrap is set, and write the
// new number into the edit.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* Parent = nullptr);

    QLineEdit* Associate() const;
    void SetAssociate(QLineEdit* Edit);
    int Min = 0;
    int Max = 100;
    bool Wrap = false;
    int Position() const;
    void SetPosition(int Value);
    void StepBy(int Delta);

    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QPointer<QLineEdit> FAssociate;
    mutable int FPosition = 0;  // the last position the edit held
    QToolButton* FUp;
    QToolButton* FDown;
};

// A label that acts as a link: it reports a click of the left mouse button.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* Event) override;
};

// A yellow, flat, editable note across the top of a page. It is kNoteHeight
// pixels high, or as high as its text needs at its width and font, so the
// text is always whole: the note never scrolls.
class TNote : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kNoteHeight = 49;

    // Lines: the note's text, one line each.
    explicit TNote(const std::vector<const char*>& Lines, QWidget* Parent = nullptr);
    // The height the whole text needs at the note's current width.
    int TextHeight();

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void FitHeight();
};

// A column that holds one widget at its own width and scrolls it vertically
// when the window is too short for it. It is as wide as the widget, plus the
// scroll bar only while the bar shows, so the widget keeps its width and
// nothing of it is ever cut off or drawn over.
class TScrollColumn : public QScrollArea {
    Q_OBJECT
public:
    explicit TScrollColumn(QWidget* Column, QWidget* Parent = nullptr);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FitWidth();
};

}  // namespace tarnock
