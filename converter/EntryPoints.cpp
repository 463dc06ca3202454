// The converter's entry points for files and rich edit controls. Each obtains
// the RTF text, hands it to ConvertRTFString and delivers the HTML as a string
// or as a file.
//
// Text read from a control or a file follows the string list's line rule
// (LineRuleText): every line break becomes CR LF, the text ends at its first
// NUL, and the last line gets CR LF. HTML written to a file follows it too.
// An RTF file is the exception: a NUL byte in it is dropped and the text after
// it is converted too, since a stray NUL must not silently cut the document.
//
// Files are written through a temporary file in the target's folder and moved
// into place only when complete: a failed conversion or write leaves no file
// behind and an existing one as it was. The memory stream is a local, so it
// is released on every path, also when an exception passes through.
#include "cTarnock.h"

#include <sstream>

namespace tarnock {

namespace {

// With FailIfFileExists, an existing file is refused before anything is read.
// A directory of that name does not count: writing then fails on its own.
void RefuseExistingFile(bool FailIfFileExists, const std::string& FileName) {
    if (FailIfFileExists && FileExists(FileName)) throw Exception("File exists");
}

// Saves HTML with the string list's line rule. With NoReplace the move into
// place never replaces a file that appeared after the first test.
void SaveHTML(std::string&& HTML, const std::string& FileName, bool NoReplace) {
    WriteFileAtomically(FileName, LineRuleText(std::move(HTML)), NoReplace);
}

}  // namespace

void TTarnock::CheckRichEditOptions() {
    if (FOptions.Contains(toHTMLTables))
        throw Exception(Name() + ": option \"toHTMLTables\" is not supported for RichEdit conversion!");
    if (FOptions.Contains(toPictures))
        throw Exception(Name() + ": option \"toPictures\" is not supported for RichEdit conversion!");
}

std::string TTarnock::ReadRichEditRTF(TRichEditContent& RichEdit) {
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    RichEdit.SaveContentToStream(stream);
    return LineRuleText(stream.str());
}

std::string TTarnock::DBFieldRTF(TDBRichEditContent& DBRichEdit) {
    if (!DBRichEdit.HasField()) throw Exception(Name() + ": DBRichEdit is not linked to a field");
    return DBRichEdit.FieldAsString();
}

void TTarnock::ConvertRichEdit(TRichEditContent& RichEdit, std::string& HTML) {
    CheckRichEditOptions();
    ConvertRTFString(ReadRichEditRTF(RichEdit), HTML);
}

void TTarnock::ConvertDBRichEdit(TDBRichEditContent& DBRichEdit, std::string& HTML) {
    CheckRichEditOptions();
    ConvertRTFString(DBFieldRTF(DBRichEdit), HTML);
}

bool TTarnock::ConvertRichEditToFile(TRichEditContent& RichEdit, const std::string& FileName) {
    CheckRichEditOptions();
    RefuseExistingFile(FailIfFileExists, FileName);
    std::string html;
    ConvertRTFString(ReadRichEditRTF(RichEdit), html);
    SaveHTML(std::move(html), FileName, FailIfFileExists);
    return true;
}

bool TTarnock::ConvertDBRichEditToFile(TDBRichEditContent& DBRichEdit, const std::string& FileName) {
    CheckRichEditOptions();
    RefuseExistingFile(FailIfFileExists, FileName);
    std::string html;
    ConvertRTFString(DBFieldRTF(DBRichEdit), html);
    SaveHTML(std::move(html), FileName, FailIfFileExists);
    return true;
}

int TTarnock::ConvertRTFFile(const std::string& RTFFileName, const std::string& HTMLFileName) {
    RefuseExistingFile(FailIfFileExists, HTMLFileName);
    std::string html;
    ConvertRTFString(LineRuleTextWithoutNul(ReadFileBytes(RTFFileName)), html);
    SaveHTML(std::move(html), HTMLFileName, FailIfFileExists);
    return 0;
}

}  // namespace tarnock
