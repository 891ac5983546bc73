#include "process-setup.h"

#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace rgb_matrix {
namespace internal {

namespace {
// A group or user given as a number (not 0) or as a name; the look-up
// failure is reported with `error`.
template <typename Id, typename Lookup>
bool ResolveId(const char *name, Lookup lookup, const char *error, Id *id) {
  char *end;
  // strtoul would take "-1" as the all-ones id, which the set*id calls read
  // as "leave unchanged": the process would silently stay root.
  const long long value = strtoll(name, &end, 10);
  if (end != name && value > 0 && value < static_cast<Id>(-1)) {
    *id = static_cast<Id>(value);
    return true;
  }
  if (!lookup(name, id)) {
    perror(error);
    return false;
  }
  return true;
}
}  // namespace

void BecomeDaemon() {
  if (daemon(1, 0) != 0) perror("Failed to become daemon");
}

void DropPrivileges(const char *user, const char *group) {
  uid_t ruid, euid, suid;
  if (getresuid(&ruid, &euid, &suid) == 0 && euid != 0) return;
  if (user == NULL || *user == '\0') user = "daemon";
  if (group == NULL || *group == '\0') group = "daemon";

  gid_t gid;
  auto group_by_name = [](const char *name, gid_t *id) {
    const struct group *g = getgrnam(name);
    if (g) *id = g->gr_gid;
    return g != NULL;
  };
  if (!ResolveId(group, group_by_name, "group lookup.", &gid)) return;
  // Root's supplementary groups would otherwise stay with the process.
  if (setgroups(1, &gid) != 0) {
    perror("setgroups()");
    return;
  }
  if (setresgid(gid, gid, gid) != 0) {
    perror("setresgid()");
    return;
  }

  uid_t uid;
  auto user_by_name = [](const char *name, uid_t *id) {
    const struct passwd *p = getpwnam(name);
    if (p) *id = p->pw_uid;
    return p != NULL;
  };
  if (!ResolveId(user, user_by_name, "user lookup.", &uid)) return;
  if (setresuid(uid, uid, uid) != 0) perror("setresuid()");
}

}  // namespace internal
}  // namespace rgb_matrix
