#pragma once

#include <QtGlobal>

namespace platform::PseudoTerminal {

// Whether the process of this machine holds the master side of a pseudo-terminal among its open files:
// what a terminal emulator does for the shell it runs. False when its files cannot be read (another
// user's process, or one that has ended).
bool masterHeldBy(qint64 pid);

} // namespace platform::PseudoTerminal
