// The converter's entry points for files and rich edit controls: the line rule
// on the way in and out, FailIfFileExists, and every error path, with fake
// controls standing in for the real ones.
#include "TestSupport.h"
#include "cTarnock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace tarnock;
using namespace tarnock::test;

namespace {

const std::string kHeaderMissing = "Tarnock: RTF header is missing. Conversion aborted.";
const std::string kSmallRTF = "{\\rtf1{\\colortbl;}\\pard\\f0 x hello}\r\n";

// A rich edit control that writes the given bytes, and can fail part-way.
class FakeRichEdit : public TRichEditContent {
public:
    explicit FakeRichEdit(std::string Content, bool FailAfterWriting = false)
        : Content(std::move(Content)), FailAfterWriting(FailAfterWriting) {}
    void SaveContentToStream(std::ostream& Stream) override {
        ++Reads;
        Stream << Content;
        if (FailAfterWriting) throw Exception("control failed while writing");
    }
    std::string Content;
    bool FailAfterWriting;
    int Reads = 0;
};

// A data-aware rich edit control: its field's value, or no field at all.
class FakeDBRichEdit : public TDBRichEditContent {
public:
    explicit FakeDBRichEdit(std::string Value, bool Linked = true, bool Fail = false)
        : Value(std::move(Value)), Linked(Linked), Fail(Fail) {}
    bool HasField() const override { return Linked; }
    std::string FieldAsString() const override {
        ++Reads;
        if (Fail) throw Exception("field cannot be read");
        return Value;
    }
    std::string Value;
    bool Linked, Fail;
    mutable int Reads = 0;
};

// Runs an entry point that returns HTML as a string.
using StringEntry = std::function<void(TTarnock&, const std::string& RTF, std::string& HTML)>;
// Runs an entry point that writes a file, with the RTF given as content.
using FileEntry = std::function<void(TTarnock&, const std::string& RTF, const std::string& FileName)>;

struct NamedFileEntry {
    const char* Name;
    FileEntry Run;
};

// The three file-writing entry points, each fed the same RTF. ConvertRTFFile
// reads it from "input.rtf", which is there from the start.
std::vector<NamedFileEntry> FileEntries(const TempDir& Dir) {
    const std::string source = Dir / "input.rtf";
    WriteFile(source, "");
    return {
        {"ConvertRichEditToFile",
         [](TTarnock& T, const std::string& RTF, const std::string& F) {
             FakeRichEdit edit(RTF);
             EXPECT_TRUE(T.ConvertRichEditToFile(edit, F));
         }},
        {"ConvertDBRichEditToFile",
         [](TTarnock& T, const std::string& RTF, const std::string& F) {
             FakeDBRichEdit edit(RTF);
             EXPECT_TRUE(T.ConvertDBRichEditToFile(edit, F));
         }},
        {"ConvertRTFFile",
         [source](TTarnock& T, const std::string& RTF, const std::string& F) {
             WriteFile(source, RTF);
             EXPECT_EQ(0, T.ConvertRTFFile(source, F));
         }},
    };
}

// RTF whose font 0 is named "A", line break, "B": the name shows which line
// break reached the converter.
std::string ProbeRTF(const std::string& Break) {
    return "{\\rtf1{\\fonttbl{\\f0 A" + Break + "B;}}{\\colortbl;}\\pard\\f0 x abc";
}

// RTF that ends in a hex escape with one digit: with a line break after it the
// escape reads "4" and CR and fails as a number; without one it runs past the
// end of the text.
const std::string kEndsInEscape = "{\\rtf1\\pard x\\'4";
const std::string kEscapeWithBreak = "'$4\r' is not a valid integer value";

// The font names a conversion looked up, through OnGetFontName.
struct FontNameSpy {
    explicit FontNameSpy(TTarnock& T) {
        T.OnGetFontName = [this](std::string& Name) { Names.push_back(Name); };
    }
    std::vector<std::string> Names;
};

}  // namespace

// ---- The line rule ----------------------------------------------------------

TEST(LineRule, StringListCutsAtEveryBreakAndEndsAtNul) {
    struct Case {
        std::string In, Text;
    } cases[] = {
        {"a\rb", "a\r\nb\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb\r\n"},
        {"a\r\n", "a\r\n"},
        {"a", "a\r\n"},
        {"", ""},
        {"a\n\nb", "a\r\n\r\nb\r\n"},
        {"a\r\r\nb", "a\r\n\r\nb\r\n"},
        {"\n", "\r\n"},
        {std::string("ab\0cd\n", 6), "ab\r\n"},
        {std::string("\0x", 2), ""},
    };
    for (const auto& c : cases) {
        TStringList list;
        list.SetText(c.In);
        EXPECT_EQ(c.Text, list.Text()) << testing::PrintToString(c.In);
    }
}

