// Output files of the platform layer: whole files written so that no reader
// ever sees half of one, and temporary files that a signal does not leave
// behind. Standard C++ and POSIX only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarnock {

// What a write does with a symbolic link at the file's name.
enum class TLinks {
    // Written through: the file it names is replaced and the link stays.
    Follow,
    // The link itself is replaced by the new file; what it names is never
    // opened. Nothing but a regular file is written into: a device, FIFO or
    // socket at the name fails with "Not a regular file". For names in a
    // folder that others can write into (a batch's output folder).
    Replace,
};

// Writes Bytes to FileName.
//
// An existing FileName that is not a regular file (a character device such as
// /dev/null, a FIFO, a socket), also when reached through a symbolic link, is
// written into directly and never replaced (with TLinks::Follow).
//
// Anything else gets a new file through a temporary one in the target's folder,
// moved into place only when complete: a failed write leaves no file behind
// and an existing one as it was. Where the file system allows, the temporary
// file has no name until then (O_TMPFILE), so that not even SIGKILL can leave
// it behind; elsewhere it is named "<target>.tmp<pid>-<n>", created with
// O_EXCL and O_NOFOLLOW. A replaced file keeps its permission bits; a symbolic
// link is written through and stays (TLinks::Follow) or is replaced itself
// (TLinks::Replace); a dangling link is replaced itself. With NoReplace an
// existing FileName (a link too) is never replaced, also one that appears
// during the write: "File exists".
//
// Errors: Exception "Cannot create file \"<name>\". <reason>".
void WriteFileAtomically(const std::string& FileName, std::string_view Bytes, bool NoReplace = false,
                         TLinks Links = TLinks::Follow);

// The same for a file made of Head followed by everything in the open file
// Rest from its start, for output too large to hold in memory: the kernel
// copies Rest where it can (copy_file_range, sendfile), else it is read and
// written in pieces. Rest's offset is left where it was.
void WriteFileAtomically(const std::string& FileName, std::string_view Head, int Rest, bool NoReplace = false,
                         TLinks Links = TLinks::Follow);

// Output made while it is written (a converter's stream): a producer is called
// once and hands each piece, in order, to the writer it is given.
using TPieceWriter = std::function<void(std::string_view Piece)>;
using TContentProducer = std::function<void(const TPieceWriter& Write)>;

// The same for content that Produce makes as it goes: each piece goes straight
// into the temporary file, so the output is never held whole nor copied again.
// An exception from Produce makes the write a failed one (nothing is left
// behind, an existing file stays as it was) and goes on to the caller. A
// device, FIFO or socket gets the content only once Produce has finished,
// through an unnamed temporary file, so that it never receives half of it.
void WriteFileAtomically(const std::string& FileName, const TContentProducer& Produce, bool NoReplace = false,
                         TLinks Links = TLinks::Follow);

// Writes Head and then everything in the open file Rest from its start to the
// open descriptor Fd (a file, a pipe or a device, not a socket), as the call
// above does (Rest -1: Head alone); false with errno set when a write fails.
bool WriteHeadAndRest(int Fd, std::string_view Head, int Rest);

// Opens a temporary file without a name, for data too large to keep in
// memory; it disappears when closed, whatever ends the process. It is made in
// the first folder that takes one: TMPDIR when set, /tmp, then the folder of
// NearFile when given (an output file's folder, which is writable when the
// output is). Where a file system has no unnamed files (O_TMPFILE), a named one
// is removed as soon as it is open. Returns the descriptor, or -1 with errno
// set (for the last folder tried).
int OpenTemporaryFile(const std::string& NearFile = {});

// For programs: installs handlers for SIGINT, SIGTERM and SIGHUP that remove
// the named temporary files of writes in progress and end the process with
// status 128 + the signal. A signal the process ignores stays ignored. A
// library leaves its host's signals alone, so the converter never calls this.
void InstallTemporaryFileCleanup();

// Whether writes may use unnamed temporary files (the default). False makes
// every write use a named one: for file systems that mishandle O_TMPFILE, and
// for tests of the named files' cleanup.
void SetUnnamedTemporaryFiles(bool Allowed);

}  // namespace tarnock
