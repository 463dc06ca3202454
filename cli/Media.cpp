#include "Media.h"

#include "OutputFile.h"
#include "SysUtils.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace tarnock::cli {
namespace {

namespace fs = std::filesystem;

// Two 64-bit FNV-1a hashes of different starting values: a 128-bit name,
// so two different pictures of one batch never share a file.
std::string HashName(std::string_view Bytes) {
    uint64_t a = 0xcbf29ce484222325ULL, b = 0x84222325cbf29ce4ULL;
    for (const unsigned char c : Bytes) {
        a = (a ^ c) * 0x100000001b3ULL;
        b = (b ^ c) * 0x100000001b3ULL;
        b ^= b >> 29;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name;
    for (const uint64_t h : {a, b})
        for (int shift = 60; shift >= 0; shift -= 4) name.push_back(kHex[(h >> shift) & 15]);
    return name;
}

struct TExtension {
    std::string_view Type;
    const char* Extension;
};
constexpr TExtension kExtensions[] = {
    {"image/png", ".png"}, {"image/jpeg", ".jpg"}, {"image/gif", ".gif"}, {"image/svg+xml", ".svg"}};

// A path as a relative URL: every byte but letters, digits, "-._~/" is
// percent-encoded, so a ":" cannot make it an address of its own scheme.
std::string AsUrl(const std::string& Path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url;
    for (const unsigned char c : Path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url.push_back(char(c));
        } else {
            url.push_back('%');
            url.push_back(kHex[c >> 4]);
            url.push_back(kHex[c & 15]);
        }
    }
    return url;
}

}  // namespace

std::function<std::string(std::string_view, std::string_view)> MediaSaver(const std::string& Dir,
                                                                          const std::string& Output) {
    std::error_code ec;
    const fs::path pageFolder = fs::absolute(Output.empty() ? fs::path(".") : fs::path(Output).parent_path(), ec);
    const fs::path mediaFolder = fs::absolute(Dir, ec);
    return [Dir, pageFolder, mediaFolder](std::string_view Bytes, std::string_view Type) {
        const char* extension = ".bin";
        for (const auto& e : kExtensions)
            if (Type == e.Type) extension = e.Extension;
        const std::string name = HashName(Bytes) + extension;
        const fs::path file = mediaFolder / name;
        std::error_code ec;
        fs::create_directories(mediaFolder, ec);
        // The same bytes give the same name: a file of that name and size is
        // this picture, written by an earlier page or run.
        const bool there = fs::is_regular_file(fs::symlink_status(file, ec)) && fs::file_size(file, ec) == Bytes.size();
        if (!there) WriteFileAtomically(file.string(), Bytes, false, TLinks::Replace);
        const fs::path link = fs::relative(file, pageFolder, ec);
        return AsUrl((ec || link.empty() ? file : link).generic_string());
    };
}

}  // namespace tarnock::cli