TEST(LineRule, RichEditContentReachesConverterWithCRLF) {
    const std::string nulTail("\0zzz\n", 5);
    for (const char* brk : {"\r", "\n", "\r\n"}) {
        for (const std::string& tail : {std::string(), nulTail}) {
            TTarnock t;
            t.SetOptions({toProcessFontFace});
            FontNameSpy spy(t);
            FakeRichEdit edit(ProbeRTF(brk) + tail);
            std::string html;
            t.ConvertRichEdit(edit, html);
            EXPECT_EQ(std::vector<std::string>{"A\r\nB"}, spy.Names) << testing::PrintToString(brk);
            EXPECT_NE(std::string::npos, html.find("x ab")) << html;
            EXPECT_EQ(std::string::npos, html.find("zzz")) << html;
            EXPECT_EQ(std::string::npos, html.find('\0'));
        }
    }
    // The last line gets its break, also when a NUL ends the text.
    for (const std::string& tail : {std::string(), nulTail}) {
        TTarnock t;
        FakeRichEdit edit(kEndsInEscape + tail);
        std::string html;
        EXPECT_EQ(kEscapeWithBreak, ErrorOf([&] { t.ConvertRichEdit(edit, html); }));
    }
}

TEST(LineRule, RTFFileReachesConverterWithCRLF) {
    TempDir dir;
    for (const char* brk : {"\r", "\n"}) {
        WriteFile(dir / "in.rtf", ProbeRTF(brk));
        TTarnock t;
        t.SetOptions({toProcessFontFace});
        FontNameSpy spy(t);
        t.ConvertRTFFile(dir / "in.rtf", dir / "out.html");
        EXPECT_EQ(std::vector<std::string>{"A\r\nB"}, spy.Names);
    }
    WriteFile(dir / "in.rtf", kEndsInEscape);
    TTarnock t;
    EXPECT_EQ(kEscapeWithBreak, ErrorOf([&] { t.ConvertRTFFile(dir / "in.rtf", dir / "end.html"); }));
}

TEST(LineRule, FieldValueReachesConverterUnchanged) {
    TTarnock t;
    t.SetOptions({toProcessFontFace});
    FontNameSpy spy(t);
    FakeDBRichEdit edit(ProbeRTF("\n"));
    std::string html;
    t.ConvertDBRichEdit(edit, html);
    EXPECT_EQ(std::vector<std::string>{"A\nB"}, spy.Names);

    FakeDBRichEdit ending(kEndsInEscape);
    const std::string message = ErrorOf([&] { t.ConvertDBRichEdit(ending, html); });
    EXPECT_NE(kEscapeWithBreak, message);
    EXPECT_NE("(no error)", message);
}

// The HTML a file receives is the string result through the line rule: lone
// LF becomes CR LF, and the last line, "</HTML>", gets its break.
TEST(LineRule, SavedHTMLHasCRLFAfterEveryLine) {
    TempDir dir;
    const std::string rtf = "{\\rtf1\\pard\\zz }";
    TTarnock t;
    t.SetOptions({toWrapHTML});
    t.OnBeforeProcessToken = [](TComponent*, const std::string& Token, std::string& HTML, bool& Handled) {
        if (Token == "zz") {
            HTML = "one\ntwo";
            Handled = true;
        }
    };
    std::string html;
    FakeRichEdit edit(rtf);
    t.ConvertRichEdit(edit, html);
    ASSERT_NE(std::string::npos, html.find("one\ntwo"));
    ASSERT_EQ("</HTML>", html.substr(html.size() - 7));

    for (const auto& entry : FileEntries(dir)) {
        SCOPED_TRACE(entry.Name);
        entry.Run(t, rtf, dir / "out.html");
        const std::string saved = ReadFile(dir / "out.html");
        EXPECT_NE(std::string::npos, saved.find("one\r\ntwo\r\n"));
        EXPECT_EQ("</HTML>\r\n", saved.substr(saved.size() - 9));
        for (size_t i = 0; i < saved.size(); ++i)
            if (saved[i] == '\n') {
                ASSERT_TRUE(i > 0 && saved[i - 1] == '\r') << "lone LF at " << i;
            }
    }
}

