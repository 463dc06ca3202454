// Child processes for the benchmarks' end-to-end figures: a program run once
// with its wall time and peak memory from the kernel's accounting, started
// from a small process forked before any document is read.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace tarnock::bench {

struct TChildRun {
    double Seconds = 0;
    long PeakKB = 0;  // the child's ru_maxrss
    int Status = 0;   // its exit status, or 128 + the signal that ended it
};

// Runs a program as a child with its standard output and error on /dev/null.
TChildRun RunChild(const std::vector<std::string>& Argv);

// Starts the children from a small process forked before any document is
// read: a child's peak memory (ru_maxrss) counts the pages of the process it
// was forked from, which would otherwise be the documents and the converted
// pages. Make one before reading the documents.
class TSpawner {
public:
    TSpawner();
    ~TSpawner();
    TSpawner(const TSpawner&) = delete;
    TSpawner& operator=(const TSpawner&) = delete;

    TChildRun Run(const std::vector<std::string>& Argv);

private:
    void Serve();

    int FRequest[2] = {-1, -1}, FReply[2] = {-1, -1};
    pid_t FPid = -1;
};

}  // namespace tarnock::bench
