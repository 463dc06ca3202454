/*
 * Checks a data set on a SQLite table and the rich edit control bound to one of its fields. The
 * fixture points the data set at a file with three records; a test opens it, and only then are
 * there fields to read. The control reaches its field through a data source and a field name, and
 * shows the current record. A change in the control puts the data set into edit state, Post stores
 * the control's RTF in the field, and Cancel brings the stored content back. Closing or destroying
 * a partner has to leave the others without a field instead of with a stale pointer.
 */
#include "DataSetFixture.h"

#include <gtest/gtest.h>

using namespace tarnock;
using tarnock::test::ErrorOf;
using tarnock::test::TLinkedEditor;

namespace {

// The line ends inside and after the closing brace matter: comparing with this string shows that a
// value comes back as it was stored and was not written anew from the editor.
const std::string kRtfOne =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
    "\\viewkind4\\uc1\\pard\\f0\\fs20 First \\b record\\b0\\par\r\n}\r\n";
const std::string kRtfTwo = "{\\rtf1\\ansi Second record\\par}";
// The length is given because the zero byte would otherwise end the string after "raw": 3 letters,
// 1 zero byte, 2 high bytes and 6 for " bytes" make 12.
const std::string kBlob = std::string("raw\0\xFF\xFE bytes", 12);

// A table with an awkward name and field names, and three records of
// different kinds.
class DBRichEditTest : public ::testing::Test {
protected:
    // The data set takes the table's plain name; the doubled quotes below belong to SQL's way of
    // writing it.
    DBRichEditTest() { FFile.Bind(FDataSet, "my \"notes\""); }