// HTML that begins with a NUL has no lines: the file is created and empty.
TEST(LineRule, HTMLEndingAtItsFirstCharacterGivesEmptyFile) {
    TempDir dir;
    TTarnock t;
    t.OnBeforeProcessToken = [](TComponent*, const std::string& Token, std::string& HTML, bool& Handled) {
        if (Token == "zz") {
            HTML = std::string("\0rest", 5);
            Handled = true;
        }
    };
    for (const auto& entry : FileEntries(dir)) {
        SCOPED_TRACE(entry.Name);
        WriteFile(dir / "out.html", "old content");
        entry.Run(t, "{\\rtf1\\pard\\zz }", dir / "out.html");
        EXPECT_TRUE(FileExists(dir / "out.html"));
        EXPECT_EQ("", ReadFile(dir / "out.html"));
    }
    TStringList empty;
    empty.SaveToFile(dir / "empty.html");
    EXPECT_TRUE(FileExists(dir / "empty.html"));
    EXPECT_EQ(0u, fs::file_size(dir / "empty.html"));
}

// ---- FailIfFileExists ---------------------------------------------------------

// Where the flag allows it, every file entry writes the output: over an old
// file when false, into a new one when true.
TEST(FailIfFileExists, OutputIsWrittenWhereAllowed) {
    TempDir dir;
    const struct {
        bool FailIfExists;
        bool OldFile;
    } cases[] = {{false, true}, {false, false}, {true, false}};
    for (const auto& c : cases)
        for (const auto& entry : FileEntries(dir)) {
            SCOPED_TRACE(std::string(entry.Name) + (c.FailIfExists ? " failing" : " replacing") +
                         (c.OldFile ? " over an old file" : " into a new file"));
            fs::remove(dir / "out.html");
            if (c.OldFile) WriteFile(dir / "out.html", "old content");
            TTarnock t;
            t.FailIfFileExists = c.FailIfExists;
            entry.Run(t, kSmallRTF, dir / "out.html");
            EXPECT_NE(std::string::npos, ReadFile(dir / "out.html").find("hello"));
        }
}

TEST(FailIfFileExists, TrueRefusesAnExistingFileBeforeReading) {
    TempDir dir;
    WriteFile(dir / "out.html", "old content");
    TTarnock t;
    t.FailIfFileExists = true;

    FakeRichEdit edit(kSmallRTF);
    EXPECT_EQ("File exists", ErrorOf([&] { t.ConvertRichEditToFile(edit, dir / "out.html"); }));
    EXPECT_EQ(0, edit.Reads);

    FakeDBRichEdit db(kSmallRTF);
    EXPECT_EQ("File exists", ErrorOf([&] { t.ConvertDBRichEditToFile(db, dir / "out.html"); }));
    EXPECT_EQ(0, db.Reads);

    // The input need not even exist: the test comes first.
    EXPECT_EQ("File exists", ErrorOf([&] { t.ConvertRTFFile(dir / "missing.rtf", dir / "out.html"); }));

    EXPECT_EQ("old content", ReadFile(dir / "out.html"));
    EXPECT_EQ(std::vector<std::string>{"out.html"}, dir.Names());
}

// A directory of the output's name is no file: the write itself fails.
TEST(FailIfFileExists, DirectoryOfTheNameFailsAsAFileError) {
    TempDir dir;
    fs::create_directory(dir / "out.html");
    for (bool failIfExists : {false, true}) {
        for (const auto& entry : FileEntries(dir)) {
            SCOPED_TRACE(entry.Name);
            TTarnock t;
            t.FailIfFileExists = failIfExists;
            const std::string message = ErrorOf([&] { entry.Run(t, kSmallRTF, dir / "out.html"); });
            EXPECT_EQ("Cannot create file \"" + (dir / "out.html") + "\". Is a directory", message);
            EXPECT_TRUE(fs::is_directory(dir / "out.html"));
        }
    }
    EXPECT_EQ((std::vector<std::string>{"input.rtf", "out.html"}), dir.Names());
}

// Another writer creates the file while the conversion runs: the finished
// output does not replace it.
TEST(FailIfFileExists, FileAppearingDuringConversionIsKept) {
    TempDir dir;
    for (const auto& entry : FileEntries(dir)) {
        SCOPED_TRACE(entry.Name);
        fs::remove(dir / "out.html");
        TTarnock t;
        t.FailIfFileExists = true;
        t.OnProgress = [&](TComponent*, int32_t Position, bool&) {
            if (Position == 100) WriteFile(dir / "out.html", "the other writer's");
        };
        EXPECT_EQ("File exists", ErrorOf([&] { entry.Run(t, kSmallRTF, dir / "out.html"); }));
        EXPECT_EQ("the other writer's", ReadFile(dir / "out.html"));
        EXPECT_EQ((std::vector<std::string>{"input.rtf", "out.html"}), dir.Names());
    }
}

