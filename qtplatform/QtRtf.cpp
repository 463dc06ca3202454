#include "QtRtf.h"

#include "Flatten.h"
#include "Lists.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <cmath>
#include <vector>

namespace tarnock::qtrtf {

namespace {

// Block properties that keep a list item's RTF indents, which Qt's own list
// indentation cannot hold exactly.
constexpr int kListLeftTwips = QTextFormat::UserProperty + 1;
constexpr int kListFirstTwips = QTextFormat::UserProperty + 2;

QColor ToQColor(const rtf::TColor& C) { return QColor(C.Red, C.Green, C.Blue); }

rtf::TColor FromQColor(const QColor& C) { return rtf::TColor{uint8_t(C.red()), uint8_t(C.green()), uint8_t(C.blue())}; }

QTextListFormat::Style ToQtList(rtf::TListKind Kind) {
    switch (Kind) {
        case rtf::TListKind::Decimal:
        case rtf::TListKind::DecimalZero:
        case rtf::TListKind::Other: return QTextListFormat::ListDecimal;
        case rtf::TListKind::LowerAlpha: return QTextListFormat::ListLowerAlpha;
        case rtf::TListKind::UpperAlpha: return QTextListFormat::ListUpperAlpha;
        case rtf::TListKind::LowerRoman: return QTextListFormat::ListLowerRoman;
        case rtf::TListKind::UpperRoman: return QTextListFormat::ListUpperRoman;
        default: return QTextListFormat::ListDisc;
    }
}

// The number's prefix and suffix Qt draws around it, by rtf::TListPunct.
struct TQtPunct {
    const char* Prefix;
    const char* Suffix;
};
constexpr TQtPunct kQtPunct[] = {{"", "."}, {"", ")"}, {"(", ")"}, {"", ""}};

rtf::TListPunct FromQtPunct(const QTextListFormat& Format) {
    for (int i = 0; i < int(std::size(kQtPunct)); ++i)
        if (Format.numberPrefix() == QLatin1String(kQtPunct[i].Prefix) &&
            Format.numberSuffix() == QLatin1String(kQtPunct[i].Suffix))
            return rtf::TListPunct(i);
    return rtf::TListPunct::Period;
}

rtf::TListKind FromQtList(QTextListFormat::Style Style) {
    switch (Style) {
        case QTextListFormat::ListDecimal: return rtf::TListKind::Decimal;
        case QTextListFormat::ListLowerAlpha: return rtf::TListKind::LowerAlpha;
        case QTextListFormat::ListUpperAlpha: return rtf::TListKind::UpperAlpha;
        case QTextListFormat::ListLowerRoman: return rtf::TListKind::LowerRoman;
        case QTextListFormat::ListUpperRoman: return rtf::TListKind::UpperRoman;
        default: return rtf::TListKind::Bullet;
    }
}

int ToTwips(qreal Pixels) { return int(std::lround(Pixels * kTwipsPerPixel)); }

// Tab stops. Qt measures a block's tab positions from the start of its first
// line; RTF writers measure default stops from the page's left edge and make
// a hanging indent a stop of its own. A block with tabs gets the stops that
// lie past its line start, converted, as explicit positions; kTabStops of
// them reach past any line a page holds.
constexpr int kTabStops = 64;
// A tab moves the text at least this far: a marker that (nearly) fills its
// hanging indent goes on to the next stop rather than touch the text.
constexpr qreal kMinTabGap = 2.0;

QList<QTextOption::Tab> PageTabStops(qreal LineStart, qreal Hanging, qreal MarkerEnd, qreal Distance) {
    QList<QTextOption::Tab> Stops;
    const qreal From = MarkerEnd + kMinTabGap;
    if (Hanging > From) Stops.append(QTextOption::Tab(Hanging - LineStart, QTextOption::LeftTab));
    qreal Stop = (std::floor(From / Distance) + 1) * Distance;
    while (Stops.size() < kTabStops) {
        if (Stop > Hanging || Hanging <= From) Stops.append(QTextOption::Tab(Stop - LineStart, QTextOption::LeftTab));
        Stop += Distance;
    }
    return Stops;
}

// Feeds a document from the reader's events, flattened (tables as tabs,
// notes as numbers: see Flatten.h): one insertText per run, one block per
// paragraph, inside one edit block. Lists are grouped as Lists.h decides.
class TDocumentBuilder : public rtf::TFlattener {
public:
    TDocumentBuilder(QTextDocument& Document, std::string_view Rtf, const TProgress& Progress)
        : FDocument(Document), FCursor(&Document), FRtf(Rtf), FProgress(Progress) {
        FIndentWidth = Document.indentWidth();
    }

protected:
    void DocumentInfo(const rtf::TDocumentInfo& Info) override {
        FTabDistance = Info.DefaultTab / kTwipsPerPixel;
        QTextOption Option = FDocument.defaultTextOption();
        Option.setTabStopDistance(FTabDistance);
        FDocument.setDefaultTextOption(Option);
    }

