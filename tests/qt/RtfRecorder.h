// A reader handler that keeps what it is told, for tests.
#pragma once

#include "CodePages.h"
#include "RtfReader.h"

#include <string>
#include <vector>

namespace tarnock::testing {

struct TRecorder : rtf::THandler {
    struct TRun {
        std::u16string Text;
        rtf::TCharFormat Format;
    };
    struct TPara {
        std::vector<TRun> Runs;
        rtf::TParaFormat Format;
    };
    std::vector<TPara> Paras{1};
    rtf::TReadInfo Info;

    void Text(std::u16string_view Text, const rtf::TCharFormat& Format) override {
        Paras.back().Runs.push_back({std::u16string(Text), Format});
    }
    void ParagraphEnd(const rtf::TParaFormat& Format) override {
        Paras.back().Format = Format;
        Paras.emplace_back();
    }
    void DocumentEnd(const rtf::TParaFormat& Format) override {
        Paras.back().Format = Format;
        if (Paras.back().Runs.empty() && Paras.size() > 1) Paras.pop_back();
    }

    // The text as UTF-8, a paragraph end as "\n".
    std::string PlainText() const {
        std::u16string text;
        for (size_t i = 0; i < Paras.size(); ++i) {
            if (i) text += u'\n';
            for (const auto& r : Paras[i].Runs) text += r.Text;
        }
        return codepage::ToUtf8(text);
    }

    // The format of the first run whose text holds Piece (UTF-8).
    const rtf::TCharFormat* FormatOf(const std::string& Piece) const {
        const std::u16string piece = codepage::FromUtf8(Piece);
        for (const auto& p : Paras)
            for (const auto& r : p.Runs)
                if (r.Text.find(piece) != std::u16string::npos) return &r.Format;
        return nullptr;
    }

    // The paragraph whose text holds Piece.
    const TPara* ParaOf(const std::string& Piece) const {
        const std::u16string piece = codepage::FromUtf8(Piece);
        for (const auto& p : Paras) {
            std::u16string text;
            for (const auto& r : p.Runs) text += r.Text;
            if (text.find(piece) != std::u16string::npos) return &p;
        }
        return nullptr;
    }
};

inline TRecorder Read(std::string_view Rtf) {
    TRecorder r;
    r.Info = rtf::Read(Rtf, r);
    return r;
}

}  // namespace tarnock::testing
