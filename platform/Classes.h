// Component base and string list of the platform layer. Standard C++ only.
#pragma once

#include "OutputFile.h"  // WriteFileAtomically, which SaveToFile uses

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tarnock {

// A component: owned by another component (the owner deletes what it owns),
// named, and aware of design mode (being edited in a visual designer).
class TComponent {
public:
    explicit TComponent(TComponent* Owner, bool Designing = false);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    bool Designing() const { return FDesigning; }
    int ComponentCount() const { return int(FComponents.size()); }

    // Called once all stored properties have been read in.
    virtual void Loaded() {}

private:
    TComponent* FOwner;
    std::string FName;
    bool FDesigning;
    std::vector<TComponent*> FComponents;
};

// An ordered list of 8-bit strings.
//
// Line rule: setting the text cuts it at every CR LF, lone CR and lone LF; a
// last line without a break counts, a break at the very end adds no empty line,
// and the text ends at its first NUL. Text() is every line followed by CR LF.
class TStringList {
public:
    TStringList() = default;

    int Count() const { return int(FItems.size()); }
    const std::string& operator[](int Index) const { return FItems.at(size_t(Index)); }
    std::string& operator[](int Index) { return FItems.at(size_t(Index)); }
    const std::string& Strings(int Index) const { return FItems.at(size_t(Index)); }
    void Put(int Index, const std::string& S) { FItems.at(size_t(Index)) = S; }
    int Add(const std::string& S) {
        FItems.push_back(S);
        return int(FItems.size()) - 1;
    }
    void Clear() { FItems.clear(); }
    void Assign(const TStringList& Source) { FItems = Source.FItems; }
    bool operator==(const TStringList& Other) const { return FItems == Other.FItems; }

    std::string Text() const;
    void SetText(std::string_view Text);

    // name=value lines: the name is the text before the first "=" (empty when
    // there is none); Values finds the first line whose name matches without
    // regard to letter case and gives the text after its first "=".
    std::string Names(int Index) const;
    std::string Values(std::string_view Name) const;

    void LoadFromStream(std::istream& Stream);
    void SaveToStream(std::ostream& Stream) const;
    // Errors: Exception "Cannot open file \"<name>\". <reason>".
    void LoadFromFile(const std::string& FileName);
    // Writes into a temporary file beside the target and moves it into place
    // only when complete, so a failed save leaves the old file as it was. With
    // NoReplace the move never replaces an existing file ("File exists").
    // Errors: Exception "Cannot create file \"<name>\". <reason>".
    void SaveToFile(const std::string& FileName, bool NoReplace = false) const;

private:
    std::vector<std::string> FItems;
};

// The text a string list gives after its text was set to Text, in one pass and
// without building the list: every line break becomes CR LF, the text ends at
// its first NUL, and a last line without a break gets one.
std::string LineRuleText(std::string_view Text);
// The same for a text that can be given up: one that already follows the rule
// (CR LF breaks only, no NUL, a break at the end) is returned without a copy.
std::string LineRuleText(std::string&& Text);

// As LineRuleText, but NUL bytes are dropped instead of ending the text: for
// files, where the text after a stray NUL is as much the document as the text
// before it.
std::string LineRuleTextWithoutNul(std::string&& Text);

// Whether a regular file (not a directory) of this name exists.
bool FileExists(const std::string& FileName);
// Reads a whole file as bytes: a regular file or a pipe, never a device;
// Exception "Cannot open file ..." when it cannot (ReadInputFile).
std::string ReadFileBytes(const std::string& FileName);

}  // namespace tarnock