    // "select" is an SQL keyword and has to be quoted in a statement. The column body has no
    // declared type, so SQLite stores text as text and the blob as a blob. This member is declared
    // before the data set and therefore outlives it.
    const test::TSqliteFile FFile{"CREATE TABLE \"my \"\"notes\"\"\" (id INTEGER PRIMARY KEY, \"select\" TEXT, body)",
                                  "INSERT INTO \"my \"\"notes\"\"\" (\"select\", body) VALUES (?, ?)",
                                  {{"one", QString::fromStdString(kRtfOne)},
                                   {"two", QString::fromStdString(kRtfTwo)},
                                   {"three", QByteArray(kBlob.data(), qsizetype(kBlob.size()))}}};
    TDataSet FDataSet;
};

TEST_F(DBRichEditTest, BrowsesTheRecordsWithExactValues) {
    EXPECT_EQ(dsInactive, FDataSet.State());
    FDataSet.Open();
    EXPECT_TRUE(FDataSet.Active());
    EXPECT_EQ(dsBrowse, FDataSet.State());
    EXPECT_EQ(3, FDataSet.RecordCount());
    EXPECT_EQ(3, FDataSet.FieldCount());
    EXPECT_EQ("one", FDataSet.FieldByName("select")->AsString());
    EXPECT_EQ(kRtfOne, FDataSet.FieldByName("BODY")->AsString()) << "field names ignore letter case";
    FDataSet.Next();
    EXPECT_EQ(kRtfTwo, FDataSet.FieldByName("body")->AsString());
    FDataSet.Next();
    EXPECT_EQ(kBlob, FDataSet.FieldByName("body")->AsString()) << "a blob keeps every byte";
    // Standing on the last record is not yet the end; only the Next after it sets Eof.
    EXPECT_FALSE(FDataSet.Eof());
    FDataSet.Next();
    EXPECT_TRUE(FDataSet.Eof());
    FDataSet.First();
    EXPECT_EQ("one", FDataSet.FieldByName("select")->AsString());
    EXPECT_EQ("Field 'nothing' not found", ErrorOf([&] { FDataSet.FieldByName("nothing"); }));
    FDataSet.Close();
    EXPECT_EQ(dsInactive, FDataSet.State());
}

TEST_F(DBRichEditTest, OpenErrors) {
    TDataSet missing;
    missing.DatabaseName = FFile / "none.db";
    missing.TableName = "x";
    // Searching backwards from position 0 can match only at the start, so a result of 0 means
    // "begins with". The rest of the message is left unchecked.
    EXPECT_EQ(0u, ErrorOf([&] { missing.Open(); }).rfind("Cannot open database \"", 0));
    TDataSet noTable;
    noTable.DatabaseName = FFile.FileName();
    noTable.TableName = "absent";
    EXPECT_EQ("Table 'absent' not found", ErrorOf([&] { noTable.Open(); }));
    EXPECT_FALSE(noTable.Active());
    EXPECT_EQ("Cannot perform this operation on a closed dataset", ErrorOf([&] { noTable.Edit(); }));
}

TEST_F(DBRichEditTest, EditPostAndCancel) {
    FDataSet.Open();
    TField* title = FDataSet.FieldByName("select");
    EXPECT_EQ("Dataset not in edit or insert mode", ErrorOf([&] { title->SetAsString("x"); }));
    EXPECT_EQ("Dataset not in edit or insert mode", ErrorOf([&] { FDataSet.Post(); }));
    FDataSet.Edit();
    EXPECT_EQ(dsEdit, FDataSet.State());
    // The quotes and the semicolon would break a statement that had the value pasted into it, so
    // the value has to reach SQLite as data.
    title->SetAsString("changed; DROP TABLE x; '\"");
    FDataSet.Cancel();
    EXPECT_EQ(dsBrowse, FDataSet.State());
    EXPECT_EQ("one", title->AsString());
    FDataSet.Edit();
    title->SetAsString("changed; DROP TABLE x; '\"");
    FDataSet.Post();
    EXPECT_EQ(dsBrowse, FDataSet.State());
    // Reopening makes the data set read the record again, so the check covers the table and not
    // just the value held in memory. The field is looked up anew afterwards.
    FDataSet.Close();
    FDataSet.Open();
    EXPECT_EQ("changed; DROP TABLE x; '\"", FDataSet.FieldByName("select")->AsString());
    EXPECT_EQ(3, FDataSet.RecordCount());
}

TEST_F(DBRichEditTest, AppendInsertsOnPost) {
    FDataSet.Open();
    FDataSet.Append();
    // A new record is reported with the same state as an edited one.
    EXPECT_EQ(dsEdit, FDataSet.State());
    EXPECT_TRUE(FDataSet.FieldByName("body")->IsNull());
    FDataSet.FieldByName("select")->SetAsString("four");
    FDataSet.Post();
    EXPECT_EQ(4, FDataSet.RecordCount());
    EXPECT_EQ("four", FDataSet.FieldByName("select")->AsString());
    FDataSet.Append();
    // Cancelling an append drops the new record and returns to the one that was current before it.
    FDataSet.Cancel();
    EXPECT_EQ(4, FDataSet.RecordCount());
    EXPECT_EQ("four", FDataSet.FieldByName("select")->AsString());
}

TEST_F(DBRichEditTest, ReadOnlyDataSetRefusesEdits) {
    FDataSet.ReadOnly = true;
    FDataSet.Open();
    EXPECT_EQ("Cannot modify a read-only dataset", ErrorOf([&] { FDataSet.Edit(); }));
    EXPECT_TRUE(FDataSet.FieldByName("body")->ReadOnly());
}

TEST_F(DBRichEditTest, ShowsTheFieldRenderedAndFollowsTheRecord) {
    FDataSet.Open();
    TDataSource source;
    source.SetDataSet(&FDataSet);
    TDBRichEdit edit;
    EXPECT_FALSE(edit.HasField());
    EXPECT_EQ("", edit.FieldAsString());
    edit.SetDataSource(&source);
    edit.SetDataField("body");
    ASSERT_TRUE(edit.HasField());
    // The editor hands out the data set's own field object, not a copy.
    EXPECT_EQ(FDataSet.FieldByName("body"), edit.Field());
    EXPECT_EQ("First record", edit.Text());
    EXPECT_EQ(kRtfOne, edit.FieldAsString());
    const TDBRichEditContent& content = edit;
    EXPECT_EQ(kRtfOne, content.FieldAsString());
    FDataSet.Next();
    EXPECT_EQ("Second record", edit.Text());
    FDataSet.Next();
    // The field's value is passed on byte for byte, even where it holds no RTF to render.
    EXPECT_EQ(kBlob, edit.FieldAsString());
    FDataSet.Close();
    EXPECT_FALSE(edit.HasField());
    EXPECT_EQ("", edit.Text());
}

TEST_F(DBRichEditTest, FollowsReadOnlyStates) {
    TLinkedEditor linked(&FDataSet, "body");
    TDBRichEdit& edit = linked.Edit;
    // The control is read-only when any one of four things holds: no open data set, its own flag,
    // the field's flag or the data set's flag. The steps below change these one at a time.
    EXPECT_TRUE(edit.ReadOnly()) << "a closed data set";
    FDataSet.Open();
    EXPECT_FALSE(edit.ReadOnly());
    // This is the Qt widget's own flag, which has to follow along because it decides whether
    // typing is accepted.
    EXPECT_FALSE(edit.isReadOnly());
    edit.SetReadOnly(true);
    EXPECT_TRUE(edit.ReadOnly());
    EXPECT_TRUE(edit.isReadOnly());
    edit.SetReadOnly(false);
    FDataSet.FieldByName("body")->SetReadOnly(true);
    EXPECT_TRUE(edit.ReadOnly());
    FDataSet.FieldByName("body")->SetReadOnly(false);
    FDataSet.Close();
    FDataSet.ReadOnly = true;
    FDataSet.Open();
    EXPECT_TRUE(edit.ReadOnly());
    EXPECT_TRUE(edit.isReadOnly());
}

TEST_F(DBRichEditTest, PostStoresTheEditorsRtf) {
    FDataSet.Open();
    TLinkedEditor linked(&FDataSet, "body");
    TDBRichEdit& edit = linked.Edit;
    int changes = 0;
    // Set after Open, so the count covers only the step from browsing to editing.
    FDataSet.OnStateChange = [&](TDataSet*) { ++changes; };
    // textCursor returns a copy, so the insertion changes the document while the control's own
    // caret object is left alone.
    QTextCursor c = edit.textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(" more");
    EXPECT_EQ(dsEdit, FDataSet.State()) << "a change puts the data set into edit state";
    EXPECT_EQ(1, changes);
    edit.SetSelStart(0);
    edit.SetSelLength(5);
    edit.SetSelStyle({fsItalic});
    FDataSet.Post();
    const std::string stored = FDataSet.FieldByName("body")->AsString();
    EXPECT_EQ(0u, stored.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0", 0)) << stored;
    // Post writes what RTF() returns, so the formatting set just before it is stored as well.
    EXPECT_EQ(edit.RTF(), stored);
    EXPECT_NE(std::string::npos, stored.find("\\i\\f0\\fs20 First\\i0")) << stored;
    FDataSet.Close();
    FDataSet.Open();
    EXPECT_EQ("First record more", edit.Text());
    edit.SetSelStart(0);
    edit.SetSelLength(5);
    EXPECT_EQ(TFontStyles{fsItalic}, edit.SelStyle());
    EXPECT_EQ(stored, edit.FieldAsString());
}

TEST_F(DBRichEditTest, CancelBringsBackTheStoredContent) {
    FDataSet.Open();
    TLinkedEditor linked(&FDataSet, "body");
    TDBRichEdit& edit = linked.Edit;
    FDataSet.Edit();
    edit.SelectAll();
    edit.ClearSelection();
    EXPECT_EQ("", edit.Text());
    FDataSet.Cancel();
    EXPECT_EQ("First record", edit.Text());
    EXPECT_EQ(kRtfOne, FDataSet.FieldByName("body")->AsString());
}

TEST_F(DBRichEditTest, UnchangedEditorLeavesTheFieldAlone) {
    FDataSet.Open();
    TLinkedEditor linked(&FDataSet, "body");  // an editor that changes nothing
    // The editor is linked while another field is edited. If Post wrote the editor's RTF
    // regardless, the body would be replaced by the writer's own version of it.
    FDataSet.Edit();
    FDataSet.FieldByName("select")->SetAsString("renamed");
    FDataSet.Post();
    EXPECT_EQ(kRtfOne, FDataSet.FieldByName("body")->AsString()) << "only a changed editor writes its RTF";
}

TEST_F(DBRichEditTest, LinksSurviveTheirPartnersGoingFirst) {
    auto source = std::make_unique<TDataSource>();
    auto dataSet = std::make_unique<TDataSet>();
    dataSet->DatabaseName = FFile.FileName();
    dataSet->TableName = FDataSet.TableName;
    dataSet->Open();
    source->SetDataSet(dataSet.get());
    TDBRichEdit edit;
    edit.SetDataSource(source.get());
    edit.SetDataField("body");
    EXPECT_TRUE(edit.HasField());
    // The data set goes first, while the source still points to it, and then the source, while the
    // editor still points to that. Each has to clear the pointer its partner holds.
    dataSet.reset();
    EXPECT_FALSE(edit.HasField());
    EXPECT_EQ(nullptr, source->DataSet());
    source.reset();
    EXPECT_EQ(nullptr, edit.DataSource());
}

}  // namespace
