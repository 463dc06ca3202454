// The fuzz entry functions. Each takes any bytes, drives one part of the
// system with them and checks what must hold for every input: a conversion
// either delivers a document or fails with a tarnock::Exception that carries a
// message and leaves the caller's string alone; the string list and the
// integer reading keep their rules. libFuzzer targets call them (fuzz/), and so
// does the replay test under make test (tests/fuzz/).
//
// A broken rule is reported through the failure handler, which by default
// prints the rule and aborts, so that the fuzzer records the input. Errors
// other than tarnock::Exception are not caught: they are findings too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tarnock::fuzz {

using TFailureHandler = std::function<void(const std::string& Rule)>;
// Replaces the failure handler; an empty one restores the default (abort).
void SetFailureHandler(TFailureHandler Handler);
// Reports a broken rule through the failure handler.
void FailRule(const std::string& Rule);

// Input layout: when the first byte is "{", the whole input is the RTF text and
// the options are the demo's. Otherwise the first three bytes are the option
// bits (ordinal n is bit n; the two options SetOptions refuses are dropped),
// the fourth byte picks the host's settings (progress handler that stops the
// run, replacement strings, token handlers, tab width, template), and the rest
// is the RTF text. The same input is converted twice on one converter: the two
// documents must match, since every run starts from a cleared state.
void ConvertEntry(const uint8_t* Data, size_t Size);

// TStringList::SetText on the bytes, checked against the line rule, the
// round trip through Text(), LoadFromStream and the name=value access.
void StringListEntry(const uint8_t* Data, size_t Size);

// TryStrToInt and StrToInt on the bytes, checked against an independent
// reading of the same rules.
void StrToIntEntry(const uint8_t* Data, size_t Size);

// Builds the input that ConvertEntry reads as OptionBits and HostBits applied
// to RTF (used to seed the fuzzer and by the replay test).
std::string ConvertInput(uint32_t OptionBits, uint8_t HostBits, const std::string& RTF);

}  // namespace tarnock::fuzz
