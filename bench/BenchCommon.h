// Helpers shared by the benchmark drivers: reading a file, timing a callable,
// medians, and the converter set up as the demo sets it up.
#pragma once

#include "cTarnock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnock::bench {

constexpr double kMegabyte = 1e6;  // MB/s figures count 10^6 bytes to the MB

inline std::string ReadWholeFile(const std::string& FileName) {
    std::ifstream in(FileName, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot open \"" + FileName + "\"");
    std::string bytes(size_t(in.tellg()), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), std::streamsize(bytes.size())))
        throw std::runtime_error("cannot read \"" + FileName + "\"");
    return bytes;
}

inline double Median(std::vector<double> Values) {
    if (Values.empty()) return 0;
    std::sort(Values.begin(), Values.end());
    const size_t n = Values.size();
    return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

// Seconds one call of Fn takes, measured Runs times after one warm-up call.
template <class F>
std::vector<double> TimeRuns(int Runs, F&& Fn) {
    Fn();
    std::vector<double> seconds;
    for (int i = 0; i < Runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        Fn();
        const auto t1 = std::chrono::steady_clock::now();
        seconds.push_back(std::chrono::duration<double>(t1 - t0).count());
    }
    return seconds;
}

inline double MBPerSecond(size_t Bytes, double Seconds) { return Seconds > 0 ? Bytes / kMegabyte / Seconds : 0; }

// The options the demo starts with.
inline TTarnockOptions DemoOptions() {
    return {toUseColors,       toUseDefaultFont, toUseTitle,   toWrapHTML,      toOptimize,    toProcessFontFace,
            toProcessFontSize, toMoreCompatible, toHyperlinks, toNoClosingTags, toUseTemplate, toEmbeddedHTML};
}

// The demo's built-in template.
inline const char* DemoTemplate() {
    return "<table BORDER=0 CELLSPACING=0 CELLPADDING=4 COLS=1 WIDTH=\"100%\" BGCOLOR=\"#000099\"><tr><td "
           "BGCOLOR=\"#000099\"><table BORDER=0 CELLSPACING=0 CELLPADDING=4 WIDTH=\"100%\" BGCOLOR=\"#FFFFFF\" "
           "><tr><td BGCOLOR=\"#000099\"></td><td BGCOLOR=\"#000099\"><center><b><font face=\"Tahoma\"><font "
           "color=\"#FFFFFF\"><font size=-1>Tarnock</font><sup><font size=-2>TM</font></sup><font size=-1> "
           "example file</font></font></font></b></center></td><td BGCOLOR=\"#000099\"></td></tr></table></td></"
           "tr><tr><td><table BORDER=0 CELLPADDING=8 COLS=1 WIDTH=\"100%\" "
           "BGCOLOR=\"#FFFFFF\"><tr><td>%HTML%</td></tr></table></td></tr></table>";
}

// A converter with the demo's stored settings, its template and a progress
// handler, and the given options.
inline void SetUpAsDemo(TTarnock& Tarnock, TTarnockOptions Options) {
    Tarnock.BodyOptions().Clear();
    Tarnock.BodyOptions().Add("BGCOLOR=#CCCCCC");
    Tarnock.DefaultFontName = "Arial,Helvetica";
    Tarnock.DefaultFontSize = 10;
    Tarnock.MetaContentType = "text/html;CHARSET=iso8859-1";
    Tarnock.TabWidth = 0;
    Tarnock.Template = DemoTemplate();
    Tarnock.Title = "Tarnock benchmark";
    Tarnock.OnProgress = [](TComponent*, int32_t, bool&) {};
    Tarnock.SetOptions(Options);
}

}  // namespace tarnock::bench
