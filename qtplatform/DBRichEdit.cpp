/*
 * Binds a rich edit to one field of a data set through a link object that receives the data set's
 * notifications. Record changes reach the editor through LoadField, which clears FModified.
 * Changes in the editor go the other way: ContentChanged sets FModified and asks a browsing data
 * set to enter edit state, and during Post the link's UpdateData writes the RTF into the field if
 * FModified is set.
 */
#include "DBRichEdit.h"

#include "SysUtils.h"

namespace tarnock {

namespace {

bool StartsWithRtf(const std::string& Bytes) {
    // Leading blanks and line breaks are skipped, so with two spaces before {\rtf1 start is 2 and
    // the five characters from there match. Empty or blank input gives npos and counts as plain
    // text.
    size_t start = Bytes.find_first_not_of(" \t\r\n");
    return start != std::string::npos && Bytes.compare(start, 5, "{\\rtf") == 0;
}

}  // namespace

class TDBRichEdit::TLink : public TDataLink {
public:
    explicit TLink(TDBRichEdit* Owner) : FOwner(Owner) {}
    void DataChanged() override { FOwner->LoadField(); }
    void StateChanged() override {
        TDataSet* ds = DataSet();
        // FModified has to survive the switch to dsEdit, because ContentChanged sets it just
        // before calling Edit; clearing it then would make UpdateData skip the user's change.
        if (!ds || ds->State() != dsEdit) FOwner->FModified = false;
        FOwner->UpdateEditorReadOnly();
    }
    void UpdateData() override {
        TField* field = FOwner->Field();
        if (!field || !FOwner->FModified) return;
        // SetAsString calls back into FieldChanged before it returns; the flag keeps that call
        // from reloading the editor in the middle of the save.
        FOwner->FUpdating = true;
        try {
            field->SetAsString(FOwner->RTF());
        } catch (...) {
            FOwner->FUpdating = false;
            throw;
        }
        FOwner->FUpdating = false;
    }
    void FieldChanged(TField* Field) override {
        if (!FOwner->FUpdating && Field == FOwner->Field()) FOwner->LoadField();
    }

private:
    TDBRichEdit* FOwner;
};

TDBRichEdit::TDBRichEdit(QWidget* Parent) : TRichEdit(Parent), FLink(std::make_unique<TLink>(this)) {
    UpdateEditorReadOnly();
}

TDBRichEdit::~TDBRichEdit() = default;

TDataSource* TDBRichEdit::DataSource() const { return FLink->DataSource(); }

void TDBRichEdit::SetDataSource(TDataSource* Value) {
    FLink->SetDataSource(Value);
    LoadField();
}

void TDBRichEdit::SetDataField(const std::string& Value) {
    FDataField = Value;
    LoadField();
}

TField* TDBRichEdit::Field() const {
    TDataSet* ds = FLink->DataSet();
    if (!ds || !ds->Active() || FDataField.empty()) return nullptr;
    return ds->FindField(FDataField);
}

bool TDBRichEdit::ReadOnly() const {
    if (FOwnReadOnly) return true;
    TDataSet* ds = FLink->DataSet();
    if (!ds) return false;
    if (!ds->Active() || ds->ReadOnly) return true;
    TField* field = Field();
    return field && field->ReadOnly();
}

void TDBRichEdit::SetReadOnly(bool Value) {
    FOwnReadOnly = Value;
    UpdateEditorReadOnly();
}

bool TDBRichEdit::HasField() const { return Field() != nullptr; }

std::string TDBRichEdit::FieldAsString() const {
    TField* field = Field();
    return field ? field->AsString() : std::string();
}

void TDBRichEdit::LoadField() {
    TField* field = Field();
    const std::string value = field ? field->AsString() : std::string();
    LoadContent(value, !PlainText() && StartsWithRtf(value));
    FModified = false;
    UpdateEditorReadOnly();
}

void TDBRichEdit::UpdateEditorReadOnly() { setReadOnly(ReadOnly()); }

void TDBRichEdit::ContentChanged() {
    if (FUpdating) return;
    FModified = true;
    TDataSet* ds = FLink->DataSet();
    if (!Field() || !ds || ds->State() != dsBrowse || ReadOnly()) return;
    try {
        ds->Edit();  // the first change puts the data set into edit state
    } catch (const std::exception&) {
        // The change stays in the editor; Post will not see it.
    }
}

}  // namespace tarnock
