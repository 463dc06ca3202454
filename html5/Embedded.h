// The HTML5 writer inside the output of another writer: writers of formats
// that fall back to HTML where their own markup cannot say something (the
// Markdown writer's tables with merged cells, its pictures) hand the reader's
// events for that part to a TEmbedded and take the same safe HTML the HTML5
// converter would write for it.
#pragma once

#include "Html5.h"
#include "RtfReader.h"

#include <memory>
#include <string>
#include <string_view>

namespace tarnock::html5 {

// The RTF that Convert reads for Text: Text itself, or a fragment of RTF
// groups wrapped in a document's braces (kept in Holder). Throws Error for a
// text that is not RTF.
std::string_view DocumentOf(std::string_view Text, std::string& Holder);

// A bookmark's or anchor's name as an id (without a prefix), as the HTML5
// writer makes it: rtf::SafeId, long names shortened with a hash.
std::string IdOfName(std::string_view Name);

class TEmbedded {
public:
    // Rtf is the whole document (the writer's output budget is reckoned from
    // its size); Options as for Convert, Fragment is implied. Sink gets the
    // HTML in chunks, between blocks.
    TEmbedded(std::string_view Rtf, const TOptions& Options, const TSink& Sink);
    ~TEmbedded();
    TEmbedded(const TEmbedded&) = delete;
    TEmbedded& operator=(const TEmbedded&) = delete;

    // Where the events go.
    rtf::THandler& Handler();
    // Ends whatever is still open, writes the notes met since the start, and
    // hands the rest to the sink.
    void Finish();

private:
    struct TState;
    std::unique_ptr<TState> F;
};

}  // namespace tarnock::html5
