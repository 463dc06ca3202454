/*
 * Gives record-by-record access to one SQLite table and keeps attached controls informed. Open
 * reads the column names and the list of rowids; after that, LoadRecord fetches just the row at
 * FRecNo into the TField objects. Edit or Append enters dsEdit, SetAsString changes values in
 * memory, and Post writes the changed fields or Cancel rereads the stored row. Notifications
 * travel from the data set through its TDataSource objects to their TDataLink objects, none of
 * which own each other.
 */
#include "DataSet.h"

#include "Classes.h"
#include "CodePages.h"
#include "SysUtils.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <atomic>

namespace tarnock {

namespace {

// A table or field name as an SQL identifier: in double quotes, with inner
// quotes doubled.
QString QuoteIdentifier(const std::string& Name) {
    QString q = QString::fromUtf8(Name.data(), qsizetype(Name.size()));
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

std::string ErrorText(const QSqlError& Error) {
    QString text = Error.text().trimmed();
    return text.isEmpty() ? std::string("unknown error") : text.toStdString();
}

// Text passes when decoding and encoding it again returns exactly the same bytes.
bool IsUtf8(const std::string& S) { return codepage::ToUtf8(codepage::FromUtf8(S)) == S; }

// A field's value as it is bound: text stays text when it is UTF-8, anything
// else is written as a blob, so that every byte comes back as it went in.
QVariant BindValue(const TField& Field, const std::string& Value, bool IsBlob) {
    if (Field.IsNull()) return QVariant();
    // A field loaded as a blob is written back as a blob even if its new value happens to be valid
    // UTF-8, so the stored type does not flip with the content.
    if (IsBlob || !IsUtf8(Value)) return QByteArray(Value.data(), qsizetype(Value.size()));
    return QString::fromUtf8(Value.data(), qsizetype(Value.size()));
}

// Qt keeps connections in a registry by name, and adding a name twice replaces the earlier
// connection. The counter gives each opened data set its own, starting with tarnock_dataset_1.
std::string NewConnectionName() {
    static std::atomic<int> counter{0};
    return "tarnock_dataset_" + std::to_string(++counter);
}

}  // namespace

// ---- TField ------------------------------------------------------------------

TField::TField(TDataSet* DataSet, const std::string& FieldName) : FDataSet(DataSet), FFieldName(FieldName) {}

bool TField::ReadOnly() const { return FReadOnly || (FDataSet && FDataSet->ReadOnly); }

// Changes the value in memory only and requires dsEdit; FModified is what makes Post include the
// column. Clearing FIsNull means that an empty string is stored as an empty string and not as
// NULL.
void TField::SetAsString(const std::string& Value) {
    if (!FDataSet || FDataSet->State() != dsEdit) throw Exception("Dataset not in edit or insert mode");
    if (ReadOnly()) throw Exception("Field '" + FFieldName + "' cannot be modified");
    FValue = Value;
    FIsNull = false;
    FModified = true;
    FDataSet->FieldChanged(this);
}

// ---- TDataLink ---------------------------------------------------------------

TDataLink::~TDataLink() { SetDataSource(nullptr); }

// Keeps both sides in step: a link is in the FLinks list of the source it points to and in no
// other. No notification is sent from here, so a caller that needs fresh data has to load it
// itself.
void TDataLink::SetDataSource(TDataSource* Value) {
    if (Value == FDataSource) return;
    if (FDataSource) {
        auto& links = FDataSource->FLinks;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    FDataSource = Value;
    if (FDataSource) FDataSource->FLinks.push_back(this);
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

// ---- TDataSource -------------------------------------------------------------

TDataSource::TDataSource() = default;

TDataSource::~TDataSource() {
    // Detaching from the data set comes first, while the links still point here, so that they are
    // told the data is gone. Afterwards their back pointers are cleared, because links may outlive
    // the source.
    SetDataSet(nullptr);
    for (TDataLink* link : std::vector<TDataLink*>(FLinks)) link->FDataSource = nullptr;
}

void TDataSource::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    if (FDataSet) FDataSet->RemoveSource(this);
    FDataSet = Value;
    if (FDataSet) FDataSet->AddSource(this);
    // The loop runs over a copy, since a handler that attaches or detaches a link changes FLinks
    // and would invalidate the iterators.
    for (TDataLink* link : std::vector<TDataLink*>(FLinks)) {
        link->StateChanged();
        link->DataChanged();
    }
}

// ---- TDataSet ----------------------------------------------------------------

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
    try {
        Close();
    } catch (...) {
        // A destructor reports nothing; the connection is gone either way.
    }
    // SetDataSet(nullptr) calls RemoveSource, which erases from FSources during the loop; hence
    // the copy.
    for (TDataSource* source : std::vector<TDataSource*>(FSources)) source->SetDataSet(nullptr);
}

void TDataSet::AddSource(TDataSource* Source) { FSources.push_back(Source); }

void TDataSet::RemoveSource(TDataSource* Source) {
    FSources.erase(std::remove(FSources.begin(), FSources.end(), Source), FSources.end());
}

template <typename F>
void TDataSet::ForEachLink(F Action) {
    // Both levels are copied, so an action may attach or detach sources and links without
    // disturbing the iteration.
    for (TDataSource* source : std::vector<TDataSource*>(FSources))
        for (TDataLink* link : std::vector<TDataLink*>(source->FLinks)) Action(link);
}

void TDataSet::NotifyDataChanged() {
    ForEachLink([](TDataLink* l) { l->DataChanged(); });
    if (OnDataChange) OnDataChange(this);
}

void TDataSet::NotifyStateChanged() {
    ForEachLink([](TDataLink* l) { l->StateChanged(); });
    if (OnStateChange) OnStateChange(this);
}

void TDataSet::FieldChanged(TField* Field) {
    ForEachLink([Field](TDataLink* l) { l->FieldChanged(Field); });
    if (OnDataChange) OnDataChange(this);
}

// Setting the current state again is silent, so links hear of real transitions only.
void TDataSet::SetState(TDataSetState Value) {
    if (FState == Value) return;
    FState = Value;
    NotifyStateChanged();
}

void TDataSet::CheckActive() const {
    if (!Active()) throw Exception("Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckEditable() const {
    CheckActive();
    if (ReadOnly) throw Exception("Cannot modify a read-only dataset");
}

void TDataSet::Open() {
    if (Active()) return;
    // SQLite would create a missing file on opening it for writing, so a mistyped path would
    // otherwise give an empty database.
    if (!FileExists(DatabaseName))
        throw Exception("Cannot open database \"" + DatabaseName + "\". The file does not exist");
    std::string connection = NewConnectionName();
    const QString qname = QString::fromStdString(connection);
    // Results and the error text are collected in locals; when a step below fails, the exception
    // leaves before any member has been changed.
    std::vector<std::unique_ptr<TField>> fields;
    std::vector<long long> rowIds;
    std::string error;
    {
        // The inner block destroys the database handle and its queries before removeDatabase runs
        // below. Qt requires that no handle or query still uses a connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), qname);
        db.setDatabaseName(QString::fromStdString(DatabaseName));
        if (ReadOnly) db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            error = "Cannot open database \"" + DatabaseName + "\". " + ErrorText(db.lastError());
        } else {
            QSqlQuery find(db);
            find.prepare(
                QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
            // The table name is an ordinary value in this query and can be bound. In the
            // statements below it is an identifier, which SQL cannot bind, so it is quoted
            // instead.
            find.addBindValue(QString::fromStdString(TableName));
            if (!find.exec() || !find.next()) {
                error = find.lastError().isValid()
                            ? "Cannot open database \"" + DatabaseName + "\". " + ErrorText(find.lastError())
                            : "Table '" + TableName + "' not found";
            } else {
                QSqlQuery columns(db);
                // LIMIT 0 returns no rows but still describes the columns, so an empty table gets
                // its fields too.
                if (!columns.exec(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(QuoteIdentifier(TableName)))) {
                    error = ErrorText(columns.lastError());
                } else {
                    const QSqlRecord record = columns.record();
                    for (int i = 0; i < record.count(); ++i)
                        fields.push_back(std::make_unique<TField>(this, record.fieldName(i).toStdString()));
                    QSqlQuery rows(db);
                    // Only the rowids are held in memory. With rowids 1, 4 and 9, FRecNo 1 stands
                    // for the row with rowid 4.
                    if (!rows.exec(
                            QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(QuoteIdentifier(TableName))))
                        error = ErrorText(rows.lastError());
                    while (error.empty() && rows.next()) rowIds.push_back(rows.value(0).toLongLong());
                }
            }
        }
    }
    if (!error.empty()) {
        QSqlDatabase::removeDatabase(qname);
        throw Exception(error);
    }
    FConnection = connection;
    // This replaces the TField objects, so a pointer obtained before reopening must be looked up
    // again.
    FFields = std::move(fields);
    FRowIds = std::move(rowIds);
    FInserting = false;
    FRecNo = FRowIds.empty() ? -1 : 0;
    FBof = true;
    FEof = FRowIds.empty();
    // The record is loaded before the notifications below, so links that read a field in response
    // find its value.
    LoadRecord();
    FState = dsBrowse;
    NotifyStateChanged();
    NotifyDataChanged();
}

void TDataSet::Close() {
    if (!Active()) return;
    // Closing drops a pending edit or insert without posting it. The TField objects remain,
    // emptied and null.
    FInserting = false;
    FState = dsInactive;
    for (auto& f : FFields) {
        f->FValue.clear();
        f->FIsNull = true;
        f->FModified = false;
    }
    FRowIds.clear();
    FRecNo = -1;
    FBof = FEof = true;
    {
        QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(FConnection), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QString::fromStdString(FConnection));
    FConnection.clear();
    NotifyStateChanged();
    NotifyDataChanged();
}

// Starts by making every field null and unmodified. An FRecNo of -1, as in an empty table, or a
// row that is no longer there therefore leaves a blank record and not the values of the previous
// one.
void TDataSet::LoadRecord() {
    for (auto& f : FFields) {
        f->FValue.clear();
        f->FIsNull = true;
        f->FIsBlob = false;
        f->FModified = false;
    }
    if (FRecNo < 0 || FRecNo >= int(FRowIds.size())) return;
    QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(FConnection), false);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(QuoteIdentifier(TableName)));
    query.addBindValue(FRowIds[size_t(FRecNo)]);
    if (!query.exec()) throw Exception(ErrorText(query.lastError()));
    if (!query.next()) return;  // removed by someone else meanwhile
    const QSqlRecord record = query.record();
    // Values are matched to fields by position. The second bound matters if the table has gained
    // columns since Open, when the record is longer than FFields.
    for (int i = 0; i < record.count() && i < int(FFields.size()); ++i) {
        const QVariant v = query.value(i);
        TField& f = *FFields[size_t(i)];
        if (v.isNull()) continue;
        f.FIsNull = false;
        if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = v.toByteArray();
            f.FValue.assign(bytes.constData(), size_t(bytes.size()));
            // Remembered so that Post binds a changed value as a blob again.
            f.FIsBlob = true;
        } else {
            f.FValue = v.toString().toStdString();
        }
    }
}

