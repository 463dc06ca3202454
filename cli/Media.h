// Pictures written as files beside the page (--extract-media DIR) instead of
// data: URLs: each picture once, named by a hash of its bytes, linked from
// the page by a path relative to the page's folder.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarnock::cli {

// The function html5::TOptions::SavePicture takes, for a page written to
// Output (empty: standard output, whose page links relative to the current
// folder) with its pictures in Dir. It throws Exception when a picture
// cannot be written.
std::function<std::string(std::string_view Bytes, std::string_view Type)> MediaSaver(const std::string& Dir,
                                                                                     const std::string& Output);

}  // namespace tarnock::cli
