// Basic services of the platform layer: the general exception, integer reading,
// the clock, and the hook through which a host lets its window messages run.
// Standard C++ only.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnock {

// The general exception. Errors carry a message and nothing else; callers tell
// them apart only by the message text.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& Message) : std::runtime_error(Message), FMessage(Message) {}
    // The whole message, also when the text it names holds a NUL byte.
    const std::string& Message() const { return FMessage; }

private:
    std::string FMessage;
};

// Integer reading. Leading spaces are skipped; then either an optional sign and
// decimal digits in the signed 32-bit range, or one of the prefixes "$", "x",
// "X", "0x", "0X" and hexadecimal digits that fit in 32 bits, taken as a signed
// 32-bit value ("$FFFFFFFF" reads as -1). Nothing may follow the digits.
bool TryStrToInt(std::string_view Text, int32_t& Value);
// As TryStrToInt, but a text that does not read raises
// Exception("'<text>' is not a valid integer value").
int32_t StrToInt(std::string_view Text);

// The platform's range error for a string index that lies outside the string.
[[noreturn]] void RaiseRangeError(const std::string& What);

// Date-time values: days as a 64-bit float (whole days since 1899-12-30, the
// fraction is the time of day). Now() is the local date and time.
using TDateTime = double;
TDateTime Now();
// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t GetTickCount();

// Message processing. A host with an event loop installs a hook that runs its
// pending messages; without one ProcessMessages() is a single test of a pointer.
using TProcessMessagesHook = void (*)(void* Context);
void SetProcessMessagesHook(TProcessMessagesHook Hook, void* Context);
bool HasProcessMessagesHook();

namespace detail {
extern TProcessMessagesHook g_processMessagesHook;
extern void* g_processMessagesContext;
}  // namespace detail

inline void ProcessMessages() {
    if (detail::g_processMessagesHook) detail::g_processMessagesHook(detail::g_processMessagesContext);
}

// Letter-case mapping of A..Z and a..z only; every other byte stays as it is.
inline char LowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? char(C + 32) : C; }
inline char UpperAscii(char C) { return (C >= 'a' && C <= 'z') ? char(C - 32) : C; }
std::string LowerCase(std::string_view S);
bool SameText(std::string_view A, std::string_view B);

}  // namespace tarnock
