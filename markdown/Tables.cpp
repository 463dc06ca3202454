// The Markdown writer's tables. A table's events wait in a TRecorder until
// its form is known (kTableWindowRows): a plain grid becomes a GFM pipe
// table, its first row the header; a table with merged cells, nested tables
// or cells of several paragraphs becomes the HTML5 writer's table, an HTML
// block in the Markdown. Past the window the rest follows in the form
// chosen: a pipe table's later cells of several paragraphs join them with
// <br>, its nested tables flow into the cell.
#include "MdWriter.h"

namespace tarnock::markdown {
namespace {

bool Outer(int TableDepth) { return TableDepth == 1; }

}  // namespace

void TMdWriter::TableStart(int Depth) {
    if (FListRun) EndListRun();  // a table ends the list run around it
    FRunOpen = false;
    switch (FRoute) {
        case TRoute::Waiting: ++FTableDepth; return FRecorder.TableStart(Depth);
        case TRoute::Html: ++FTableDepth; return Html().TableStart(Depth);
        case TRoute::Pipe: ++FTableDepth; return;  // a nested table flows into the cell
        case TRoute::None: break;
    }
    if (FInNote) return;  // the reader reports no tables in notes; be safe all the same
    if (FInParagraph) ParagraphEnd(FPara);
    CloseLists(FContainers.back());
    FRoute = TRoute::Waiting;
    FTableDepth = 1;
    FRecorder.TableStart(Depth);
}

void TMdWriter::TableEnd(int Depth) {
    switch (FRoute) {
        case TRoute::None: return;
        case TRoute::Waiting:
            FRecorder.TableEnd(Depth);
            if (--FTableDepth == 0) Decide();
            return;
        case TRoute::Html:
            Html().TableEnd(Depth);
            if (--FTableDepth == 0) EndHtml();
            return;
        case TRoute::Pipe:
            if (--FTableDepth > 0) return;
            if (FInParagraph) ParagraphEnd(FPara);
            EndPipeRow();
            FRoute = TRoute::None;
            MaybeFlush();
            return;
    }
}

void TMdWriter::RowStart(const rtf::TTableRow& Row) {
    switch (FRoute) {
        case TRoute::Waiting: return FRecorder.RowStart(Row);
        case TRoute::Html: return Html().RowStart(Row);
        case TRoute::None: return;
        case TRoute::Pipe: break;
    }
    if (!Outer(FTableDepth)) return;
    if (FInParagraph) ParagraphEnd(FPara);
    EndPipeRow();
    FRowOpen = true;
}

void TMdWriter::RowEnd(const rtf::TTableRow& Row) {
    switch (FRoute) {
        case TRoute::Waiting:
            FRecorder.RowEnd(Row);
            if (FRecorder.Rows() >= kTableWindowRows || FRecorder.Bytes() >= kTableWindowBytes) Decide();
            return;
        case TRoute::Html: return Html().RowEnd(Row);
        case TRoute::None: return;
        case TRoute::Pipe: break;
    }
    if (!Outer(FTableDepth)) return;
    if (FInParagraph) ParagraphEnd(FPara);
    EndPipeRow();
}

void TMdWriter::CellStart(const rtf::TTableRow& Row, int Index) {
    switch (FRoute) {
        case TRoute::Waiting: return FRecorder.CellStart(Row, Index);
        case TRoute::Html: return Html().CellStart(Row, Index);
        case TRoute::None: return;
        case TRoute::Pipe: break;
    }
    if (FInParagraph) ParagraphEnd(FPara);
    if (!Outer(FTableDepth)) {
        FP.Break = "<br>";  // a nested cell starts a line of the cell around it
        return;
    }
    if (FCellOpen) EndPipeCell();
    FRowOpen = FCellOpen = true;
    FP = TInline{};
}

void TMdWriter::CellEnd(const rtf::TTableRow& Row, int Index) {
    switch (FRoute) {
        case TRoute::Waiting:
            FRecorder.CellEnd(Row, Index);
            if (FRecorder.Bytes() >= kTableWindowBytes) Decide();
            return;
        case TRoute::Html: return Html().CellEnd(Row, Index);
        case TRoute::None: return;
        case TRoute::Pipe: break;
    }
    if (FInParagraph) ParagraphEnd(FPara);
    if (Outer(FTableDepth)) EndPipeCell();
}

void TMdWriter::EndPipeCell() {
    if (!FCellOpen) return;
    EndInline();
    FCells.push_back(std::move(FP.Line));
    FP = TInline{};
    FCellOpen = false;
}

void TMdWriter::EndPipeRow() {
    EndPipeCell();
    if (!FRowOpen) return;
    FRowOpen = false;
    if (FCells.empty()) return;
    // Cells past the header's columns would be dropped by a reader: they
    // join the last one.
    while (FCells.size() > FColumns) {
        std::string extra = std::move(FCells.back());
        FCells.pop_back();
        if (!extra.empty()) FCells.back().append(FCells.back().empty() ? "" : "<br>").append(extra);
    }
    FCells.resize(FColumns);
    TBuffer& d = FOut.Buffer();
    if (FPipeRows == 0) {
        if (FBodyBlocks) d.push_back('\n');
        // A list item after the table is set apart from it like any block.
        if (!FContainers.empty()) FContainers.back().LastItem = false;
    }
    d.push_back('|');
    for (const std::string& cell : FCells) {
        d.push_back(' ');
        d.append(cell);
        d.append(" |");
    }
    d.push_back('\n');
    if (FPipeRows == 0) {
        d.push_back('|');
        for (size_t i = 0; i < FColumns; ++i) d.append(" --- |");
        d.push_back('\n');
    }
    ++FPipeRows;
    FBodyBlocks = true;
    FCells.clear();
}

void TMdWriter::Decide() {
    const int depth = FTableDepth;
    if (FRecorder.Plain()) {
        FRoute = TRoute::Pipe;
        FColumns = std::max<size_t>(1, FRecorder.Columns());
        FPipeRows = 0;
        FRowOpen = FCellOpen = false;
        FCells.clear();
        FTableDepth = 0;  // the events handed on count it again
        FRecorder.Replay(*this);
        return;
    }
    StartHtml();
    FRecorder.Replay(Html());
    if (depth == 0) {  // the whole table was waiting: it is done
        FTableDepth = 1;
        TableEnd(1);
    }
}

void TMdWriter::StartHtml() {
    FRoute = TRoute::Html;
    if (FBodyBlocks) FOut.Buffer().push_back('\n');
    FLastHtml = '\n';
    FEmbedded =
        std::make_unique<html5::TEmbedded>(FRtf, HtmlOptions(), [this](std::string_view Chunk) { HtmlChunk(Chunk); });
}

void TMdWriter::EndHtml() {
    FEmbedded->Finish();
    FEmbedded.reset();
    if (FLastHtml != '\n') FOut.Buffer().push_back('\n');
    // Only a blank line ends an HTML block: without one, a list item after
    // the table would be read as more of its HTML, its escaped text as
    // markup.
    if (!FContainers.empty()) FContainers.back().LastItem = false;
    FBodyBlocks = true;
    FRoute = TRoute::None;
    MaybeFlush();
}

void TMdWriter::HtmlChunk(std::string_view Chunk) {
    TBuffer& d = FOut.Buffer();
    for (size_t at = 0; at < Chunk.size();) {
        if (Chunk[at] == '\n' && FLastHtml == '\n') {  // a blank line would end the HTML block
            ++at;
            continue;
        }
        size_t end = Chunk.find("\n\n", at);
        end = end == std::string_view::npos ? Chunk.size() : end + 1;
        d.append(Chunk.substr(at, end - at));
        FLastHtml = Chunk[end - 1];
        at = end;
    }
    FOut.FlushIfFull();
}

}  // namespace tarnock::markdown
