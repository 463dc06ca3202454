// The HTML5 writer as a part of another writer's output (Embedded.h).
#include "Embedded.h"

#include "Writer.h"

namespace tarnock::html5 {

struct TEmbedded::TState {
    TState(std::string_view Rtf, const TOptions& Options, const TSink& Sink)
        : Opts(Options),
          Sink(Sink),
          Out(&this->Sink),
          Writer(Rtf, Opts, Out, Styles, THtml5Writer::TPass::BodyFirst, 0, 0) {}
    TOptions Opts;
    TSink Sink;
    TOutput Out;
    TStyleRegistry Styles;
    THtml5Writer Writer;
};

namespace {

TOptions EmbeddedOptions(TOptions Options) {
    Options.Fragment = true;
    Options.Progress = nullptr;  // the caller reports its own progress
    return Options;
}

}  // namespace

TEmbedded::TEmbedded(std::string_view Rtf, const TOptions& Options, const TSink& Sink)
    : F(std::make_unique<TState>(Rtf, EmbeddedOptions(Options), Sink)) {}

TEmbedded::~TEmbedded() = default;

rtf::THandler& TEmbedded::Handler() { return F->Writer; }

void TEmbedded::Finish() {
    F->Writer.DocumentEnd(rtf::TParaFormat{});
    F->Out.Flush();
}

}  // namespace tarnock::html5
