// A reader handler that keeps the paragraphs and runs it is told, for tests.
#pragma once

#include "RtfReader.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarnock::testing {

struct TRecorder : rtf::THandler {
    struct TRun {
        std::string Text;  // UTF-8
        rtf::TCharFormat Format;
    };
    struct TPara {
        std::vector<TRun> Runs;
        rtf::TParaFormat Format;
    };
    std::vector<TPara> Paras;
    rtf::TReadInfo Info;
    int Note = 0;
    // Rows as the rich edit control keeps them: one paragraph with a tab
    // after each cell (see rtf/Flatten.h).
    bool FlattenTables = false;
    bool CellParagraph = false;  // a cell's paragraph has ended: a tab may follow
    bool JoinNext = false;       // the next paragraph continues the row's

    void ParagraphStart(const rtf::TParaFormat& Format) override {
        if (Note) return;
        CellParagraph = false;
        if (JoinNext) {
            JoinNext = false;
            return;
        }
        Paras.emplace_back();
        Paras.back().Format = Format;
    }
    void ParagraphEnd(const rtf::TParaFormat& Format) override {
        if (Note) return;
        Paras.back().Format = Format;
        CellParagraph = FlattenTables && Format.TableDepth > 0;
    }
    void CellEnd(const rtf::TTableRow&, int) override {
        if (Note || !CellParagraph) return;
        auto& runs = Paras.back().Runs;
        Text("\t", runs.empty() ? rtf::TCharFormat{} : runs.back().Format);
        CellParagraph = false;
        JoinNext = true;
    }
    void RowEnd(const rtf::TTableRow&) override { JoinNext = false; }
    void Text(std::string_view Text, const rtf::TCharFormat& Format) override {
        if (Note) return;
        auto& runs = Paras.back().Runs;
        if (!runs.empty() && runs.back().Format == Format)
            runs.back().Text += Text;
        else
            runs.push_back({std::string(Text), Format});
    }
    // A line break as U+2028 and a note as its number, as the Qt adapter shows them.
    void LineBreak(const rtf::TCharFormat& Format) override { Text("\u2028", Format); }
    void NoteStart(const rtf::TNote& N) override {
        Text(std::to_string(N.Number), N.MarkFormat);
        ++Note;
    }
    void NoteEnd(const rtf::TNote&) override { --Note; }

    // The text, a paragraph end as "\n".
    std::string PlainText() const {
        std::string text;
        for (size_t i = 0; i < Paras.size(); ++i) {
            if (i) text += '\n';
            for (const auto& r : Paras[i].Runs) text += r.Text;
        }
        return text;
    }

    // The format of the first run whose text holds Piece.
    const rtf::TCharFormat* FormatOf(const std::string& Piece) const {
        for (const auto& p : Paras)
            for (const auto& r : p.Runs)
                if (r.Text.find(Piece) != std::string::npos) return &r.Format;
        return nullptr;
    }

    // The paragraph whose text holds Piece.
    const TPara* ParaOf(const std::string& Piece) const {
        for (const auto& p : Paras) {
            std::string text;
            for (const auto& r : p.Runs) text += r.Text;
            if (text.find(Piece) != std::string::npos) return &p;
        }
        return nullptr;
    }
};

inline TRecorder Read(std::string_view Rtf, bool FlattenTables = false) {
    TRecorder r;
    r.FlattenTables = FlattenTables;
    r.Info = rtf::Read(Rtf, r);
    return r;
}

inline std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace tarnock::testing