// ---- Error paths ----------------------------------------------------------------

TEST(EntryPointErrors, MissingHeaderReachesTheCallerAndWritesNothing) {
    TempDir dir;
    const std::string plainText = "hello\r\n";  // what a control in plain-text mode writes

    TTarnock t;
    std::string html = "untouched";
    FakeRichEdit edit(plainText);
    EXPECT_EQ(kHeaderMissing, ErrorOf([&] { t.ConvertRichEdit(edit, html); }));
    FakeDBRichEdit db(plainText);
    EXPECT_EQ(kHeaderMissing, ErrorOf([&] { t.ConvertDBRichEdit(db, html); }));
    EXPECT_EQ("untouched", html);

    for (const auto& entry : FileEntries(dir)) {
        SCOPED_TRACE(entry.Name);
        EXPECT_EQ(kHeaderMissing, ErrorOf([&] { entry.Run(t, plainText, dir / "new.html"); }));
        EXPECT_FALSE(fs::exists(dir / "new.html"));
        WriteFile(dir / "old.html", "old content");
        EXPECT_EQ(kHeaderMissing, ErrorOf([&] { entry.Run(t, plainText, dir / "old.html"); }));
        EXPECT_EQ("old content", ReadFile(dir / "old.html"));
        fs::remove(dir / "old.html");
    }
    EXPECT_EQ(std::vector<std::string>{"input.rtf"}, dir.Names());
}

TEST(EntryPointErrors, UnreadableInputPassesThePlatformError) {
    TempDir dir;
    TTarnock t;
    t.SetName("Tarnock1");
    std::string html = "untouched";

    FakeRichEdit failing(kSmallRTF, true);
    EXPECT_EQ("control failed while writing", ErrorOf([&] { t.ConvertRichEdit(failing, html); }));
    EXPECT_EQ("control failed while writing", ErrorOf([&] { t.ConvertRichEditToFile(failing, dir / "out.html"); }));

    FakeDBRichEdit unreadable(kSmallRTF, true, true);
    EXPECT_EQ("field cannot be read", ErrorOf([&] { t.ConvertDBRichEdit(unreadable, html); }));
    EXPECT_EQ("field cannot be read", ErrorOf([&] { t.ConvertDBRichEditToFile(unreadable, dir / "out.html"); }));

    FakeDBRichEdit unlinked(kSmallRTF, false);
    const std::string noField = "Tarnock1: DBRichEdit is not linked to a field";
    EXPECT_EQ(noField, ErrorOf([&] { t.ConvertDBRichEdit(unlinked, html); }));
    EXPECT_EQ(noField, ErrorOf([&] { t.ConvertDBRichEditToFile(unlinked, dir / "out.html"); }));
    EXPECT_EQ(0, unlinked.Reads);
    t.SetName("");
    EXPECT_EQ(": DBRichEdit is not linked to a field", ErrorOf([&] { t.ConvertDBRichEdit(unlinked, html); }));

    const std::string missing = dir / "missing.rtf";
    EXPECT_EQ("Cannot open file \"" + missing + "\". No such file or directory",
              ErrorOf([&] { t.ConvertRTFFile(missing, dir / "out.html"); }));
    fs::create_directory(dir / "folder.rtf");
    EXPECT_EQ("Cannot open file \"" + (dir / "folder.rtf") + "\". Is a directory",
              ErrorOf([&] { t.ConvertRTFFile(dir / "folder.rtf", dir / "out.html"); }));

    EXPECT_EQ("untouched", html);
    EXPECT_EQ(std::vector<std::string>{"folder.rtf"}, dir.Names());
}

TEST(EntryPointErrors, UnwritableOutputLeavesNothingBehind) {
    TempDir dir;
    WriteFile(dir / "plain", "a file, not a folder");
    const std::string targets[] = {dir / "no-such-folder/out.html", dir / "plain/out.html", ""};
    for (const auto& entry : FileEntries(dir)) {
        for (const auto& target : targets) {
            SCOPED_TRACE(std::string(entry.Name) + " " + target);
            TTarnock t;
            const std::string message = ErrorOf([&] { entry.Run(t, kSmallRTF, target); });
            EXPECT_EQ(0u, message.rfind("Cannot create file \"" + target + "\". ", 0)) << message;
        }
    }
    EXPECT_EQ((std::vector<std::string>{"input.rtf", "plain"}), dir.Names());
    EXPECT_EQ("a file, not a folder", ReadFile(dir / "plain"));
}

