// String list, integer reading, files and components of the platform layer.
#include "Classes.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tarnock;
using namespace tarnock::test;
namespace fs = std::filesystem;

TEST(IntegerReading, ReadsDecimalAndHexadecimal) {
    const struct {
        const char* Text;
        int32_t Value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-42", -42},
        {"+7", 7},
        {"  12", 12},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$FF", 255},
        {"$ff", 255},
        {"xA", 10},
        {"X1f", 31},
        {"0x10", 16},
        {"0XfF", 255},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$00000000000001", 1},
    };
    for (const auto& c : cases) {
        int32_t v = 12345;
        EXPECT_TRUE(TryStrToInt(c.Text, v)) << c.Text;
        EXPECT_EQ(c.Value, v) << c.Text;
    }
}

TEST(IntegerReading, RejectsWhatDoesNotRead) {
    for (const char* text : {"", " ", "-", "+", "$", "0x", "x", "12 ", "1a", "a1", "2147483648", "-2147483649",
                             "$100000000", "$G1", "--1", "$-1", "1.5", "0x-1", " - 1"}) {
        int32_t v = 7;
        EXPECT_FALSE(TryStrToInt(text, v)) << '"' << text << '"';
        EXPECT_EQ(7, v) << "a failed reading leaves the value alone";
    }
    EXPECT_EQ("'$zz' is not a valid integer value", ErrorOf([] { StrToInt("$zz"); }));
    EXPECT_EQ("'' is not a valid integer value", ErrorOf([] { StrToInt(""); }));
}

TEST(StringList, SplitsAtEveryKindOfLineBreak) {
    const struct {
        std::string In;
        std::vector<std::string> Lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\n", {"a", ""}},
        {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
        {std::string("\0abc", 4), {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb\r", {"a", "b"}},
        {"\na\r\n", {"", "a"}},
    };
    for (const auto& c : cases) {
        TStringList l;
        l.SetText(c.In);
        ASSERT_EQ(int(c.Lines.size()), l.Count()) << testing::PrintToString(c.In);
        for (int i = 0; i < l.Count(); ++i) EXPECT_EQ(c.Lines[size_t(i)], l[i]);
        EXPECT_EQ(l.Text(), LineRuleText(std::string_view(c.In))) << "the one-pass form gives the same bytes";
        EXPECT_EQ(l.Text(), LineRuleText(std::string(c.In))) << "and so does the form that may skip the copy";
    }
}

TEST(StringList, TextEndsEveryLineWithCrLf) {
    TStringList l;
    EXPECT_EQ("", l.Text());
    l.SetText("one\ntwo\rthree");
    EXPECT_EQ("one\r\ntwo\r\nthree\r\n", l.Text());
    l.Add("");
    EXPECT_EQ("one\r\ntwo\r\nthree\r\n\r\n", l.Text());
}

TEST(StringList, NamesAndValuesIgnoreLetterCase) {
    TStringList l;
    l.SetText("Colour=red\nno equals\n=empty name\ncolour=blue\nkey=a=b");
    EXPECT_EQ("Colour", l.Names(0));
    EXPECT_EQ("", l.Names(1));
    EXPECT_EQ("", l.Names(2));
    EXPECT_EQ("red", l.Values("COLOUR")) << "the first matching line wins";
    EXPECT_EQ("a=b", l.Values("key")) << "the value is what follows the first =";
    EXPECT_EQ("", l.Values("missing"));
    EXPECT_EQ("empty name", l.Values(""));
}

TEST(StringList, StreamsFollowTheLineRule) {
    std::istringstream in(std::string("a\nb\r\0ignored", 12));
    TStringList l;
    l.LoadFromStream(in);
    std::ostringstream out;
    l.SaveToStream(out);
    EXPECT_EQ("a\r\nb\r\n", out.str());
}

TEST(Files, SaveReplacesAtomicallyAndNoReplaceProtects) {
    TempDir dir;
    const std::string file = dir / "out.html";
    TStringList l;
    l.SetText("new");
    l.SaveToFile(file);
    EXPECT_EQ("new\r\n", ReadFile(file));
    l.SetText("newer");
    l.SaveToFile(file);
    EXPECT_EQ("newer\r\n", ReadFile(file));

    EXPECT_EQ("File exists", ErrorOf([&] { l.SaveToFile(file, true); }));
    EXPECT_EQ("newer\r\n", ReadFile(file));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()));
}

TEST(Files, ErrorsNameTheFile) {
    TempDir dir;
    TStringList l;
    EXPECT_EQ("Cannot open file \"" + (dir / "missing.rtf") + "\". No such file or directory",
              ErrorOf([&] { l.LoadFromFile(dir / "missing.rtf"); }));
    fs::create_directory(dir / "sub");
    EXPECT_FALSE(FileExists(dir / "sub")) << "a directory is not a file";
    EXPECT_EQ("Cannot create file \"" + (dir / "sub") + "\". Is a directory",
              ErrorOf([&] { l.SaveToFile(dir / "sub"); }));
    EXPECT_EQ("Cannot create file \"" + (dir / "nodir/x") + "\". No such file or directory",
              ErrorOf([&] { l.SaveToFile(dir / "nodir/x"); }));
}

TEST(Component, OwnerFreesWhatItOwns) {
    static int alive = 0;
    struct TCounted : TComponent {
        explicit TCounted(TComponent* Owner) : TComponent(Owner) { ++alive; }
        ~TCounted() override { --alive; }
    };
    {
        TComponent owner(nullptr);
        new TCounted(&owner);
        auto* second = new TCounted(&owner);
        EXPECT_EQ(2, owner.ComponentCount());
        delete second;  // leaves its owner's list
        EXPECT_EQ(1, owner.ComponentCount());
    }
    EXPECT_EQ(0, alive);
}

TEST(Clock, DaysAndTicks) {
    const TDateTime now = Now();
    EXPECT_GT(now, 46000.0) << "days since 1899-12-30; 46000 is in 2025";
    const uint32_t a = GetTickCount();
    const uint32_t b = GetTickCount();
    EXPECT_LE(uint32_t(b - a), 1000u);
}

TEST(ProcessMessages, RunsTheInstalledHook) {
    int calls = 0;
    EXPECT_FALSE(HasProcessMessagesHook());
    ProcessMessages();  // no hook: nothing happens
    SetProcessMessagesHook([](void* c) { ++*static_cast<int*>(c); }, &calls);
    ProcessMessages();
    ProcessMessages();
    SetProcessMessagesHook(nullptr, nullptr);
    ProcessMessages();
    EXPECT_EQ(2, calls);
}