void TDataSet::First() {
    CheckActive();
    // Posting comes before the move because Post updates the row at the current FRecNo. If it
    // throws, the position is unchanged and the edit is still pending.
    if (FState == dsEdit) Post();
    FRecNo = FRowIds.empty() ? -1 : 0;
    FBof = true;
    FEof = FRowIds.empty();
    LoadRecord();
    NotifyDataChanged();
}

void TDataSet::Last() {
    CheckActive();
    if (FState == dsEdit) Post();
    // An empty table gives 0 - 1 = -1, the same "no record" position that First uses.
    FRecNo = int(FRowIds.size()) - 1;
    FEof = true;
    FBof = FRowIds.empty();
    LoadRecord();
    NotifyDataChanged();
}

void TDataSet::Next() {
    CheckActive();
    if (FState == dsEdit) Post();
    FBof = false;
    // With three rows and FRecNo 2, 2 + 1 >= 3 sets FEof and leaves the position on the last row.
    // Arriving at that row from FRecNo 1 does not set it; the following call does.
    if (FRecNo + 1 >= int(FRowIds.size())) {
        FEof = true;
        return;
    }
    ++FRecNo;
    FEof = false;
    LoadRecord();
    NotifyDataChanged();
}

void TDataSet::Prior() {
    CheckActive();
    if (FState == dsEdit) Post();
    FEof = false;
    // Covers both the first row (0) and no row (-1): FBof is set and the position stays as it is.
    if (FRecNo <= 0) {
        FBof = true;
        return;
    }
    --FRecNo;
    FBof = false;
    LoadRecord();
    NotifyDataChanged();
}

