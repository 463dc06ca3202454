/*
 * Reads integers, tells the time and compares text without regard to ASCII case, and holds the
 * process-wide hook that the header's inline ProcessMessages() tests and calls. StrToInt leaves
 * the parsing to TryStrToInt and only turns a false into an Exception that quotes the text. The
 * hook and its context are plain globals stored one after the other, so setting them must not
 * overlap with a thread that is processing messages.
 */
#include "SysUtils.h"

#include <chrono>
#include <ctime>

namespace tarnock {

namespace {

int HexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

}  // namespace

// Value is assigned only just before a return of true, so a failed read leaves the caller's number
// as it was.
bool TryStrToInt(std::string_view Text, int32_t& Value) {
    size_t i = 0;
    while (i < Text.size() && Text[i] == ' ') ++i;
    std::string_view s = Text.substr(i);

    // Hexadecimal: "$", "x", "X", "0x", "0X" followed by up to 8 significant digits.
    size_t prefix = 0;
    if (!s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X'))
        prefix = 1;
    else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        prefix = 2;
    if (prefix) {
        std::string_view digits = s.substr(prefix);
        if (digits.empty()) return false;
        uint64_t v = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0) return false;
            v = v * 16 + uint64_t(d);
            // Tested after each digit, so v never gets near 64-bit overflow, and leading zeros
            // cost nothing: "$0000000001" reads as 1.
            if (v > 0xFFFFFFFFull) return false;
        }
        Value = int32_t(uint32_t(v));
        return true;
    }

    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    int64_t v = 0;
    // The negative side reaches one further: "-2147483648" reads, "2147483648" does not.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > limit) return false;
    }
    // Negated while still 64 bits wide, since 2147483648 has no positive int32_t.
    Value = int32_t(negative ? -v : v);
    return true;
}

int32_t StrToInt(std::string_view Text) {
    int32_t v = 0;
    if (!TryStrToInt(Text, v)) throw Exception("'" + std::string(Text) + "' is not a valid integer value");
    return v;
}

void RaiseRangeError(const std::string& What) { throw Exception("Range check error: " + What); }

TDateTime Now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // Seconds east of UTC for this moment, so the value is local time.
    const double offset = double(local.tm_gmtoff);
    const double unixSeconds = duration<double>(now.time_since_epoch()).count() + offset;
    constexpr double kUnixEpochInDays = 25569.0;  // 1970-01-01 counted from 1899-12-30
    // At 43200 seconds after the Unix epoch, with offset 0, this gives 25569.5: noon on
    // 1970-01-01.
    return kUnixEpochInDays + unixSeconds / 86400.0;
}

uint32_t GetTickCount() {
    using namespace std::chrono;
    // Unsigned subtraction of two results stays right across the wrap: 5 - 4294967290 gives 11.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace detail {
TProcessMessagesHook g_processMessagesHook = nullptr;
void* g_processMessagesContext = nullptr;
}  // namespace detail

void SetProcessMessagesHook(TProcessMessagesHook Hook, void* Context) {
    detail::g_processMessagesHook = Hook;
    detail::g_processMessagesContext = Context;
}

bool HasProcessMessagesHook() { return detail::g_processMessagesHook != nullptr; }

std::string LowerCase(std::string_view S) {
    std::string r(S);
    for (char& c : r) c = LowerAscii(c);
    return r;
}

bool SameText(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (LowerAscii(A[i]) != LowerAscii(B[i])) return false;
    return true;
}

}  // namespace tarnock
