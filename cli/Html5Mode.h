// The tool's default mode, for the HTML5 converter (html5/), with its own
// options and the tool's exit statuses, messages and output rules.
#pragma once

#include "Formats.h"

namespace tarnock::cli {

// Runs the HTML5 mode; returns the exit status.
// The HTML5 converter's mode, or (Format Markdown) the Markdown converter's,
// which reads the same flags but those that only a page has.
int RunHtml5(int argc, char** argv, TFormat Format = TFormat::Html5);

}  // namespace tarnock::cli
