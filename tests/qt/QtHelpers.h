// Small helpers for the tests of the Qt controls.
#pragma once

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <string>

namespace tarnock::testing {

// The format of the first character of the first occurrence of Piece.
inline QTextCharFormat FormatAt(const QTextDocument& Document, const QString& Piece) {
    const int at = Document.toRawText().indexOf(Piece);
    if (at < 0) return QTextCharFormat();
    QTextCursor c(const_cast<QTextDocument*>(&Document));
    c.setPosition(at + 1);
    return c.charFormat();
}

inline QTextBlock BlockOf(const QTextDocument& Document, const QString& Piece) {
    const int at = Document.toRawText().indexOf(Piece);
    return at < 0 ? QTextBlock() : Document.findBlock(at);
}

inline bool IsBold(const QTextCharFormat& F) { return F.fontWeight() >= QFont::DemiBold; }

// Visible text with every run of white space made one space, trimmed.
inline std::string Normalised(const QString& Text) {
    QString out;
    bool space = false;
    for (QChar c : Text) {
        if (c.isSpace() || c == QChar(0x2028) || c == QChar(0x2029)) {
            space = !out.isEmpty();
            continue;
        }
        if (space) out += QLatin1Char(' ');
        space = false;
        out += c;
    }
    return out.toStdString();
}

}  // namespace tarnock::testing
