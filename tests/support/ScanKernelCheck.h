// The reader's scanning kernels checked against the bytes' definition: stop
// bits and hex pairs on buffers that put every kind of byte at every position
// of a block. Shared by the scan-path test and by the check of the forms of
// other processors, which is cross-built and runs without GoogleTest
// (tests/rtf/ScanKernelsCross.cpp).
#pragma once

#include "Scan.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tarnock::test {

// Random bytes, text with a few stop bytes and hex digits broken now and
// then, of every length to 200; every byte value at a block's first and last
// positions.
inline std::vector<std::string> ScanKernelInputs() {
    std::mt19937 random(26);
    std::vector<std::string> inputs;
    for (size_t length = 0; length <= 200; ++length) {
        std::string any(length, '\0'), text(length, 'a'), hex(length, '0');
        for (size_t i = 0; i < length; ++i) {
            any[i] = char(random());
            if (random() % 8 == 0) text[i] = "\t\r\n{}\\\x7f\x80\xff|~ ~z"[random() % 15];
            hex[i] = random() % 40 == 0 ? "gG/:@`\n \x80"[random() % 9] : "0123456789abcdefABCDEF"[random() % 22];
        }
        inputs.insert(inputs.end(), {any, text, hex});
    }
    for (int b = 0; b < 256; ++b) inputs.push_back(std::string(1, char(b)) + std::string(62, 'x') + char(b));
    return inputs;
}

inline int HexDigitValue(unsigned char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// Empty when the kernels agree with the bytes on every input; else the first
// disagreement.
inline std::string CheckScanKernels(const rtf::TScanKernels& K) {
    const std::string name = std::string(K.Name) + ": ";
    for (const std::string& in : ScanKernelInputs()) {
        const auto* p = reinterpret_cast<const unsigned char*>(in.data());
        const std::string where = " in " + std::to_string(in.size()) + " bytes";
        std::vector<uint64_t> bits((in.size() + 63) / 64 + 1, 0x5A5A5A5A5A5A5A5Aull);
        K.StopBits(p, in.size(), bits.data());
        for (size_t i = 0; i < bits.size() * 64 - 64; ++i)
            if ((i >= in.size() || rtf::IsStop(p[i])) != bool((bits[i / 64] >> (i % 64)) & 1))
                return name + "stop bit of byte " + std::to_string(i) + where;
        if (bits.back() != 0x5A5A5A5A5A5A5A5Aull) return name + "stop bits written past their words" + where;

        std::vector<unsigned char> out(in.size() / 2 + 1, 0xEE);
        const size_t pairs = K.HexPairs(p, in.size(), out.data());
        size_t want = 0;
        while (2 * want + 1 < in.size() && HexDigitValue(p[2 * want]) >= 0 && HexDigitValue(p[2 * want + 1]) >= 0)
            ++want;
        if (pairs != want) return name + std::to_string(pairs) + " hex pairs, not " + std::to_string(want) + where;
        for (size_t i = 0; i < pairs; ++i)
            if (out[i] != HexDigitValue(p[2 * i]) * 16 + HexDigitValue(p[2 * i + 1]))
                return name + "hex pair " + std::to_string(i) + where;
        if (out[pairs] != 0xEE) return name + "hex pairs written past their end" + where;
    }
    return {};
}

}  // namespace tarnock::test
