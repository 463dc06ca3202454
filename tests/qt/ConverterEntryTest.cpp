// The converter's rich-edit entry points with the real controls: a TRichEdit
// whose content the converter takes as RTF, and a TDBRichEdit on a SQLite file.
#include "DataSetFixture.h"
#include "RichEdit.h"
#include "cTarnock.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tarnock;

namespace {

// Each piece of this document answers to a check in ExpectFormattedHtml. The colour table begins
// with an empty entry, so \cf1 picks the second one, red, which has to come out as FF0000. The
// last paragraph holds a bare ampersand, bare angle brackets and the byte E9, so it covers
// escaping and the ANSI code page together.
const char* kDocument = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl ;\red255\green0\blue0;})"
                        R"(\pard\f0\fs20 Plain \b bold\b0  \i italic\i0  \ul under\ulnone  \cf1 red\cf0\par)"
                        R"(\pard\qc Centred\par)"
                        R"(\pard{\pntext\f0\'B7\tab}{\*\pn\pnlvlblt\pnf0\pnindent0{\pntxtb\'B7}}\fi-360\li720 Item\par)"
                        R"(\pard caf\'e9 & <tag>\par})";

void Load(TRichEdit& Edit, const std::string& Content) {
    std::istringstream in(Content);
    Edit.LoadFromStream(in);
}

class ConverterEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        FConverter.SetOptions({toUseColors, toProcessFontFace, toProcessFontSize});
        FConverter.SetName("Tarnock1");
    }
    TTarnock FConverter;
    test::TempDir FDir;
};

// The formatting the control shows reaches the HTML.
void ExpectFormattedHtml(const std::string& Html) {
    EXPECT_NE(std::string::npos, Html.find("<B>bold</B>")) << Html;
    EXPECT_NE(std::string::npos, Html.find("<I>italic</I>")) << Html;
    EXPECT_NE(std::string::npos, Html.find("<U>under</U>")) << Html;
    EXPECT_NE(std::string::npos, Html.find("FF0000")) << Html;
    EXPECT_NE(std::string::npos, Html.find("ALIGN=CENTER")) << Html;
    EXPECT_NE(std::string::npos, Html.find("<LI>")) << Html;
    EXPECT_NE(std::string::npos, Html.find("Item")) << Html;
    EXPECT_NE(std::string::npos, Html.find("caf&eacute; &amp; &lt;tag&gt;")) << Html;
}

TEST_F(ConverterEntryTest, ConvertRichEditTakesTheControlsRtf) {
    TRichEdit edit;
    Load(edit, kDocument);
    std::string html = "overwritten";
    FConverter.ConvertRichEdit(edit, html);
    ExpectFormattedHtml(html);
}

TEST_F(ConverterEntryTest, ConvertRichEditToFileWritesTheSameHtml) {
    TRichEdit edit;
    Load(edit, kDocument);
    std::string html;
    FConverter.ConvertRichEdit(edit, html);
    const std::string file = FDir / "out.html";
    EXPECT_TRUE(FConverter.ConvertRichEditToFile(edit, file));
    TStringList list;
    // The file is expected to hold the HTML as a string list writes it. Passing the string through
    // a list first gives both sides the same line ends, so the bytes can be compared exactly.
    list.SetText(html);
    EXPECT_EQ(list.Text(), ReadFileBytes(file));
    // The file from the first call is still there, so with this flag the second call has to refuse
    // the same path.
    FConverter.FailIfFileExists = true;
    try {
        FConverter.ConvertRichEditToFile(edit, file);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ("File exists", e.Message());
    }
}

TEST_F(ConverterEntryTest, PlainTextModeFailsTheHeaderCheck) {
    TRichEdit edit;
    Load(edit, kDocument);
    // The mode changes after the load, when the control already holds rendered text. The converter
    // then gets text with no RTF header, throws, and has to leave the output string as it was.
    edit.SetPlainText(true);
    std::string html = "kept";
    try {
        FConverter.ConvertRichEdit(edit, html);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ("Tarnock: RTF header is missing. Conversion aborted.", e.Message());
    }
    EXPECT_EQ("kept", html);
}

TEST_F(ConverterEntryTest, DataAwareControlOnSqlite) {
    const test::TSqliteFile file("CREATE TABLE docs (id INTEGER PRIMARY KEY, rtf TEXT)",
                                 "INSERT INTO docs (rtf) VALUES (?)", {{QString::fromUtf8(kDocument)}});
    TDataSet dataSet;
    file.Bind(dataSet, "docs");
    dataSet.Open();
    test::TLinkedEditor linked(&dataSet, "rtf");
    TDBRichEdit& edit = linked.Edit;
    std::string html;
    FConverter.ConvertDBRichEdit(edit, html);
    ExpectFormattedHtml(html);
    // The same RTF converted without a control or a database is the reference for the path through
    // the field.
    std::string direct;
    FConverter.ConvertRTFString(kDocument, direct);
    EXPECT_EQ(direct, html) << "the field's value reaches the converter unchanged";
    const std::string out = file / "db.html";
    EXPECT_TRUE(FConverter.ConvertDBRichEditToFile(edit, out));
    TStringList list;
    list.SetText(html);
    EXPECT_EQ(list.Text(), ReadFileBytes(out));

    // After an edit posted through the control, the converter sees the
    // control's own RTF.
    edit.SelectAll();
    // The selection gets exactly this set of styles, so italic and underline go off as bold comes
    // on. The change also puts the data set into edit state, which is why Post needs no Edit call
    // before it.
    edit.SetSelStyle({fsBold});
    dataSet.Post();
    FConverter.ConvertDBRichEdit(edit, html);
    // Position 0 means the HTML opens with the bold tag. The next check finds the four words with
    // no tags between them, because one style now covers them all.
    EXPECT_EQ(0u, html.find("<B>")) << html;
    EXPECT_NE(std::string::npos, html.find("Plain bold italic under")) << html;
}

TEST_F(ConverterEntryTest, DataAwareControlWithoutField) {
    // With neither a data source nor a field name set there is nothing to convert.
    TDBRichEdit edit;
    std::string html = "kept";
    EXPECT_THROW(FConverter.ConvertDBRichEdit(edit, html), Exception);
    EXPECT_EQ("kept", html);
}

}  // namespace