void TDataSet::Edit() {
    CheckEditable();
    if (FState == dsEdit) return;
    // There is no row to update in an empty table, so editing turns into an insert.
    if (FRowIds.empty()) {
        Append();
        return;
    }
    SetState(dsEdit);
}

void TDataSet::Append() {
    CheckEditable();
    if (FState == dsEdit) Post();
    // Nothing is written to the table yet. FRecNo stays as it is until Post, and the saved copy
    // lets Cancel return to the record that was current.
    FRecNoBeforeInsert = FRecNo;
    FInserting = true;
    for (auto& f : FFields) {
        f->FValue.clear();
        f->FIsNull = true;
        f->FIsBlob = false;
        f->FModified = false;
    }
    SetState(dsEdit);
    NotifyDataChanged();
}

void TDataSet::Post() {
    CheckActive();
    if (FState != dsEdit) throw Exception("Dataset not in edit or insert mode");
    // Links must write their pending values into the fields before the changed ones are collected,
    // and while the state is still dsEdit, which SetAsString demands. OnBeforePost follows, so it
    // sees those values and can still alter fields.
    ForEachLink([](TDataLink* l) { l->UpdateData(); });
    if (OnBeforePost) OnBeforePost(this);
    std::vector<TField*> changed;
    for (auto& f : FFields)
        if (f->FModified) changed.push_back(f.get());
    QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(FConnection), false);
    QSqlQuery query(db);
    const QString table = QuoteIdentifier(TableName);
    if (FInserting) {
        // An INSERT with an empty column list is not valid SQL, so a record without changed fields
        // uses DEFAULT VALUES.
        if (changed.empty()) {
            query.prepare(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table));
        } else {
            QStringList names, marks;
            for (TField* f : changed) {
                names << QuoteIdentifier(f->FFieldName);
                marks << QStringLiteral("?");
            }
            // Only changed columns are named, so the others take the table's defaults. Changed
            // fields A and B in table T give INSERT INTO "T" ("A","B") VALUES (?,?). Passing all
            // three parts in one arg call keeps a "%2" inside a name from being taken for a
            // placeholder.
            query.prepare(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u','), marks.join(u',')));
            for (TField* f : changed) query.addBindValue(BindValue(*f, f->FValue, f->FIsBlob));
        }
    } else if (!changed.empty()) {
        QStringList sets;
        for (TField* f : changed) sets << QuoteIdentifier(f->FFieldName) + QStringLiteral(" = ?");
        query.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(table, sets.join(u',')));
        for (TField* f : changed) query.addBindValue(BindValue(*f, f->FValue, f->FIsBlob));
        // Bound last because its placeholder comes after those of the SET list.
        query.addBindValue(FRowIds[size_t(FRecNo)]);
    }
    // An existing record without changes needs no statement. If the statement fails, the state,
    // the field values and FInserting are still as they were, so the caller can correct the values
    // and post again, or cancel.
    if ((FInserting || !changed.empty()) && !query.exec()) throw Exception(ErrorText(query.lastError()));
    if (FInserting) {
        // For SQLite, lastInsertId is the new row's rowid, the key that LoadRecord needs.
        FRowIds.push_back(query.lastInsertId().toLongLong());
        FRecNo = int(FRowIds.size()) - 1;
        FEof = FBof = false;
        FInserting = false;
    }
    // Reading the row back picks up defaults and conversions applied by the database, and clears
    // the FModified flags. It comes before SetState so that links see the stored values when they
    // are notified.
    LoadRecord();
    SetState(dsBrowse);
}

void TDataSet::Cancel() {
    if (FState != dsEdit) return;
    if (FInserting) {
        FInserting = false;
        // Has to be restored before LoadRecord, which reads whichever row FRecNo selects. After an
        // insert into an empty table it is -1 again and the fields stay null.
        FRecNo = FRecNoBeforeInsert;
    }
    LoadRecord();
    SetState(dsBrowse);
    NotifyDataChanged();
}

// Returns nullptr for an unknown name, whereas FieldByName throws; the first match in column order
// wins.
TField* TDataSet::FindField(const std::string& Name) {
    for (auto& f : FFields)
        if (SameText(f->FFieldName, Name)) return f.get();
    return nullptr;
}

TField* TDataSet::FieldByName(const std::string& Name) {
    if (TField* f = FindField(Name)) return f;
    throw Exception("Field '" + Name + "' not found");
}

}  // namespace tarnock
