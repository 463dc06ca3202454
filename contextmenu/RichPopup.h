// Unit RichPopup: TRichPopUpMenu, a context menu for rich edit controls with
// the editing commands undo, cut, copy, paste, delete and select all and the
// formatting commands font, bold, underline, italic, paragraph alignment and
// bullets, captioned in English or German.
//
// Usage: create the menu, set Language (and FontDialog if the host has one),
// call Loaded() once, and make it the PopupMenu of one or more TRichEdit or
// TDBRichEdit controls. Each time a control opens it, Popup() sets the item
// states from that control (PrepareItems) and the chosen command acts on it.
//
// Items, in menu order (No. as used by Item()):
//    1 Undo          2 -   3 Cut   4 Copy   5 Paste   6 Delete   7 Select all
//    8 -             9 Font...    10 -
//   11 Bold (check) 12 Underlined (check)  13 Italic (check)      14 -
//   15 Align left   16 Centered   17 Align Right   (exclusive, 15 marked when built)
//   18 -            19 Bullet (check)
// Separators are QAction separators; Qt draws them as lines and they carry no
// text of their own.
//
// Data-aware controls: the menu follows the control's read-only state (a
// read-only control keeps only the editing commands and Font... visible, and
// of them only Copy and Select all can be enabled), disables the formatting
// commands in plain-text mode, and puts the data set into edit state when it
// opens, keeping the selection as it was. Plain-text mode of a plain
// TRichEdit does not disable anything.
//
// Controls the menu cannot edit: opened on a control that is not a rich edit
// (no popup component, or some other widget), or on a TDBRichEdit that has no
// data source or whose data source has no data set, the menu opens with all
// 14 command items disabled (visibility and check marks are left as they
// were) and its commands do nothing. Nothing is dereferenced that is not there.
//
// Failures: when the data set fails to enter edit state, Popup() lets the
// exception (tarnock::Exception or whatever the data set raised) pass to its
// caller and the menu does not open.
//
// A popup on a plain TRichEdit shows the formatting items enabled and visible,
// as they were built, even when an earlier popup of the same menu on a
// read-only or plain-text data-aware control had disabled or hidden them.
#pragma once

#include <QPointer>
#include <functional>

#include "RichEdit.h"

class QAction;
class QActionGroup;
class QFontDialog;

namespace tarnock {

enum TLanguage { roEnglish, roGerman };

class TRichPopUpMenu : public TPopupMenu {
    Q_OBJECT
public:
    // Designing: the menu is being edited in a visual designer; it then
    // builds no items.
    explicit TRichPopUpMenu(QWidget* Parent = nullptr, bool Designing = false);
    ~TRichPopUpMenu() override;

    // Language of the captions; read once, when Loaded() builds the items.
    TLanguage Language = roEnglish;
    // Dialog of the Font... command. When it is empty at Loaded(), the menu
    // creates a dialog of its own (a child of the menu) and stores it here.
    // Cleared by itself if the host deletes its dialog.
    QPointer<QFontDialog> FontDialog;

    // Shows the font dialog modally and tells whether the user confirmed it;
    // what then differs between the dialog's selectedFont() and the font it
    // showed at the start is applied to the selection. Defaults to
    // QDialog::exec(); a replacement confirms by ending the dialog with
    // done(QDialog::Accepted) (accept()), which sets selectedFont().
    std::function<bool(QFontDialog*)> ExecFontDialog;

    bool Designing() const { return FDesigning; }

    // All properties are set: builds the items (once; never in design mode).
    virtual void Loaded();

    // Raises OnPopup, sets the item states from the popup component, then
    // shows the menu through the base, which raises OnPopup once more. A
    // failure of the data set entering edit state passes to the caller and the
    // menu stays closed.
    void Popup(int X, int Y) override;

    // Sets EditControl to the popup component and the enabled, visible and
    // checked states of the items from it.
    void PrepareItems();

    // The control the menu was last opened for (null before the first popup
    // or once that control is gone); the commands act on it.
    QWidget* EditControl() const { return FEditControl; }

    // Item No. 1..19 of the menu order above; null outside that range or
    // before the items are built.
    QAction* Item(int No) const;

private:
    enum { ItemCount = 19 };

    // The control as a rich edit that the commands may act on, or null.
    TRichEdit* EditableControl() const;
    void DisableCommands();

    void UndoClick();
    void CutClick();
    void CopyClick();
    void PasteClick();
    void DeleteClick();
    void SelectAllClick();
    void FontClick();
    void BoldClick();
    void UnderlineClick();
    void ItalicClick();
    void AlignClick(TAlignment Alignment, int No);
    void BulletClick();

    bool FDesigning;
    bool FBuilt = false;
    QPointer<QWidget> FEditControl;
    QAction* FItems[ItemCount + 1] = {};  // index = item number, [0] unused
    QActionGroup* FAlignGroup = nullptr;
};

// Switches one font style (bold, italic or underline) of a rich edit's
// selection: removed from every character when the selection (its first
// character) has it, added to every character otherwise. Every other attribute
// of every character stays as it was; one undo step takes it back. A
// data-aware control's data set enters edit state first. Does nothing for a
// null control or one that is not a rich edit.
void ToggleStyle(QWidget* Control, TFontStyle Style);

// Puts the data set of a data-aware rich edit into edit state, keeping the
// control's selection. Does nothing for any other control, for one without
// data source or data set, and when the data set is already in edit state.
void EnsureEditState(QWidget* Control);

}  // namespace tarnock
