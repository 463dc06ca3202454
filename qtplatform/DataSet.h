// The data set, field and data source behind the data-aware controls: one
// table of a SQLite database file (through Qt SQL's QSQLITE driver), one
// current record at a time, with browse and edit states. Controls follow a
// data set through a TDataLink on its data source.
//
// SQL: table and field names are quoted as SQL identifiers; values are always
// bound parameters, never pasted into the SQL text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnock {

enum TDataSetState { dsInactive, dsBrowse, dsEdit };

class TDataSet;
class TDataSource;

// One column of the data set's current record.
class TField {
public:
    TField(TDataSet* DataSet, const std::string& FieldName);
    std::string FieldName() const { return FFieldName; }
    // The stored value, exactly: a text column gives its UTF-8 bytes, a blob
    // its bytes; NULL gives the empty string.
    std::string AsString() const { return FValue; }
    // Exception "Dataset not in edit or insert mode" outside edit state, and
    // "Field '<name>' cannot be modified" for a read-only field.
    void SetAsString(const std::string& Value);
    bool IsNull() const { return FIsNull; }
    TDataSet* DataSet() const { return FDataSet; }
    // The field's own flag, or its data set being read-only.
    bool ReadOnly() const;
    void SetReadOnly(bool Value) { FReadOnly = Value; }

private:
    friend class TDataSet;
    TDataSet* FDataSet;
    std::string FFieldName;
    std::string FValue;
    bool FIsNull = true;
    bool FIsBlob = false;  // the stored value was a blob: written back as one
    bool FModified = false;
    bool FReadOnly = false;
};

// What a data source tells the controls linked through it.
class TDataLink {
public:
    virtual ~TDataLink();
    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* Value);
    TDataSet* DataSet() const;
    // The data set was opened or closed, moved to another record, or its
    // record's values were changed or reloaded.
    virtual void DataChanged() {}
    // The data set's state changed (dsInactive, dsBrowse, dsEdit).
    virtual void StateChanged() {}
    // Post is about to write the record: a control puts its edited value into
    // its field now.
    virtual void UpdateData() {}
    // One field of the current record received a new value.
    virtual void FieldChanged(TField* /*Field*/) {}

private:
    friend class TDataSource;
    TDataSource* FDataSource = nullptr;
};

// One table of a SQLite database file, one current record (by rowid), browse
// and edit states.
class TDataSet {
public:
    TDataSet();
    ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    std::string DatabaseName;  // the SQLite file; set before Open
    std::string TableName;     // set before Open
    bool ReadOnly = false;

    // Errors: Exception with the driver's message ("Cannot open database ...",
    // "Table '<name>' not found").
    void Open();
    void Close();
    bool Active() const { return FState != dsInactive; }
    TDataSetState State() const { return FState; }
    bool CanModify() const { return Active() && !ReadOnly; }

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    int RecordCount() const { return int(FRowIds.size()); }
    int RecNo() const { return FRecNo + 1; }  // 1-based; 0 on an empty data set

    // Edit: exceptions "Cannot modify a read-only dataset" and "Cannot perform
    // this operation on a closed dataset". Edit on an empty data set appends.
    void Edit();
    void Post();    // Post writes the edited fields to the database
    void Cancel();  // back to the stored values, browse state
    void Append();  // a new record in edit state (inserted on Post)

    TField* FieldByName(const std::string& Name);  // Exception "Field '<name>' not found" when missing
    TField* FindField(const std::string& Name);    // nullptr when missing
    int FieldCount() const { return int(FFields.size()); }
    TField* Fields(int Index) const { return FFields.at(size_t(Index)).get(); }

    std::function<void(TDataSet*)> OnStateChange, OnDataChange, OnBeforePost;

private:
    friend class TDataSource;
    friend class TField;
    void CheckActive() const;
    void SetState(TDataSetState Value);
    void LoadRecord();
    void NotifyDataChanged();
    void NotifyStateChanged();
    void FieldChanged(TField* Field);
    void CheckEditable() const;
    template <typename F>
    void ForEachLink(F Action);
    void AddSource(TDataSource* Source);
    void RemoveSource(TDataSource* Source);

    TDataSetState FState = dsInactive;
    std::string FConnection;  // Qt SQL connection name, unique per data set
    std::vector<std::unique_ptr<TField>> FFields;
    std::vector<long long> FRowIds;
    int FRecNo = -1;
    bool FInserting = false;
    int FRecNoBeforeInsert = -1;
    bool FEof = true;
    bool FBof = true;
    std::vector<TDataSource*> FSources;
};

class TDataSource {
public:
    TDataSource();
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    TDataSetState State() const { return FDataSet ? FDataSet->State() : dsInactive; }

private:
    friend class TDataSet;
    friend class TDataLink;
    TDataSet* FDataSet = nullptr;
    std::vector<TDataLink*> FLinks;
};

}  // namespace tarnock
