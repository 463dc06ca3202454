// A deterministic generator of e-mail bodies as Outlook stores them: RTF that
// wraps the sender's HTML (\fromhtml1), the markup in {\*\htmltag N ...}
// groups and Outlook's own rendering between \htmlrtf and \htmlrtf0. The HTML
// is what Word writes for a message: a style sheet in the head, MsoNormal
// paragraphs of styled spans, links with their field, layout tables with
// presentational attributes, and images by content id. The same size and
// seed always give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnock::bench {

// Returns a message body of at least TargetBytes bytes (it stops at the first
// block past the target).
std::string GenerateOutlookMail(size_t TargetBytes, uint64_t Seed = 20261216);

}  // namespace tarnock::bench
