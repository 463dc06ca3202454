// Handing events over: the reader holds a paragraph's or a row's events
// until its block is known (its format may come at its end), then hands them
// to the handler in the order of the grammar in RtfReader.h.
#include "ReaderState.h"

namespace tarnock::rtf::detail {

// DocumentInfo, once: before the first block, or at the end of a document
// without one.
void TReader::ReportInfo() {
    if (FInfoReported) return;
    FDocInfo.CodePage = FDocCp;
    if (!FDocInfo.Language) FDocInfo.Language = FFirstLang;
    FHandler.DocumentInfo(FDocInfo);
    FInfoReported = true;
}

void TReader::Flush() {
    if (FRecords.empty()) return;
    ReportInfo();
    // Held paragraphs and rows still open are handed over with the formats
    // known now.
    const bool partial = !Idle();
    if (partial) {
        for (TParaContext* c : {&FBodyParagraph, &FNoteParagraph})
            if (c->Open) {
                FParas[c->Index] = ResolvePara(Top().Para, c->Depth);
                c->Resolved = true;
            }
        for (int d = 1; d <= kMaxTableDepth; ++d) {
            const TTableLevel& l = FTableLevels[size_t(d - 1)];
            if (!l.Table) break;
            if (l.Row) FRows[l.RowIndex] = CurrentRowDef(d);
        }
    }
    for (const TRecord& r : FRecords) {
        if (r.Kind == TRec::Text)  // most events: no switch, no emission context
            EmitText(r);
        else
            Emit(r);
    }
    FRecords.clear();
    FBodyParagraph.Record = FNoteParagraph.Record = SIZE_MAX;
    FArena.clear();
    FFields.clear();
    FPictures.clear();
    FPictureBytes.clear();
    if (FFormats.size() > kMaxFormats) {
        FFormats.clear();
        ++FFormatGen;
        FSlotsUsed = 0;
    }
    if (!partial) {
        FParas.clear();
        FRows.clear();
        FNotes.clear();
        return;
    }
    // Keep what open blocks refer to, at the front.
    std::vector<TParaFormat> paras;
    for (TParaContext* c : {&FBodyParagraph, &FNoteParagraph})
        if (c->Open) {
            paras.push_back(FParas[c->Index]);
            c->Index = uint32_t(paras.size() - 1);
        }
    FParas = std::move(paras);
    std::vector<TTableRow> rows;
    for (TTableLevel& l : FTableLevels) {
        if (!l.Table) break;
        if (l.Row) {
            rows.push_back(FRows[l.RowIndex]);
            l.RowIndex = uint32_t(rows.size() - 1);
        }
    }
    FRows = std::move(rows);
    if (FNote) {
        TNote note = FNotes[FNoteIndex];
        FNotes.clear();
        FNotes.push_back(std::move(note));
        FNoteIndex = 0;
    } else {
        FNotes.clear();
    }
}

[[gnu::always_inline]] inline void TReader::EmitText(const TRecord& R) {
    // Offsets were made from these very buffers: no checks needed.
    const std::string_view text(R.InSource ? FSrc.data() + R.Offset : FArena.data() + R.Offset, R.Length);
    if (!text.empty()) FHandler.Text(text, FFormats[R.Index]);
}

// Inlined into Flush, its only caller: one call per event costs more than most events.
[[gnu::always_inline]] inline void TReader::Emit(const TRecord& R) {
    TEmitContext& ctx = FEmit.back();
    switch (R.Kind) {
        case TRec::ParaStart:
            FHandler.ParagraphStart(FParas[R.Index]);
            ctx.InParagraph = true;
            for (const TField& f : ctx.OpenFields) FHandler.FieldStart(f);
            break;
        case TRec::ParaEnd:
            for (auto it = ctx.OpenFields.rbegin(); it != ctx.OpenFields.rend(); ++it) FHandler.FieldEnd(*it);
            FHandler.ParagraphEnd(FParas[R.Index]);
            ctx.InParagraph = false;
            break;
        case TRec::Text: EmitText(R); break;
        case TRec::LineBreak: FHandler.LineBreak(FFormats[R.Index]); break;
        case TRec::PageBreak: FHandler.PageBreak(); break;
        case TRec::SectionBreak: FHandler.SectionBreak(); break;
        case TRec::TableStart: FHandler.TableStart(int(R.Index)); break;
        case TRec::TableEnd: FHandler.TableEnd(int(R.Index)); break;
        case TRec::RowStart: FHandler.RowStart(FRows[R.Index]); break;
        case TRec::RowEnd: FHandler.RowEnd(FRows[R.Index]); break;
        case TRec::CellStart: FHandler.CellStart(FRows[R.Index], int(R.Offset)); break;
        case TRec::CellEnd: FHandler.CellEnd(FRows[R.Index], int(R.Offset)); break;
        case TRec::FieldStart:
            ctx.OpenFields.push_back(FFields[R.Index]);
            if (ctx.InParagraph) FHandler.FieldStart(ctx.OpenFields.back());
            break;
        case TRec::FieldEnd:
            if (ctx.OpenFields.empty()) break;
            if (ctx.InParagraph) FHandler.FieldEnd(ctx.OpenFields.back());
            ctx.OpenFields.pop_back();
            break;
        case TRec::BookmarkStart:
        case TRec::BookmarkEnd: {
            const std::string_view name(FArena.data() + R.Offset, R.Length);
            if (R.Kind == TRec::BookmarkStart)
                FHandler.BookmarkStart(name, FFormats[R.Index]);
            else
                FHandler.BookmarkEnd(name);
            break;
        }
        case TRec::Picture: {
            TPicture p = FPictures[R.Index];
            p.Bytes = FPictureBytes[R.Index];
            FHandler.Picture(p);
            break;
        }
        case TRec::NoteStart:
            FHandler.NoteStart(FNotes[R.Index]);
            FEmit.emplace_back();
            break;
        case TRec::NoteEnd:
            if (FEmit.size() > 1) FEmit.pop_back();
            FHandler.NoteEnd(FNotes[R.Index]);
            break;
        case TRec::HeaderStart:
        case TRec::HeaderEnd: {
            const THeader h{THeaderKind(R.Offset), THeaderPages(R.Length), int(R.Index)};
            if (R.Kind == TRec::HeaderStart)
                FHandler.HeaderStart(h);
            else
                FHandler.HeaderEnd(h);
            break;
        }
    }
}

}  // namespace tarnock::rtf::detail