    void FlatText(std::string_view Text, const rtf::TCharFormat& Format) override {
        if (Text.find('\t') != std::string_view::npos) FBlockHasTab = true;
        Insert(QString::fromUtf8(Text.data(), qsizetype(Text.size())), Format);
        // Text copied unchanged points into the document: how far it lies is
        // how far the read has come.
        if (FProgress && Text.data() >= FRtf.data() && Text.data() < FRtf.data() + FRtf.size())
            FAt = size_t(Text.data() - FRtf.data());
    }

    // The editor has no tables: a cell's end is a tab.
    void CellTab() override {
        FBlockHasTab = true;
        Insert(QString(QChar(u'\t')), FLastRtf);
    }

    void Paragraph(const rtf::TParaFormat& Format) override { EndParagraph(Format); }

    // The text after the last paragraph mark stays in the last block.
    void Unterminated(const rtf::TParaFormat& Format) override {
        if (FHasText) ApplyParagraph(Format);
        FHasText = false;
    }

private:
    void Insert(const QString& Text, const rtf::TCharFormat& Format) {
        if (FPendingBlock) NewBlock();
        FCursor.insertText(Text, CharFormat(Format));
        FHasText = true;
    }

    void EndParagraph(const rtf::TParaFormat& Format) {
        if (FPendingBlock) NewBlock();
        ApplyParagraph(Format);
        FPendingBlock = true;
        FHasText = false;
        if (FProgress && ++FParagraphs % kProgressStride == 0 && !FRtf.empty())
            FProgress(int(std::min<size_t>(99, FAt * 100 / FRtf.size())));
    }

    void NewBlock() {
        FCursor.insertBlock(QTextBlockFormat(), FLastFormat);
        FPendingBlock = false;
    }

    const QTextCharFormat& CharFormat(const rtf::TCharFormat& F) {
        if (FHaveLast && F == FLastRtf) return FLastFormat;
        QTextCharFormat q;
        if (!F.FontName.empty())
            q.setFontFamilies(QStringList{QString::fromUtf8(F.FontName.data(), qsizetype(F.FontName.size()))});
        q.setFontPointSize(F.FontSize / 2.0);
        if (F.HasColor) q.setForeground(ToQColor(F.Color));
        if (F.HasHighlight)
            q.setBackground(ToQColor(F.Highlight));
        else if (F.HasBackground)
            q.setBackground(ToQColor(F.Background));
        q.setFontWeight(F.Bold ? QFont::Bold : QFont::Normal);
        q.setFontItalic(F.Italic);
        q.setFontUnderline(F.Underline);
        q.setFontStrikeOut(F.Strike);
        if (F.Vertical == rtf::TVertical::Sub) q.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (F.Vertical == rtf::TVertical::Super) q.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        FLastRtf = F;
        FLastFormat = q;
        FHaveLast = true;
        return FLastFormat;
    }

