// The thin adapter between the standard C++ RTF reader and writer and Qt's
// text document.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class QTextDocument;

namespace tarnock::qtrtf {

// Lengths: RTF twips to document pixels at 96 dpi (15 twips a pixel).
constexpr double kTwipsPerPixel = 15.0;

// How far a long read or write has come, in percent; called every
// kProgressStride paragraphs, so that a window can repaint and show it. The
// document must not be changed from inside the call.
using TProgress = std::function<void(int Percent)>;
constexpr int kProgressStride = 512;

// Replaces the document's content with the rendered RTF, as one edit block.
// The document's undo history is left alone: callers that load content turn
// undo off around this call. Tabs stop where the document's default stops
// (\deftab) and hanging indents put them, measured from the page's left
// edge as the RTF writers lay them out.
void ReadRtf(std::string_view Rtf, QTextDocument& Document, const TProgress& Progress = {});

// The document written as RTF, in the form Windows' rich edit control writes.
std::string WriteRtf(const QTextDocument& Document, const TProgress& Progress = {});

}  // namespace tarnock::qtrtf
