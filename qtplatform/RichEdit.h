// The rich edit control TRichEdit on Qt's rich text editor, and the popup menu
// TPopupMenu that knows the control it was opened for.
//
// The control reads and writes its content as RTF: the reader (RtfReader.h) and
// the writer (RtfWriter.h) are standard C++; this unit drives a QTextDocument
// from the reader's events and feeds the writer from the document.
//
// Text positions (SelStart, SelLength, GetTextLen) count characters of Text():
// a paragraph or line break counts as two ("\r\n"), every other character as one.
#pragma once

#include "RichEditIntf.h"

#include <QFont>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QTextEdit>

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <string>

class QContextMenuEvent;

namespace tarnock {

// The application's default report of a failure that leaves an event handler
// (Qt events must not carry exceptions): a message box with the failure's
// message unless a host installs its own report.
using TExceptionReport = std::function<void(const std::string& Message)>;
void SetApplicationExceptionReport(TExceptionReport Report);
void ReportApplicationException(const std::exception& E);

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// A set of TFontStyle, bit n for ordinal n.
class TFontStyles {
public:
    TFontStyles() = default;
    TFontStyles(std::initializer_list<TFontStyle> List) {
        for (auto s : List) FBits |= Bit(s);
    }
    bool Contains(TFontStyle S) const { return (FBits & Bit(S)) != 0; }
    TFontStyles operator+(TFontStyle S) const {
        TFontStyles r = *this;
        r.FBits |= Bit(S);
        return r;
    }
    TFontStyles operator-(TFontStyle S) const {
        TFontStyles r = *this;
        r.FBits &= ~Bit(S);
        return r;
    }
    bool operator==(const TFontStyles& Other) const { return FBits == Other.FBits; }
    bool operator!=(const TFontStyles& Other) const { return FBits != Other.FBits; }
    bool Empty() const { return FBits == 0; }
    uint8_t Bits() const { return FBits; }

private:
    static uint8_t Bit(TFontStyle S) { return uint8_t(1u << unsigned(S)); }
    uint8_t FBits = 0;
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TNumberingStyle { nsNone, nsBullet };

// A popup menu that knows the control it was opened for (its popup component).
class TPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TPopupMenu(QWidget* Parent = nullptr);
    QWidget* PopupComponent() const;
    void SetPopupComponent(QWidget* Component);
    std::function<void(TPopupMenu* Sender)> OnPopup;  // the host's popup handler
    // Raises OnPopup (when assigned) and shows the menu at the screen point,
    // non-blocking (QMenu::popup).
    virtual void Popup(int X, int Y);

private:
    QPointer<QWidget> FPopupComponent;
};

class TRichEdit : public QTextEdit, public TRichEditContent {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget* Parent = nullptr);
    ~TRichEdit() override;

    // Content: RTF, or the raw text in plain-text mode. Errors raise
    // tarnock::Exception ("Cannot open file \"<name>\". <reason>" for files).
    // In RTF mode a content that does not begin with "{\rtf" loads as text.
    void LoadFromFile(const std::string& FileName);
    void LoadFromStream(std::istream& Stream);
    void SaveToStream(std::ostream& Stream);
    void SaveContentToStream(std::ostream& Stream) override;  // same as SaveToStream
    std::string RTF();                                        // content written as RTF (whatever the mode)
    void SetRTF(const std::string& RTF);                      // render RTF into the editor

    // Plain-text mode: loads and saves the raw text (Windows-1252 bytes, CR LF).
    bool PlainText() const;
    void SetPlainText(bool Value);
    virtual bool ReadOnly() const;
    virtual void SetReadOnly(bool Value);
    void Clear();

    std::string Text() const;  // the visible text (Windows-1252 bytes, paragraphs separated by "\r\n")
    int GetTextLen() const;    // length of Text()
    int SelStart() const;
    void SetSelStart(int Value);  // also collapses the selection, as the Windows control does
    int SelLength() const;
    void SetSelLength(int Value);

    TFontStyles SelStyle() const;         // font style of the selection (its first character)
    void SetSelStyle(TFontStyles Value);  // all four styles set on the whole selection
    // Switches one style on or off over the whole selection; every other
    // attribute of every character stays as it was. One undo step.
    void SetSelStyleOf(TFontStyle Style, bool On);
    QFont SelFont() const;  // the whole font of the selection
    void SetSelFont(const QFont& Font);
    // Applies only the properties Font has set explicitly (its resolve mask)
    // to the whole selection; the rest of each character's format stays.
    void MergeSelFont(const QFont& Font);
    TAlignment ParagraphAlignment() const;
    void SetParagraphAlignment(TAlignment Value);
    TNumberingStyle ParagraphNumbering() const;
    void SetParagraphNumbering(TNumberingStyle Value);  // bullet list on/off, one undo step

    void SelectAll();
    void Undo();
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    void ClearSelection();  // deletes the selection
    bool CanUndo() const;

    TPopupMenu* PopupMenu() const;
    void SetPopupMenu(TPopupMenu* Menu);
    // Opening the context menu (right click / contextMenuEvent, or
    // OpenContextMenu) with a PopupMenu set records this control as the menu's
    // PopupComponent and calls PopupMenu()->Popup(globalX, globalY). Without
    // one, the editor's own standard menu opens.
    void OpenContextMenu(const QPoint& GlobalPos);

    std::function<void()> OnChange;  // the text changed
    // A long load of a whole content has come this far, in percent. While a
    // content is loaded or written the window repaints and runs its timers,
    // but takes no input, so the document never changes under the loader.
    std::function<void(int Percent)> OnLoadProgress;
    // A content is being loaded or written; a second load is refused then.
    bool Busy() const { return FLoading || FWriting; }

protected:
    void contextMenuEvent(QContextMenuEvent* Event) override;
    // Replaces the whole content without an undo step; raises OnChange once,
    // but not ContentChanged.
    void LoadContent(const std::string& Bytes, bool AsRTF);
    bool Loading() const { return FLoading; }
    // Called for every change of the document's content (by the user or by
    // code) except the loading of a whole content.
    virtual void ContentChanged() {}

private:
    void Repaint();
    int ToTextPos(int DocPos) const;
    int ToDocPos(int TextPos) const;

    bool FPlainText = false;
    bool FReadOnly = false;
    bool FLoading = false;
    bool FWriting = false;
    QPointer<TPopupMenu> FPopupMenu;
};

}  // namespace tarnock
