// Setting up the process around the matrix: becoming a daemon, dropping
// root's privileges after the registers are mapped.
#ifndef RGBMATRIX_PROCESS_SETUP_H
#define RGBMATRIX_PROCESS_SETUP_H

namespace rgb_matrix {
namespace internal {

// daemon(1, 0): keeps the working directory, detaches from the terminal.
// Only the calling thread carries on, so call it before any thread exists.
void BecomeDaemon();

// A root process becomes `user` and `group` (names or numbers; "" or NULL
// is "daemon"); other processes stay as they are. False after a message
// naming the user or group when the drop fails: a name that resolves to no
// id changes nothing, a refused set*id call may leave the group changed.
bool DropPrivileges(const char *user, const char *group);

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_PROCESS_SETUP_H
