// The thin adapter between the standard C++ RTF reader and writer and Qt's
// text document.
#pragma once

#include <string>
#include <string_view>

class QTextDocument;

namespace tarnock::qtrtf {

// Lengths: RTF twips to document pixels at 96 dpi (15 twips a pixel).
constexpr double kTwipsPerPixel = 15.0;

// Replaces the document's content with the rendered RTF, as one edit block.
// The document's undo history is left alone: callers that load content turn
// undo off around this call.
void ReadRtf(std::string_view Rtf, QTextDocument& Document);

// The document written as RTF, in the form Windows' rich edit control writes.
std::string WriteRtf(const QTextDocument& Document);

}  // namespace tarnock::qtrtf
