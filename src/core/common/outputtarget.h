#pragma once
// Where an output file may go. Every file the program writes (reports, logs,
// exports, images) is written beside its target and renamed over it, so that
// a failed write leaves no half file. That is right for a regular file and
// wrong for anything else: a rename would put a file where a FIFO or a device
// node was (run as root, /dev/full itself), and opening a FIFO to write into
// it waits for a reader for good. So such a target is refused before any work
// is done.

#include <QString>

namespace OutputTarget {

// Empty when `path` may take an output: nothing there yet, or a regular file
// (also through a link). Otherwise the message, naming the path: "PATH: is a
// directory" or "PATH: not a regular file". Never opens the path.
QString refusal(const QString &path);

// Empty when a file can be written at `path` now: refusal() lets it pass, its
// folder exists, and a file can be made there (not so without the right to
// write, on a read-only or full disk). Otherwise the message, naming the path
// and the reason. Leaves everything as it was.
QString writeProblem(const QString &path);

} // namespace OutputTarget
