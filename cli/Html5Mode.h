// The tool's default mode, for the HTML5 converter (html5/), with its own
// options and the tool's exit statuses, messages and output rules.
#pragma once

namespace tarnock::cli {

// Runs the HTML5 mode; returns the exit status.
int RunHtml5(int argc, char** argv);

}  // namespace tarnock::cli
