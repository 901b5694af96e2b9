#pragma once

// Made once, at the start of the program, before any file is touched: a file operation
// that fails comes back to the program as an error, which it reports in its own words
// with the unsaved changes kept, instead of the system stepping in. On Linux a save that
// meets the file-size limit would otherwise end the run by a signal (SIGXFSZ); on Windows
// a book on a drive without its disk or a failing device would bring up the system's own
// box asking to retry.
void LetFileErrorsReachTheProgram();
