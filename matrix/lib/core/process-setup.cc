#include "process-setup.h"

#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform.h"

namespace rgb_matrix {
namespace internal {

namespace {
// The id of a group or user given as a number (not 0) or as a name; false
// after a message naming it when it can't be had.
template <typename Id, typename Lookup>
bool ResolveId(const char *name, const char *kind, Lookup lookup, Id *id) {
  char *end;
  // strtoul would take "-1" as the all-ones id, which the set*id calls read
  // as "leave unchanged": the process would silently stay root.
  const long long value = strtoll(name, &end, 10);
  if (end != name && value > 0 && value < static_cast<Id>(-1)) {
    *id = static_cast<Id>(value);
    return true;
  }
  errno = 0;
  if (lookup(name, id)) return true;
  // Not found leaves errno 0 (or one of these, as the look-up functions may).
  if (errno == 0 || errno == ENOENT || errno == ESRCH || errno == EBADF ||
      errno == EPERM) {
    fprintf(stderr, "Can't drop privileges: there is no %s '%s'\n", kind,
            name);
  } else {
    fprintf(stderr, "Can't drop privileges: looking up the %s '%s' failed: %s\n",
            kind, name, strerror(errno));
  }
  return false;
}

bool Failed(const char *call, const char *kind, const char *name,
            unsigned long id) {
  fprintf(stderr, "Can't drop privileges to the %s '%s' (%lu): %s: %s\n", kind,
          name, id, call, strerror(errno));
  return false;
}
}  // namespace

void BecomeDaemon() {
  if (daemon(1, 0) != 0) perror("Failed to become daemon");
}

bool DropPrivileges(const char *user, const char *group) {
  uid_t ruid, euid, suid;
  if (getresuid(&ruid, &euid, &suid) == 0 && euid != 0) return true;
  if (user == NULL || *user == '\0') user = "daemon";
  if (group == NULL || *group == '\0') group = "daemon";

  // Both ids are had before anything changes: a name that does not resolve
  // leaves the process as it was.
  gid_t gid;
  uid_t uid;
  auto group_by_name = [](const char *name, gid_t *id) {
    const struct group *g = getgrnam(name);
    if (g) *id = g->gr_gid;
    return g != NULL;
  };
  auto user_by_name = [](const char *name, uid_t *id) {
    const struct passwd *p = getpwnam(name);
    if (p) *id = p->pw_uid;
    return p != NULL;
  };
  if (!ResolveId(group, "group", group_by_name, &gid) ||
      !ResolveId(user, "user", user_by_name, &uid)) {
    return false;
  }
  // The platform takes part in the change (its files for the new user).
  struct Change {
    Change(uid_t u, gid_t g) { ThePlatform().GivingUpRoot(u, g); }
    ~Change() { ThePlatform().GaveUpRoot(); }
  } change(uid, gid);
  // Root's supplementary groups would otherwise stay with the process.
  if (setgroups(1, &gid) != 0) return Failed("setgroups", "group", group, gid);
  if (setresgid(gid, gid, gid) != 0)
    return Failed("setresgid", "group", group, gid);
  if (setresuid(uid, uid, uid) != 0)
    return Failed("setresuid", "user", user, uid);
  return true;
}

}  // namespace internal
}  // namespace rgb_matrix
