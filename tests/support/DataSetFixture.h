// The data-aware tests' common ground: a SQLite file made with Qt SQL
// directly (not through the data set under test), and a rich edit linked to a
// field of a data set through a data source of its own.
#pragma once

#include "DBRichEdit.h"
#include "TestSupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <stdexcept>
#include <string>
#include <vector>

namespace tarnock::test {

// A SQLite file "test.db" in a temporary folder with one table: CreateSql
// makes it, InsertSql (one ? per value) adds each of Rows. A failure throws,
// which fails the test that builds the file.
class TSqliteFile {
public:
    TSqliteFile(const std::string& CreateSql, const std::string& InsertSql,
                const std::vector<std::vector<QVariant>>& Rows)
        : FFileName(FDir / "test.db") {
        const QString Connection = QStringLiteral("tarnock_test_fixture");
        std::string Error;
        {
            QSqlDatabase Db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Connection);
            Db.setDatabaseName(QString::fromStdString(FFileName));
            QSqlQuery Query(Db);
            auto Fail = [&](const QSqlError& E) { Error = E.text().toStdString(); };
            if (!Db.open())
                Fail(Db.lastError());
            else if (!Query.exec(QString::fromStdString(CreateSql)))
                Fail(Query.lastError());
            else if (!Rows.empty() && !Query.prepare(QString::fromStdString(InsertSql)))
                Fail(Query.lastError());
            for (size_t Row = 0; Error.empty() && Row < Rows.size(); ++Row) {
                for (const QVariant& Value : Rows[Row]) Query.addBindValue(Value);
                if (!Query.exec()) Fail(Query.lastError());
            }
            Db.close();
        }
        QSqlDatabase::removeDatabase(Connection);
        if (!Error.empty()) throw std::runtime_error("SQLite fixture: " + Error);
    }

    const std::string& FileName() const { return FFileName; }
    // Another file in the same folder.
    std::string operator/(const std::string& Name) const { return FDir / Name; }

    // Points DataSet at Table of this file (not opened).
    void Bind(TDataSet& DataSet, const std::string& Table) const {
        DataSet.DatabaseName = FFileName;
        DataSet.TableName = Table;
    }

private:
    TempDir FDir;
    std::string FFileName;
};

// A rich edit showing Field of DataSet through a data source of its own. The
// editor goes before its source, and both before the data set.
struct TLinkedEditor {
    TLinkedEditor(TDataSet* DataSet, const std::string& Field) {
        Source.SetDataSet(DataSet);
        Edit.SetDataSource(&Source);
        Edit.SetDataField(Field);
    }
    TDataSource Source;
    TDBRichEdit Edit;
};

}  // namespace tarnock::test