// An error raised inside the conversion (here by an event handler) leaves the
// old file as it was and no temporary file behind; the stream and the list are
// released on the way out (the sanitizer reports any leak).
TEST(EntryPointErrors, FailureDuringConversionKeepsTheOldFile) {
    TempDir dir;
    for (const auto& entry : FileEntries(dir)) {
        SCOPED_TRACE(entry.Name);
        WriteFile(dir / "out.html", "old content");
        TTarnock t;
        t.OnProgress = [](TComponent*, int32_t, bool&) { throw Exception("stopped by the host"); };
        EXPECT_EQ("stopped by the host", ErrorOf([&] { entry.Run(t, kSmallRTF, dir / "out.html"); }));
        EXPECT_EQ("old content", ReadFile(dir / "out.html"));
        EXPECT_EQ((std::vector<std::string>{"input.rtf", "out.html"}), dir.Names());
    }
}

// ---- Results ----------------------------------------------------------------------

TEST(EntryPointResults, StringResultIsOverwrittenAndFileMatchesIt) {
    TempDir dir;
    TTarnock t;
    t.SetOptions({toWrapHTML, toUseTitle});
    t.Title = "T";

    FakeRichEdit edit(kSmallRTF);
    std::string html = "previous text";
    t.ConvertRichEdit(edit, html);
    EXPECT_EQ(0u, html.find("<HTML>")) << html;
    EXPECT_NE(std::string::npos, html.find("hello"));

    FakeDBRichEdit db(kSmallRTF);
    std::string dbHtml = "previous text";
    t.ConvertDBRichEdit(db, dbHtml);
    EXPECT_EQ(html, dbHtml);

    TStringList list;
    list.SetText(html);
    for (const auto& entry : FileEntries(dir)) {
        SCOPED_TRACE(entry.Name);
        entry.Run(t, kSmallRTF, dir / "out.html");
        EXPECT_EQ(list.Text(), ReadFile(dir / "out.html"));
    }
}

// The output replaces the file a symbolic link names, not the link, and a
// replaced file keeps its permission bits.
TEST(EntryPointResults, ReplacedFileKeepsItsLinkAndPermissions) {
    TempDir dir;
    WriteFile(dir / "real.html", "old content");
    ::chmod((dir / "real.html").c_str(), 0640);
    fs::create_symlink(dir / "real.html", dir / "link.html");
    TTarnock t;
    FakeRichEdit edit(kSmallRTF);
    t.ConvertRichEditToFile(edit, dir / "link.html");
    EXPECT_TRUE(fs::is_symlink(dir / "link.html"));
    EXPECT_NE(std::string::npos, ReadFile(dir / "real.html").find("hello"));
    struct stat st {};
    ASSERT_EQ(0, ::stat((dir / "real.html").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_EQ((std::vector<std::string>{"link.html", "real.html"}), dir.Names());
}

TEST(EntryPointErrors, UnsupportedOptionFailsBeforeAnythingIsRead) {
    // SetOptions refuses both options; a derived converter can still hold them.
    struct TUnchecked : TTarnock {
        void Force(TTarnockOptions O) { FOptions = O; }
    };
    const struct {
        TTarnockOptions Options;
        const char* Message;
    } cases[] = {
        {{toPictures}, "conv: option \"toPictures\" is not supported for RichEdit conversion!"},
        {{toHTMLTables, toPictures}, "conv: option \"toHTMLTables\" is not supported for RichEdit conversion!"},
    };
    for (const auto& c : cases) {
        TUnchecked t;
        t.SetName("conv");
        t.Force(c.Options);
        FakeRichEdit edit("{\\rtf1\\pard x}");
        FakeDBRichEdit field("{\\rtf1\\pard x}");
        std::string html = "kept";
        for (const auto& call : std::vector<std::function<void()>>{
                 [&] { t.ConvertRichEdit(edit, html); },
                 [&] { t.ConvertDBRichEdit(field, html); },
                 [&] { t.ConvertRichEditToFile(edit, "/nonexistent-dir/out.html"); },
                 [&] { t.ConvertDBRichEditToFile(field, "/nonexistent-dir/out.html"); },
             }) {
            try {
                call();
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                EXPECT_EQ(c.Message, e.Message());
            }
        }
        EXPECT_EQ(0, edit.Reads);
        EXPECT_EQ(0, field.Reads);
        EXPECT_EQ("kept", html);
    }
    TUnchecked unnamed;
    unnamed.Force({toPictures});
    try {
        unnamed.CheckRichEditOptions();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(": option \"toPictures\" is not supported for RichEdit conversion!", e.Message());
    }
}
