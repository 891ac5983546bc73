// The master side of a new pseudo-terminal, for tests of a terminal that
// nobody reads.
#ifndef TESTING_SUPPORT_PSEUDO_TERMINAL_H
#define TESTING_SUPPORT_PSEUDO_TERMINAL_H

#include <fcntl.h>
#include <stdlib.h>

namespace testing_support {

// Its descriptor, or -1 when none can be opened. A sysroot's /dev/ptmx
// (qemu-user looks paths up in the sysroot first) may lead to no devpts:
// the devpts's own one then.
inline int OpenPseudoTerminalMaster() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master >= 0) return master;
  return open("/dev/pts/ptmx", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

}  // namespace testing_support

#endif  // TESTING_SUPPORT_PSEUDO_TERMINAL_H
