// The component's contract: construction, options and their flags, version,
// list properties, option names.
#include "Fixture.h"

using namespace tarnock;
using namespace tarnock::test;

// Nothing is switched on here, unlike at design time, so code that builds a converter itself must
// set the options it wants.
TEST(Component, RunTimeConstructionStartsEmpty) {
    TTarnock t;
    EXPECT_TRUE(t.Options().Empty());
    EXPECT_EQ(0, t.DefaultFontSize);
    EXPECT_EQ("", t.MetaContentType);
    EXPECT_EQ(0, t.TabWidth);
    EXPECT_FALSE(t.FailIfFileExists);
    EXPECT_EQ(0, t.BodyOptions().Count());
}

TEST(Component, DesignTimeConstructionGivesDefaults) {
    TComponent form(nullptr, true);
    auto* t = new TTarnock(&form, true);  // owned and freed by the form
    // The whole set is compared, so an extra default option would fail as surely as a missing one.
    EXPECT_EQ((TTarnockOptions{toProcessFontFace, toProcessFontSize}), t->Options());
    EXPECT_EQ(10, t->DefaultFontSize);
    EXPECT_EQ("text/html;CHARSET=iso8859-1", t->MetaContentType);
    EXPECT_EQ("", t->DefaultFontName);
}

TEST(Component, OptionsRefusePicturesThenTables) {
    TTarnock t;
    t.SetOptions({toUseCSS});
    // Both refused options are in the set and the message names toPictures, so pictures are
    // checked first.
    EXPECT_EQ("toPictures is unsupported", ErrorOf([&] { t.SetOptions({toPictures, toHTMLTables}); }));
    EXPECT_EQ("toHTMLTables is unsupported", ErrorOf([&] { t.SetOptions({toHTMLTables, toUseColors}); }));
    EXPECT_EQ("toPictures is unsupported", ErrorOf([&] { t.SetOption(toPictures, true); }));
    EXPECT_EQ((TTarnockOptions{toUseCSS}), t.Options()) << "a refused assignment changes nothing";
    // Only turning a refused option on is an error; turning it off passes and returns the
    // resulting state, false.
    EXPECT_FALSE(t.SetOption(toPictures, false));
    EXPECT_FALSE(t.SetOption(toHTMLTables, false));
}

TEST(Component, FlagsFollowSetOptionNotTheOptionsWrite) {
    TTarnock t;
    t.SetOptions({toUseCSS});
    EXPECT_FALSE(t.OptionFlag(toUseCSS)) << "assigning Options leaves the flags as they were";
    // Setting toOptimize also refreshes the flag of toUseCSS, which the plain assignment above had
    // left false.
    EXPECT_TRUE(t.SetOption(toOptimize, true));
    EXPECT_TRUE(t.OptionFlag(toOptimize));
    EXPECT_TRUE(t.OptionFlag(toUseCSS)) << "SetOption unpacks the whole set";
    EXPECT_FALSE(t.SetOption(toUseCSS, false));
    EXPECT_FALSE(t.OptionFlag(toUseCSS));
}

TEST(Component, OptimizeChangesNothing) {
    TTarnock a, b;
    const std::string rtf = kHeader + "\\b bold\\b0 text\\par}";
    a.SetOptions({toWrapHTML});
    b.SetOptions({toWrapHTML, toOptimize});
    EXPECT_EQ(Convert(a, rtf), Convert(b, rtf));
}

TEST(Component, VersionIsReadOnly) {
    TTarnock t;
    EXPECT_EQ("Tarnock 1.117", t.Version());
    t.SetVersion("x");
    EXPECT_EQ("Tarnock 1.117", t.Version());
}

TEST(Component, ListPropertiesCopyTheGivenList) {
    TTarnock t;
    TStringList lines;
    lines.Add("BGCOLOR=#CCCCCC");
    t.SetBodyOptions(lines);
    lines.Add("TEXT=red");
    lines.Put(0, "changed");
    EXPECT_EQ(1, t.BodyOptions().Count());
    EXPECT_EQ("BGCOLOR=#CCCCCC", t.BodyOptions()[0]);
}

TEST(Component, OptionNamesReadWithOrWithoutPrefix) {
    TTarnockOption o{};
    for (const char* name : {"toUseCSS", "usecss", "USECSS", "ToUseCss"}) {
        ASSERT_TRUE(OptionFromName(name, o)) << name;
        EXPECT_EQ(toUseCSS, o);
    }
    // "css" is only the tail of "usecss": a name must match in full, with or without the prefix.
    EXPECT_FALSE(OptionFromName("css", o));
    EXPECT_FALSE(OptionFromName("", o));
    for (int i = 0; i < kOptionCount; ++i) {
        // This round trip also proves the names distinct, because two options sharing a name could
        // not both come back as their own index.
        ASSERT_TRUE(OptionFromName(OptionName(TTarnockOption(i)), o));
        EXPECT_EQ(i, int(o));
    }
}

TEST(Component, EveryVirtualOperationIsCalledThroughTheVirtualTable) {
    // A derived converter replaces the mapping and the token handling.
    struct TDerived : TTarnock {
        void CharToHTML(int32_t Code, bool, std::string& HTML) override { HTML = "[" + std::to_string(Code) + "]"; }
        int32_t MapFontSize(int32_t) override { return 9; }
        void GetFontName(int32_t, std::string& Name) override { Name = "Mine"; }
        // Handing "plain" to the base in place of "pard" still ends the header, so the body is
        // reached only through this override.
        void ProcessHeaderToken(const std::string& Token) override {
            if (Token == "pard")
                TTarnock::ProcessHeaderToken("plain");
            else
                TTarnock::ProcessHeaderToken(Token);
        }
        void ProcessToken(const std::string& Token, std::string& HTML) override {
            // The base runs first because its page rule sets HTML; the replacement has to come
            // after it or it would be lost.
            TTarnock::ProcessToken(Token, HTML);
            if (Token == "page") HTML = "<page/>";
        }
        void TextToHTML(const std::string& Text, std::string& HTML) override { HTML = "T:" + Text; }
        std::string GetVersionText() override { return "mine"; }
    } t;
    t.SetOptions({toWrapHTML, toUseTitle, toProcessFontFace, toProcessFontSize});
    t.Title = "x";
    // \f0 asks GetFontName for "Mine", \fs40 asks MapFontSize for 9, \'e9 is 0xE9 and reaches
    // CharToHTML as 233, and \page ends as <page/>.
    const std::string html = Convert(t, kHeader + "\\f0\\fs40 \\'e9\\page}");
    EXPECT_NE(std::string::npos, html.find("<TITLE>T:x</TITLE>"));
    EXPECT_NE(std::string::npos, html.find("<FONT FACE=\"Mine\"><FONT SIZE=9>[233]<page/>")) << html;
    EXPECT_EQ("mine", t.Version());
}
