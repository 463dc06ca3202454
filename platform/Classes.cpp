/*
 * Implements ownership between components and the conversion of text to and from lists of lines.
 * Loading brings bytes from a stream or file to SetText, which cuts them into lines; saving joins
 * the lines through Text and hands the result on. The LineRuleText functions reach the same text
 * as SetText followed by Text without building a list, so the cutting rules in both places must
 * stay in step.
 */
#include "Classes.h"

#include "InputFile.h"
#include "SysUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>

namespace tarnock {

TComponent::TComponent(TComponent* Owner, bool Designing) : FOwner(Owner), FDesigning(Designing) {
    if (FOwner) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
    // Free what this component owns, last created first.
    while (!FComponents.empty()) {
        TComponent* child = FComponents.back();
        FComponents.pop_back();
        // With its owner cleared, the child's destructor skips the search through this list, from
        // which it was just popped.
        child->FOwner = nullptr;
        delete child;
    }
    if (FOwner) {
        auto& siblings = FOwner->FComponents;
        // Reached when a component is deleted directly while its owner lives on; without this the
        // owner would later delete it a second time.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

std::string TStringList::Text() const {
    size_t size = 0;
    for (const auto& s : FItems) size += s.size() + 2;
    std::string r;
    r.reserve(size);
    for (const auto& s : FItems) {
        r += s;
        r += "\r\n";
    }
    return r;
}

void TStringList::SetText(std::string_view Text) {
    // Text must not view one of this list's own lines, as they are destroyed before it is read.
    FItems.clear();
    const size_t nul = Text.find('\0');
    if (nul != std::string_view::npos) Text = Text.substr(0, nul);
    size_t start = 0;
    const size_t n = Text.size();
    while (start < n) {
        size_t i = start;
        while (i < n && Text[i] != '\r' && Text[i] != '\n') ++i;
        FItems.emplace_back(Text.substr(start, i - start));
        // A CR LF pair is stepped over as one break: "a\r\n\nb" gives "a", "" and "b", while
        // "a\r\n" gives just "a" because start then equals n.
        if (i < n) i += (Text[i] == '\r' && i + 1 < n && Text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
}

std::string LineRuleText(std::string_view Text) {
    const size_t nul = Text.find('\0');
    if (nul != std::string_view::npos) Text = Text.substr(0, nul);
    std::string r;
    if (Text.empty()) return r;
    // The extra thirty-second leaves room for breaks that grow from one byte to two; with more of
    // them the string simply grows.
    r.reserve(Text.size() + Text.size() / 32 + 2);
    size_t start = 0;
    const size_t n = Text.size();
    while (start < n) {
        // Copy the line up to its break in one append.
        const char* data = Text.data();
        size_t i = start;
        while (i < n && data[i] != '\r' && data[i] != '\n') ++i;
        r.append(data + start, i - start);
        r += "\r\n";
        if (i < n) i += (data[i] == '\r' && i + 1 < n && data[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    return r;
}

namespace {

// Whether every CR is followed by LF, every LF follows a CR, and there is no
// NUL: then the rule changes nothing but perhaps the break at the end.
bool BreaksFollowLineRule(std::string_view Text) {
    const char* begin = Text.data();
    const char* end = begin + Text.size();
    if (std::memchr(begin, '\0', Text.size())) return false;
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p))));) {
        if (p + 1 == end || p[1] != '\n') return false;
        p += 2;
    }
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p))));) {
        // The test against begin comes first, so p[-1] is never read before the text.
        if (p == begin || p[-1] != '\r') return false;
        ++p;
    }
    return true;
}

}  // namespace

std::string LineRuleText(std::string&& Text) {
    if (!BreaksFollowLineRule(Text)) return LineRuleText(std::string_view(Text));
    const size_t n = Text.size();
    // Empty text stays empty, as an empty list has no lines; "a\r\nb" gets its last break here.
    if (n > 0 && !(n >= 2 && Text[n - 2] == '\r' && Text[n - 1] == '\n')) Text += "\r\n";
    return std::move(Text);
}

std::string LineRuleTextWithoutNul(std::string&& Text) {
    // Erasing comes before the breaks are judged, so a CR and LF parted only by a NUL become one
    // break.
    std::erase(Text, '\0');
    return LineRuleText(std::move(Text));
}

std::string TStringList::Names(int Index) const {
    const std::string& s = Strings(Index);
    const size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStringList::Values(std::string_view Name) const {
    for (const auto& s : FItems) {
        const size_t eq = s.find('=');
        if (eq == std::string::npos) continue;
        // Only the first "=" divides: "a=b=c" yields "b=c" for "A". An empty result can mean an
        // empty value or no match.
        if (SameText(std::string_view(s).substr(0, eq), Name)) return s.substr(eq + 1);
    }
    return std::string();
}

void TStringList::LoadFromStream(std::istream& Stream) {
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
    SetText(bytes);
}

void TStringList::SaveToStream(std::ostream& Stream) const {
    const std::string t = Text();
    Stream.write(t.data(), std::streamsize(t.size()));
}

// The file is read in full before SetText clears anything, so a failed read leaves the list
// unchanged.
void TStringList::LoadFromFile(const std::string& FileName) { SetText(ReadFileBytes(FileName)); }

void TStringList::SaveToFile(const std::string& FileName, bool NoReplace) const {
    WriteFileAtomically(FileName, Text(), NoReplace);
}

bool FileExists(const std::string& FileName) {
    struct stat st {};
    // stat follows symbolic links, so a dangling link counts as absent.
    return !FileName.empty() && ::stat(FileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string ReadFileBytes(const std::string& FileName) { return ReadInputFile(FileName, TInputKind::Stream); }

}  // namespace tarnock