    void ApplyParagraph(const rtf::TParaFormat& P) {
        QTextBlockFormat b;
        switch (P.Align) {
            case rtf::TAlign::Left: b.setAlignment(Qt::AlignLeft); break;
            case rtf::TAlign::Right: b.setAlignment(Qt::AlignRight); break;
            case rtf::TAlign::Center: b.setAlignment(Qt::AlignHCenter); break;
            case rtf::TAlign::Justify: b.setAlignment(Qt::AlignJustify); break;
        }
        b.setRightMargin(P.RightIndent / kTwipsPerPixel);
        b.setTopMargin(P.SpaceBefore / kTwipsPerPixel);
        b.setBottomMargin(P.SpaceAfter / kTwipsPerPixel);
        if (P.List == rtf::TListKind::None) {
            b.setLeftMargin(P.LeftIndent / kTwipsPerPixel);
            b.setTextIndent(P.FirstIndent / kTwipsPerPixel);
            if (FBlockHasTab) b.setTabPositions(TabStops(P));
            FBlockHasTab = false;
            FCursor.setBlockFormat(b);
            FLists.Clear();
            FQtLists.clear();
            return;
        }
        // Qt draws the marker in the list's own indentation; the RTF left
        // indent beyond it becomes the block's margin.
        const int level = std::clamp(P.ListLevel, 0, 8);
        b.setLeftMargin(std::max(0.0, P.LeftIndent / kTwipsPerPixel - FIndentWidth * (level + 1)));
        b.setProperty(kListLeftTwips, P.LeftIndent);
        b.setProperty(kListFirstTwips, P.FirstIndent);
        FBlockHasTab = false;
        FCursor.setBlockFormat(b);
        const rtf::TListStep step = FLists.Item(P);
        FQtLists.resize(FQtLists.size() - step.Close);
        if (!step.Open) {
            FQtLists.back()->add(FCursor.block());
            return;
        }
        QTextListFormat lf;
        lf.setStyle(ToQtList(P.List));
        lf.setIndent(level + 1);
        lf.setNumberPrefix(QString::fromLatin1(kQtPunct[int(P.ListPunct)].Prefix));
        lf.setNumberSuffix(QString::fromLatin1(kQtPunct[int(P.ListPunct)].Suffix));
        FQtLists.push_back(FCursor.createList(lf));
    }

    // The stops of the block being ended (it holds a tab). A hanging indent
    // is a stop of its own: the tab after a typed marker ("1.", a bullet)
    // goes to the left indent, where the following lines begin, unless the
    // marker reaches it.
    QList<QTextOption::Tab> TabStops(const rtf::TParaFormat& P) const {
        const qreal left = std::max(0, P.LeftIndent) / kTwipsPerPixel;
        const qreal lineStart = std::max(0.0, left + P.FirstIndent / kTwipsPerPixel);
        const qreal hanging = P.FirstIndent < 0 ? left : 0;
        qreal markerEnd = lineStart;
        const QTextBlock block = FCursor.block();
        if (const qsizetype tab = block.text().indexOf(QLatin1Char('\t')); tab > 0 && hanging > 0) {
            const QFont font = block.begin().atEnd()
                                   ? FDocument.defaultFont()
                                   : block.begin().fragment().charFormat().font().resolve(FDocument.defaultFont());
            markerEnd += QFontMetricsF(font).horizontalAdvance(block.text().left(tab));
        }
        return PageTabStops(lineStart, hanging, markerEnd, FTabDistance);
    }

