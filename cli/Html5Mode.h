// The tool's default mode, for the HTML5 converter (html5/), and the same
// mode writing plain text (text/, --to text), with their own options and the
// tool's exit statuses, messages and output rules.
#pragma once

#include "Formats.h"

namespace tarnock::cli {

// Runs the mode of Format (Html5, Text or Markdown); returns the exit status.
// The Markdown converter reads the HTML5 mode's flags but those that only a
// page has.
int RunHtml5(int argc, char** argv, TFormat Format = TFormat::Html5);

}  // namespace tarnock::cli
