// The data-aware rich edit TDBRichEdit: a rich edit that shows and edits one
// field of a data set's current record (DataSet.h) as RTF.
#pragma once

#include "DataSet.h"
#include "RichEdit.h"

#include <memory>
#include <string>

namespace tarnock {

class TDBRichEdit : public TRichEdit, public TDBRichEditContent {
    Q_OBJECT
public:
    explicit TDBRichEdit(QWidget* Parent = nullptr);
    ~TDBRichEdit() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* Value);
    std::string DataField() const { return FDataField; }
    void SetDataField(const std::string& Value);
    TField* Field() const;  // nullptr when not linked

    // Own flag, or the data set / field being read-only (a linked data set
    // that is not open counts as read-only too).
    bool ReadOnly() const override;
    void SetReadOnly(bool Value) override;

    bool HasField() const override;
    std::string FieldAsString() const override;  // "" when not linked
    // Shows the field's RTF rendered (a value that is not RTF shows as text);
    // follows the record; a change by the user puts the data set into edit
    // state; on the data set's Post the field receives this editor's RTF.

protected:
    void ContentChanged() override;

private:
    class TLink;
    friend class TLink;
    void LoadField();
    void UpdateEditorReadOnly();

    std::unique_ptr<TLink> FLink;
    std::string FDataField;
    bool FOwnReadOnly = false;
    bool FModified = false;  // changed since it was loaded from the field
    bool FUpdating = false;  // writing its RTF into the field
};

}  // namespace tarnock