    QTextDocument& FDocument;
    QTextCursor FCursor;
    std::string_view FRtf;
    const TProgress& FProgress;
    size_t FAt = 0;  // how far into FRtf the text read has come
    int FParagraphs = 0;
    qreal FTabDistance = 720 / kTwipsPerPixel;  // the default stops, from the page's left edge
    bool FBlockHasTab = false;                  // the block being filled holds a tab
    qreal FIndentWidth;
    bool FPendingBlock = false;        // a paragraph ended: its successor begins with the next content
    bool FHasText = false;             // text since the last paragraph end
    rtf::TListNesting FLists;          // the lists open around the block
    std::vector<QTextList*> FQtLists;  // their QTextLists, in the same order
    rtf::TCharFormat FLastRtf;
    QTextCharFormat FLastFormat;
    bool FHaveLast = false;
};

rtf::TCharFormat FromQt(const QTextCharFormat& F, const QFont& Default) {
    rtf::TCharFormat r;
    QStringList families = F.fontFamilies().toStringList();
    QString family = families.isEmpty() ? Default.family() : families.first();
    r.FontName = family.toStdString();
    qreal points = F.fontPointSize() > 0 ? F.fontPointSize() : Default.pointSizeF();
    r.FontSize = points > 0 ? std::clamp(int(std::lround(points * 2)), 1, rtf::kMaxFontSize) : rtf::kDefaultFontSize;
    if (F.hasProperty(QTextFormat::ForegroundBrush) && F.foreground().style() != Qt::NoBrush) {
        r.HasColor = true;
        r.Color = FromQColor(F.foreground().color());
    }
    if (F.hasProperty(QTextFormat::BackgroundBrush) && F.background().style() != Qt::NoBrush) {
        r.HasBackground = true;
        r.Background = FromQColor(F.background().color());
    }
    r.Bold = F.hasProperty(QTextFormat::FontWeight) ? F.fontWeight() >= QFont::DemiBold : Default.bold();
    r.Italic = F.hasProperty(QTextFormat::FontItalic) ? F.fontItalic() : Default.italic();
    r.Underline = F.hasProperty(QTextFormat::TextUnderlineStyle) || F.hasProperty(QTextFormat::FontUnderline)
                      ? F.fontUnderline()
                      : Default.underline();
    r.Strike = F.hasProperty(QTextFormat::FontStrikeOut) ? F.fontStrikeOut() : Default.strikeOut();
    if (F.verticalAlignment() == QTextCharFormat::AlignSubScript) r.Vertical = rtf::TVertical::Sub;
    if (F.verticalAlignment() == QTextCharFormat::AlignSuperScript) r.Vertical = rtf::TVertical::Super;
    return r;
}

rtf::TParaFormat FromQt(const QTextBlock& Block, qreal IndentWidth) {
    const QTextBlockFormat b = Block.blockFormat();
    rtf::TParaFormat p;
    const Qt::Alignment a = b.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignRight)
        p.Align = rtf::TAlign::Right;
    else if (a & Qt::AlignHCenter)
        p.Align = rtf::TAlign::Center;
    else if (a & Qt::AlignJustify)
        p.Align = rtf::TAlign::Justify;
    p.RightIndent = ToTwips(b.rightMargin());
    p.SpaceBefore = ToTwips(b.topMargin());
    p.SpaceAfter = ToTwips(b.bottomMargin());
    if (QTextList* list = Block.textList()) {
        const QTextListFormat lf = list->format();
        p.List = FromQtList(lf.style());
        if (p.List != rtf::TListKind::Bullet) p.ListPunct = FromQtPunct(lf);
        p.ListLevel = std::clamp(lf.indent() - 1, 0, 8);
        const qreal listIndent = IndentWidth * std::max(lf.indent(), 1);
        const int left = ToTwips(b.leftMargin() + listIndent);
        // The RTF indents kept when the item was read, while the margin still
        // matches them.
        if (b.hasProperty(kListLeftTwips) &&
            std::abs(std::max(0.0, b.intProperty(kListLeftTwips) / kTwipsPerPixel - listIndent) - b.leftMargin()) <
                0.01) {
            p.LeftIndent = b.intProperty(kListLeftTwips);
            p.FirstIndent = b.hasProperty(kListFirstTwips) ? b.intProperty(kListFirstTwips) : -360;
        } else {
            p.LeftIndent = left;
            p.FirstIndent = -std::min(360, left);
        }
    } else {
        p.LeftIndent = ToTwips(b.leftMargin() + IndentWidth * b.indent());
        p.FirstIndent = ToTwips(b.textIndent());
    }
    return p;
}

}  // namespace

void ReadRtf(std::string_view Rtf, QTextDocument& Document, const TProgress& Progress) {
    Document.clear();
    QTextCursor cursor(&Document);
    cursor.beginEditBlock();  // one layout for the whole document
    {
        TDocumentBuilder builder(Document, Rtf, Progress);
        rtf::Read(Rtf, builder);
    }
    cursor.endEditBlock();
}

std::string WriteRtf(const QTextDocument& Document, const TProgress& Progress) {
    rtf::TWriter writer;
    const QFont font = Document.defaultFont();
    writer.DefaultFontName = font.family().toStdString();
    writer.DefaultFormat = FromQt(QTextCharFormat(), font);
    const qreal indentWidth = Document.indentWidth();
    const int blocks = std::max(1, Document.blockCount());
    for (QTextBlock block = Document.begin(); block.isValid(); block = block.next()) {
        if (Progress && block.blockNumber() % kProgressStride == kProgressStride - 1)
            Progress(int(int64_t(block.blockNumber()) * 100 / blocks));
        if (block == Document.begin()) writer.DefaultFormat = FromQt(block.charFormat(), font);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QString text = fragment.text();
            const QByteArray utf8 = text.toUtf8();
            writer.Text(std::string_view(utf8.constData(), size_t(utf8.size())), FromQt(fragment.charFormat(), font));
        }
        writer.ParagraphEnd(FromQt(block, indentWidth));
    }
    writer.DocumentEnd(rtf::TParaFormat{});
    return writer.Result();
}

}  // namespace tarnock::qtrtf
