// The reader's scanning kernels in every form this build and processor run
// (scalar, SSE2, AVX2, NEON, SIMD128): each form's stop bits and hex pairs agree
// with the bytes' definition on buffers of every length, and every document
// of the tests (the case files, the .rtf files, the shared corpus when it is
// there, and documents made to cross the kernels' block and window edges)
// gives the same HTML5 page, byte for byte, whichever form reads it.
#include "CaseFile.h"
#include "Html5.h"
#include "Scan.h"
#include "ScanKernelCheck.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace tarnock;
namespace fs = std::filesystem;

// Restores the process's form when a test ends.
class ScanPaths : public ::testing::Test {
protected:
    void TearDown() override { rtf::SetScanPath(FBefore); }
    rtf::TScanPath FBefore = rtf::ScanKernels().Path;
};

TEST_F(ScanPaths, KernelsAgreeWithTheBytes) {
    for (rtf::TScanPath path : rtf::AvailableScanPaths()) {
        ASSERT_TRUE(rtf::SetScanPath(path));
        EXPECT_EQ("", test::CheckScanKernels(rtf::ScanKernels()));
    }
}

TEST_F(ScanPaths, UnavailableFormIsRefused) {
    const std::vector<rtf::TScanPath> paths = rtf::AvailableScanPaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(rtf::TScanPath::Scalar, paths.front());
    for (rtf::TScanPath path :
         {rtf::TScanPath::Sse2, rtf::TScanPath::Avx2, rtf::TScanPath::Simd128, rtf::TScanPath::Neon}) {
        if (std::find(paths.begin(), paths.end(), path) != paths.end()) continue;
        const rtf::TScanPath before = rtf::ScanKernels().Path;
        EXPECT_FALSE(rtf::SetScanPath(path));
        EXPECT_EQ(before, rtf::ScanKernels().Path);
    }
}

struct TDocument {
    std::string Name;
    std::string Rtf;
};

std::string ReadFile(const fs::path& Path) { return test::casefile::Read(Path.string()); }

// Text, hex pictures and skipped groups long enough to cross the kernels'
// blocks and the reader's windows of stop bits, stop bytes on their edges.
std::vector<TDocument> EdgeDocuments() {
    std::vector<TDocument> docs;
    std::string text = "{\\rtf1\\ansi ";
    for (int i = 0; i < 2000; ++i) {
        text += std::string(size_t(i % 67), 'w');
        text += (i % 3 == 0) ? "\\'e9" : (i % 3 == 1) ? "{\\b x}" : "\t\r\n";
    }
    docs.push_back({"long text", text + "}"});
    std::string picture = "{\\rtf1{\\pict\\pngblip\\picw1\\pich1 ";
    for (int line = 0; line < 600; ++line) {
        picture += std::string(size_t(line % 97), "0123456789abcdefABCDEF"[line % 22]);
        picture += line % 5 == 0 ? "\r\n" : line % 5 == 1 ? " g" : "\n";
    }
    docs.push_back({"hex picture", picture + "}}"});
    std::string skipped = "{\\rtf1 before{\\*\\unknowndest ";
    for (int i = 0; i < 40000; ++i) skipped += char(0x20 + i % 90 + (i % 91 == 0 ? 0x60 : 0));
    docs.push_back({"skipped group", skipped + "} after}"});
    return docs;
}

// The case files' examples and the .rtf files under tests/.
std::vector<TDocument> ProjectDocuments() {
    std::vector<TDocument> docs = EdgeDocuments();
    const fs::path tests = fs::path(TARNOCK_SOURCE_DIR) / "tests";
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(tests)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        if (f.extension() == ".rtf") docs.push_back({f.string(), ReadFile(f)});
        if (f.extension() == ".txt" && f.parent_path().filename() == "cases")
            for (const test::TCase& c : test::ParseCases(ReadFile(f), f.stem().string(), f.string()))
                docs.push_back({c.Name, c.Rtf});
    }
    return docs;
}

std::string PageOf(const std::string& Rtf) {
    try {
        return html5::Convert(Rtf);
    } catch (const html5::Error& e) {
        return std::string("error: ") + e.what();
    }
}

// Each document read by each form gives the page the scalar form gives.
void ExpectSamePages(const std::vector<TDocument>& Docs) {
    ASSERT_TRUE(rtf::SetScanPath(rtf::TScanPath::Scalar));
    std::vector<std::string> scalar;
    for (const TDocument& d : Docs) scalar.push_back(PageOf(d.Rtf));
    for (rtf::TScanPath path : rtf::AvailableScanPaths()) {
        if (path == rtf::TScanPath::Scalar) continue;
        ASSERT_TRUE(rtf::SetScanPath(path));
        for (size_t i = 0; i < Docs.size(); ++i)
            ASSERT_EQ(scalar[i], PageOf(Docs[i].Rtf)) << rtf::ScanKernels().Name << " against scalar: " << Docs[i].Name;
    }
}

TEST_F(ScanPaths, EveryFormGivesTheSamePages) {
    const std::vector<TDocument> docs = ProjectDocuments();
    ASSERT_GT(docs.size(), 100u) << "the test's documents were not found under " << TARNOCK_SOURCE_DIR;
    ExpectSamePages(docs);
}

TEST_F(ScanPaths, EveryFormGivesTheSamePagesOfTheCorpus) {
    if (!fs::is_directory(TARNOCK_CORPUS_DIR)) GTEST_SKIP() << "shared corpus not found at " << TARNOCK_CORPUS_DIR;
    std::vector<TDocument> docs;
    for (const auto& e : fs::directory_iterator(TARNOCK_CORPUS_DIR))
        if (e.path().extension() == ".rtf") docs.push_back({e.path().string(), ReadFile(e.path())});
    ExpectSamePages(docs);
}

}  // namespace
