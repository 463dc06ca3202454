// The HTML5 writer's page header and footer: each one the document defines
// is written into the page buffer as it comes (so that its tables and
// pictures are drawn as the body's are) and taken out at its end; the best
// of the first section's is kept and written once, the header right after
// <body> and the footer at the page's end (see kMaxHeaderBytes).
#include "Writer.h"

namespace tarnock::html5 {
namespace {

// How well a header stands for every page: one for all pages (or the right
// ones, which a reader meets first) before the first page's, before the left
// pages'. By rtf::THeaderPages.
constexpr int kPagesRank[] = {0, 0, 2, 1};

}  // namespace

void THtml5Writer::HeaderStart(const rtf::THeader& H) {
    if (FHeaderMode != THeaderMode::None) return;  // the reader never nests them
    FPageFieldDepth = 0;
    FHeaderHasText = false;
    FHeaderNow = H;
    // The reader sends headers between blocks only; one met elsewhere is left out.
    if (FInParagraph || !FTables.empty() || FInNote || FDest != &FOut.Buffer()) {
        FHeaderMode = THeaderMode::Stray;
        return;
    }
    const bool header = H.Kind == rtf::THeaderKind::Header;
    const TPageHeader& kept = header ? FHeader : FFooter;
    const int rank = kPagesRank[int(H.Pages) & 3];
    const bool better = !kept.Kept || !kept.HasText || rank < kept.Rank;
    const bool wanted = FOptions.Headers && H.Section == 0 && better && !(header && FHeaderPlaced);
    FContainers.emplace_back();
    if (wanted) {
        FHeaderMode = THeaderMode::Kept;
        FHeaderStart = FDest->size();
    } else {
        FHeaderMode = THeaderMode::Dropped;
        FDest = &FDropped;
    }
}

void THtml5Writer::HeaderEnd(const rtf::THeader&) {
    const rtf::THeader& H = FHeaderNow;
    const THeaderMode mode = FHeaderMode;
    if (mode == THeaderMode::None) return;
    FPageFieldDepth = 0;
    if (mode == THeaderMode::Stray) {
        FHeaderMode = THeaderMode::None;
        return;
    }
    if (FInParagraph) EndParagraph();
    while (!FTables.empty()) TableEnd(0);
    CloseLists(FContainers.back());
    if (FContainers.size() > 1) FContainers.pop_back();
    FHeaderMode = THeaderMode::None;
    FDropped.clear();
    if (FDest == &FDropped) FDest = &FOut.Buffer();
    if (mode != THeaderMode::Kept) return;
    TBuffer& d = FOut.Buffer();
    TPageHeader& kept = H.Kind == rtf::THeaderKind::Header ? FHeader : FFooter;
    kept.Kept = true;
    kept.Rank = kPagesRank[int(H.Pages) & 3];
    kept.HasText = FHeaderHasText;
    kept.Html.clear();
    if (!FCollecting && d.size() > FHeaderStart) kept.Html.assign(std::string_view(d).substr(FHeaderStart));
    d.resize(FHeaderStart);
    MaybeFlush();
}

void THtml5Writer::CheckHeaderRoom() {
    if (FHeaderMode != THeaderMode::Kept || FDest != &FOut.Buffer() || FDest->size() <= FHeaderStart ||
        FDest->size() - FHeaderStart <= kMaxHeaderBytes)
        return;
    if (FInParagraph) EndParagraph();
    while (!FTables.empty()) TableEnd(0);
    CloseLists(FContainers.back());
    FDest = &FDropped;
}

void THtml5Writer::PlaceHeader() {
    FHeaderPlaced = true;
    if (FCollecting || !FHeader.HasText) return;
    TBuffer& d = FOut.Buffer();
    d.append("<header>\n");
    d.append(FHeader.Html);
    d.append("</header>\n");
    FHeader.Html = std::string();
}

void THtml5Writer::PlaceFooter() {
    if (FCollecting || !FFooter.HasText) return;
    TBuffer& d = FOut.Buffer();
    d.append("<footer>\n");
    d.append(FFooter.Html);
    d.append("</footer>\n");
    FFooter.Html = std::string();
}

}  // namespace tarnock::html5
