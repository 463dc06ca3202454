// Objects inside the text: pictures (their bytes in hex or binary, their
// kind and size), drawing objects (shapes), and footnotes, endnotes and
// comments, with their control words (PictureWord, ShapeWord, NoteWord).
#include "ReaderState.h"

namespace tarnock::rtf::detail {

void TReader::PictureWord(TState& S, TWordInfo Info, int Param) {
    switch (Info.Id) {
        case wPict:
            if ((S.Dest == TDest::Normal || (S.Dest == TDest::Shape && FShapeName == "pib")) && !FInPicture) {
                FInPicture = true;
                FPictureGroupDepth = FStack.size();
                FPicture = TPicture{};
                FPictureData.clear();
                FPicW = FPicH = FPicWGoal = FPicHGoal = 0;
                FScaleX = FScaleY = 100;
                FCropL = FCropR = FCropT = FCropB = 0;
                FHexHigh = -1;
                S.Dest = TDest::Picture;
            } else {
                S.Dest = TDest::Skip;
            }
            break;
        case wShppict:
            S.Shppict = true;
            S.Dest = TDest::Normal;
            break;
        case wNonshppict: S.Dest = FShppictShown ? TDest::Skip : TDest::Normal; break;
        case wPngblip: FPicture.Kind = TPictureKind::Png; break;
        case wJpegblip: FPicture.Kind = TPictureKind::Jpeg; break;
        case wEmfblip: FPicture.Kind = TPictureKind::Emf; break;
        case wWmetafile: FPicture.Kind = TPictureKind::Wmf; break;
        case wMacpict: FPicture.Kind = TPictureKind::Pict; break;
        case wDibitmap: FPicture.Kind = TPictureKind::Bitmap; break;
        case wWbitmap:
            FPicture.Kind = TPictureKind::Bitmap;
            FPicture.Device = true;
            break;
        case wWbmbitspixel: FPicture.BitsPerPixel = std::clamp(Param, 1, 32); break;
        case wWbmwidthbytes: FPicture.RowBytes = std::clamp(Param, 0, 1 << 20); break;
        // Cropping is bounded by the largest goal size, both ways.
        case wPiccropl: FCropL = std::clamp(Param, -(1 << 24), 1 << 24); break;
        case wPiccropr: FCropR = std::clamp(Param, -(1 << 24), 1 << 24); break;
        case wPiccropt: FCropT = std::clamp(Param, -(1 << 24), 1 << 24); break;
        case wPiccropb: FCropB = std::clamp(Param, -(1 << 24), 1 << 24); break;
        case wPmmetafile: FPicture.Kind = TPictureKind::Other; break;
        case wPicw: FPicW = std::clamp(Param, 0, 1 << 20); break;
        case wPich: FPicH = std::clamp(Param, 0, 1 << 20); break;
        case wPicwgoal: FPicWGoal = std::clamp(Param, 0, 1 << 24); break;
        case wPichgoal: FPicHGoal = std::clamp(Param, 0, 1 << 24); break;
        case wPicscalex: FScaleX = std::clamp(Param, 1, 10000); break;
        case wPicscaley: FScaleY = std::clamp(Param, 1, 10000); break;
        default: break;
    }
}

// A drawing object: of all it holds, the picture of a floating picture (its
// "pib" property) is read; its text, other properties and the result drawn
// for readers without shapes are not.
void TReader::ShapeWord(TState& S, TWordInfo Info) {
    const TDest dest = S.Dest;
    switch (Info.Id) {
        case wShp:
            S.Dest = dest == TDest::Normal ? TDest::Shape : TDest::Skip;
            FShapeName.clear();
            break;
        case wShpinst:
            if (dest != TDest::Shape) S.Dest = TDest::Skip;
            break;
        case wShprslt:
            if (dest == TDest::Shape) S.Dest = TDest::Skip;
            break;
        case wSn:
            if (dest == TDest::Shape) {
                S.Dest = TDest::ShapeName;
                FShapeName.clear();
            }
            break;
        default: break;
    }
}

void TReader::NoteWord(TState& S, TWordInfo Info) {
    switch (Info.Id) {
        case wFootnote:
            if (FHeaderGroupDepth)
                S.Dest = TDest::Skip;  // no page header has notes; a consumer may leave the header out
            else if (S.Dest == TDest::Normal && !FNote)
                StartNote(TNoteKind::Footnote);
            break;
        case wFtnalt:
            if (FNote && FNoteIndex < FNotes.size() && FNotes[FNoteIndex].Kind == TNoteKind::Footnote) {
                FNotes[FNoteIndex].Kind = TNoteKind::Endnote;
                FNotes[FNoteIndex].Number = FEndnotes + 1;
            }
            break;
        case wChftn:
            // The reference mark: NoteStart stands for it. Its format is kept
            // for the note that follows.
            if (S.Dest == TDest::Normal && !FNote) FMarkFormat = Resolve(S.Char);
            break;
        case wChatn:  // a comment's mark, as \chftn is a note's
            if (S.Dest == TDest::Normal && !FNote) FMarkFormat = Resolve(S.Char);
            break;
        case wAtnName:
            // Who wrote the comment that follows. Names met where no comment
            // can start (in a note, a page header) are dropped with it.
            if (S.Dest == TDest::Normal && !FNote && !FHeaderGroupDepth) {
                S.Dest = TDest::CommentName;
                S.Arg = Info.Arg;
                (Info.Arg == 0 ? FCommentId : FCommentAuthor).clear();
            } else {
                S.Dest = TDest::Skip;
            }
            break;
        case wAnnotation:
            // A comment is reported as a note of its own kind; one inside a
            // note or a page header is dropped, as no note nests.
            if (S.Dest == TDest::Normal && !FNote && !FHeaderGroupDepth)
                StartNote(TNoteKind::Comment);
            else
                S.Dest = TDest::Skip;
            break;
        default: break;
    }
}

// Picture bytes decoded per call of the hex kernel.
constexpr size_t kHexBlock = 4096;

void TReader::PictureHex() {
    const size_t n = FSrc.size();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(FSrc.data());
    size_t i = FPos;
    unsigned char block[kHexBlock];
    while (i < n) {
        unsigned char c = p[i];
        if (c == '{' || c == '}' || c == '\\') break;
        int v = kHex[c];
        if (v >= 0 && FHexHigh < 0) {
            // Digits in pairs: as many as there are, decoded in blocks.
            const size_t pairs = FScan.HexPairs(p + i, std::min(n - i, 2 * sizeof block), block);
            if (pairs > 0) {
                const size_t room = kMaxPictureBytes - std::min(FPictureData.size(), kMaxPictureBytes);
                FPictureData.append(reinterpret_cast<const char*>(block), std::min(pairs, room));
                if (pairs > room) FPicture.Dropped = true;
                i += 2 * pairs;
                continue;
            }
        }
        ++i;
        if (v < 0) continue;  // line breaks and spaces between the digits
        if (FHexHigh < 0) {
            FHexHigh = v;
        } else {
            if (FPictureData.size() < kMaxPictureBytes)
                FPictureData.push_back(char(FHexHigh * 16 + v));
            else
                FPicture.Dropped = true;
            FHexHigh = -1;
        }
    }
    FPos = i;
}

void TReader::StartNote(TNoteKind Kind) {
    FlushBytes();
    FlushSurrogate();
    OpenParagraph();
    TNote note;
    note.Kind = Kind;
    note.MarkFormat = FMarkFormat ? *FMarkFormat : Resolve(Top().Char);
    FMarkFormat.reset();
    if (Kind == TNoteKind::Comment) {
        note.Number = FComments + 1;
        note.Initials = std::move(FCommentId);
        note.Author = FCommentAuthor.empty() ? note.Initials : std::move(FCommentAuthor);
        FCommentId.clear();
        FCommentAuthor.clear();
    } else {
        note.Number = FFootnotes + 1;
    }
    FNotes.push_back(std::move(note));
    FNoteIndex = uint32_t(FNotes.size() - 1);
    FNote = true;
    FPara = &FNoteParagraph;
    FNoteGroupDepth = FStack.size();
    FNoteParagraph = TParaContext{};
    Hold(TRec::NoteStart, FNoteIndex);
}

void TReader::EndNote() {
    FlushBytes();
    FlushSurrogate();
    // Fields opened inside the note end with it.
    EndFieldsFrom(FNoteGroupDepth);
    if (FNoteParagraph.Open) CloseParagraph();
    TNote& note = FNotes[FNoteIndex];
    switch (note.Kind) {
        case TNoteKind::Footnote: ++FFootnotes; break;
        case TNoteKind::Endnote: ++FEndnotes; break;
        case TNoteKind::Comment: ++FComments; break;
    }
    FNote = false;
    FPara = &FBodyParagraph;
    FNoteParagraph = TParaContext{};
    Hold(TRec::NoteEnd, FNoteIndex);
    MaybeFlush();
}

void TReader::EndPicture() {
    FInPicture = false;
    TPicture p = FPicture;
    // Size shown: the goal size (else the natural size) less the cropping,
    // scaled.
    const bool metafile = p.Kind == TPictureKind::Emf || p.Kind == TPictureKind::Wmf || p.Kind == TPictureKind::Pict;
    auto full = [metafile](int Goal, int Natural) -> long long {
        if (Goal > 0) return Goal;
        if (Natural <= 0) return 0;
        return metafile ? (long long)Natural * 1440 / 2540 : (long long)Natural * 15;
    };
    // The cropped part in thousandths of the full size, bounded so that a
    // margin never makes the picture more than ten times its size.
    auto part = [](int Crop, long long Full) {
        return Full > 0 ? int(std::clamp<long long>((long long)Crop * 1000 / Full, -5000, 999)) : 0;
    };
    auto shown = [](long long Full, int CropA, int CropB, int Scale) {
        const long long cropped = std::max<long long>(0, Full - CropA - CropB);
        return int(std::min<long long>(cropped * Scale / 100, INT32_MAX));
    };
    // Cropping that leaves nothing is not applied.
    long long fullW = full(FPicWGoal, FPicW), fullH = full(FPicHGoal, FPicH);
    int cropL = FCropL, cropR = FCropR, cropT = FCropT, cropB = FCropB;
    if (fullW - cropL - cropR <= 0) cropL = cropR = 0;
    if (fullH - cropT - cropB <= 0) cropT = cropB = 0;
    p.CropLeft = part(cropL, fullW);
    p.CropRight = part(cropR, fullW);
    p.CropTop = part(cropT, fullH);
    p.CropBottom = part(cropB, fullH);
    p.Width = fullW > 0 ? shown(fullW, cropL, cropR, FScaleX) : 0;
    p.Height = fullH > 0 ? shown(fullH, cropT, cropB, FScaleY) : 0;
    p.PixelWidth = FPicW;
    p.PixelHeight = FPicH;
    if (p.Dropped) FPictureData.clear();
    const size_t level = FPictureGroupDepth;
    OpenParagraph();
    p.Format = FFormats[CurrentFormat()];
    FPictures.push_back(p);
    FPictureBytes.push_back(std::move(FPictureData));
    FPictureData.clear();
    Hold(TRec::Picture, uint32_t(FPictures.size() - 1));
    FShppictShown = FStack[level - 1].Shppict;
}

}  // namespace tarnock::rtf::detail
