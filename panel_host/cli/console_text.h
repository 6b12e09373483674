// panelhost's printed text (UTF-8) shown as written on a console. To a file
// or a pipe the bytes go as they are; a console shows UTF-8 only through
// WriteConsoleW: the C runtime's own console writes read their bytes in the
// ANSI code page under Wine, and one byte at a time when unbuffered, which
// no console takes as UTF-8. So where the standard output or error is a
// console, the C runtime's stream writes into a pipe instead, and a thread
// of this file hands every whole character on to the console. Owns that
// pipe and thread for the program's life.
#pragma once

namespace panelhost {

// Called first in main, before anything is printed; the text still in the
// pipe is shown before the program exits.
void ShowTextOnConsole();

// Waits (a moment at most) until what was printed is on the console: for an
// end no exit handler sees (TerminateProcess of a run's guard). Takes no
// lock of the C library's.
void ShowPrintedNow();

}  // namespace panelhost
