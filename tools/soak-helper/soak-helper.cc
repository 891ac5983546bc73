// The small pieces of tools/soak that a shell does badly: a station writer
// at 10 Hz, a held lock, fresh databases, consistent copies, and comparing
// panel pictures.
//   soak-helper makedb PATH wal|delete PM10 PM25 PM1 CO2 MODEM WIFI
//   soak-helper writer PATH VALUES_FILE     until SIGTERM; VALUES_FILE holds
//                                            "PM10 PM25 PM1 CO2 MODEM WIFI"
//   soak-helper lock PATH SECONDS           an exclusive lock, then rollback
//   soak-helper backup SOURCE DEST          a consistent copy of a database
//   soak-helper compare A.png B.png         prints the LEDs that differ
//   soak-helper dark A.png [R G B]          prints the LEDs lit (in that
//                                            colour); exit 0 when none is
//   soak-helper stalled-tty                 prints the name of a terminal
//                                            that is full and that nobody
//                                            reads, until SIGTERM
#include <errno.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "station-database.h"

namespace {

volatile sig_atomic_t stop_requested = 0;
void RequestStop(int) { stop_requested = 1; }

int Usage() {
  fprintf(stderr,
          "usage: soak-helper makedb PATH wal|delete PM10 PM25 PM1 CO2 MODEM "
          "WIFI\n"
          "       soak-helper writer PATH VALUES_FILE\n"
          "       soak-helper lock PATH SECONDS\n"
          "       soak-helper backup SOURCE DEST\n"
          "       soak-helper compare A.png B.png\n"
          "       soak-helper stalled-tty\n"
          "       soak-helper dark A.png [R G B]\n");
  return 2;
}

void SleepMs(int ms) {
  struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR && !stop_requested) {
  }
}

bool Exec(sqlite3 *db, const std::string &sql, bool quiet = false) {
  char *error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    if (!quiet) fprintf(stderr, "soak-helper: %s: %s\n", sql.c_str(), error);
    sqlite3_free(error);
    return false;
  }
  return true;
}

struct Values {
  double pm10 = 0, pm25 = 0, pm1 = 0, co2 = 0;
  std::string modem = "unknown", wifi = "unknown";
};

std::string Quoted(const std::string &text) {
  std::string q = "'";
  for (char c : text) q += (c == '\'') ? std::string("''") : std::string(1, c);
  return q + "'";
}

// One measurement of each sensor and the link states, in one transaction.
std::string MeasurementSql(const Values &v) {
  char numbers[256];
  snprintf(numbers, sizeof(numbers),
           "INSERT INTO data_NPM (PM1, PM25, PM10) VALUES (%.3f, %.3f, %.3f);"
           "INSERT INTO data_CO2 (CO2) VALUES (%.3f);",
           v.pm1, v.pm25, v.pm10, v.co2);
  return std::string("BEGIN IMMEDIATE;") + numbers +
         "INSERT OR REPLACE INTO config_table (key, value) VALUES "
         "('SARA_network_status', " +
         Quoted(v.modem) +
         ");"
         "INSERT OR REPLACE INTO config_table (key, value) VALUES "
         "('WIFI_status', " +
         Quoted(v.wifi) + ");COMMIT;";
}

// Made under a fresh name beside PATH, then renamed over it: readers see the
// old file or the new one, whole. The journal files of the old one go first,
// so that the new file never meets a stale journal.
int MakeDatabase(char **argv) {
  const std::string path = argv[0], mode = argv[1];
  Values v;
  v.pm10 = atof(argv[2]);
  v.pm25 = atof(argv[3]);
  v.pm1 = atof(argv[4]);
  v.co2 = atof(argv[5]);
  v.modem = argv[6];
  v.wifi = argv[7];
  const std::string fresh = path + ".new-" + std::to_string(getpid());
  unlink(fresh.c_str());
  sqlite3 *db = nullptr;
  if (sqlite3_open(fresh.c_str(), &db) != SQLITE_OK) {
    fprintf(stderr, "soak-helper: %s: %s\n", fresh.c_str(), sqlite3_errmsg(db));
    sqlite3_close(db);
    return 1;
  }
  bool ok = Exec(db, "PRAGMA journal_mode=" +
                         std::string(mode == "wal" ? "WAL" : "DELETE") + ";") &&
            Exec(db, station::kStationSchema);
  for (int i = 0; ok && i < 8; ++i) ok = Exec(db, MeasurementSql(v));
  sqlite3_close(db);  // The last connection: the WAL is checkpointed away.
  if (!ok) return 1;
  for (const char *suffix : {"-wal", "-shm", "-journal"}) {
    unlink((path + suffix).c_str());
  }
  if (rename(fresh.c_str(), path.c_str()) != 0) {
    perror(("soak-helper: rename to " + path).c_str());
    return 1;
  }
  return 0;
}

bool SameFile(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool ReadValues(const std::string &path, Values *v) {
  std::ifstream in(path);
  Values read;
  if (!(in >> read.pm10 >> read.pm25 >> read.pm1 >> read.co2 >> read.modem >>
        read.wifi)) {
    return false;
  }
  *v = read;
  return true;
}

// The station's measuring software: ten commits a second into whatever
// database the path names now (it never creates one). Counts what it could
// not write, and says so at the end.
int Writer(char **argv) {
  const std::string path = argv[0], values_path = argv[1];
  signal(SIGTERM, RequestStop);
  signal(SIGINT, RequestStop);
  sqlite3 *db = nullptr;
  struct stat opened = {};
  Values v;
  long commits = 0, failures = 0;
  for (long tick = 0; !stop_requested; ++tick) {
    struct stat now;
    const bool exists = stat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode);
    if (db != nullptr && (!exists || !SameFile(now, opened))) {
      // Another file now: leave the old one alone (no checkpoint, which
      // would delete journal files by name).
      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      sqlite3_close(db);
      db = nullptr;
    }
    if (db == nullptr && exists) {
      if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
          SQLITE_OK) {
        sqlite3_busy_timeout(db, 50);
        opened = now;
      } else {
        sqlite3_close(db);
        db = nullptr;
      }
    }
    // The values after the file: a new file gets only the values published
    // with it.
    ReadValues(values_path, &v);
    if (db != nullptr && Exec(db, MeasurementSql(v), /*quiet=*/true)) {
      ++commits;
    } else {
      ++failures;
      if (db != nullptr) Exec(db, "ROLLBACK;", true);
    }
    if (db != nullptr && tick % 50 == 0) {
      Exec(db,
           "DELETE FROM data_NPM WHERE rowid < (SELECT MAX(rowid) - 60 FROM "
           "data_NPM);"
           "DELETE FROM data_CO2 WHERE rowid < (SELECT MAX(rowid) - 60 FROM "
           "data_CO2);",
           true);
    }
    SleepMs(100);
  }
  if (db != nullptr) sqlite3_close(db);
  printf("writer: %ld commits, %ld ticks without a commit\n", commits,
         failures);
  return 0;
}

// Holds an exclusive lock: in rollback-journal mode readers wait too, in WAL
// mode only writers do.
int Lock(char **argv) {
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(argv[0], &db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK) {
    fprintf(stderr, "soak-helper: %s: %s\n", argv[0], sqlite3_errmsg(db));
    sqlite3_close(db);
    return 1;
  }
  sqlite3_busy_timeout(db, 3000);
  if (!Exec(db, "BEGIN EXCLUSIVE;")) {
    sqlite3_close(db);
    return 1;
  }
  printf("locked\n");
  fflush(stdout);
  SleepMs(static_cast<int>(atof(argv[1]) * 1000));
  Exec(db, "ROLLBACK;");
  sqlite3_close(db);
  return 0;
}

int Backup(char **argv) {
  sqlite3 *from = nullptr, *to = nullptr;
  int rc = 1;
  if (sqlite3_open_v2(argv[0], &from, SQLITE_OPEN_READONLY, nullptr) ==
          SQLITE_OK &&
      sqlite3_open(argv[1], &to) == SQLITE_OK) {
    sqlite3_busy_timeout(from, 3000);
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (backup != nullptr) {
      int step;
      while ((step = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY ||
             step == SQLITE_LOCKED) {
        SleepMs(20);
      }
      sqlite3_backup_finish(backup);
      if (step == SQLITE_DONE) rc = 0;
    }
    if (rc != 0) fprintf(stderr, "soak-helper: backup: %s\n", sqlite3_errmsg(to));
  }
  sqlite3_close(from);
  sqlite3_close(to);
  return rc;
}

// The picture as 8-bit RGB; false when it cannot be read.
bool ReadPicture(const char *path, int *width, int *height,
                 std::vector<unsigned char> *rgb) {
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  image.format = PNG_FORMAT_RGB;
  rgb->resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *width = image.width;
  *height = image.height;
  return true;
}

int Compare(char **argv) {
  int wa, ha, wb, hb;
  std::vector<unsigned char> a, b;
  if (!ReadPicture(argv[0], &wa, &ha, &a) ||
      !ReadPicture(argv[1], &wb, &hb, &b)) {
    printf("unreadable\n");
    return 2;
  }
  if (wa != wb || ha != hb) {
    printf("size %dx%d against %dx%d\n", wa, ha, wb, hb);
    return 1;
  }
  int differing = 0;
  for (size_t i = 0; i < a.size(); i += 3) {
    if (memcmp(&a[i], &b[i], 3) != 0) ++differing;
  }
  printf("%d\n", differing);
  return differing == 0 ? 0 : 1;
}

int Dark(char **argv, int args) {
  int w, h;
  std::vector<unsigned char> rgb;
  if (!ReadPicture(argv[0], &w, &h, &rgb)) {
    printf("unreadable\n");
    return 2;
  }
  const bool any = args == 1;
  unsigned char colour[3] = {0, 0, 0};
  for (int c = 0; c < 3 && !any; ++c) colour[c] = atoi(argv[1 + c]);
  int lit = 0;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    if (any ? rgb[i] || rgb[i + 1] || rgb[i + 2]
            : memcmp(&rgb[i], colour, 3) == 0) {
      ++lit;
    }
  }
  printf("%d\n", lit);
  return lit == 0 ? 0 : 1;
}

// A terminal on hold (Ctrl-S, a stalled ssh session): a pty whose master
// is never read, filled up before anyone else writes to it.
int StalledTerminal() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 1;
  const char *name = ptsname(master);
  const int slave = name ? open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK) : -1;
  if (slave < 0) return 1;
  static char block[4096];
  memset(block, '.', sizeof(block));
  while (write(slave, block, sizeof(block)) > 0) {
  }
  printf("%s\n", name);
  fflush(stdout);
  signal(SIGTERM, RequestStop);
  while (!stop_requested) pause();
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  const int args = argc - 2;
  char **rest = argv + 2;
  if (command == "makedb" && args == 8) return MakeDatabase(rest);
  if (command == "writer" && args == 2) return Writer(rest);
  if (command == "lock" && args == 2) return Lock(rest);
  if (command == "backup" && args == 2) return Backup(rest);
  if (command == "compare" && args == 2) return Compare(rest);
  if (command == "dark" && (args == 1 || args == 4)) return Dark(rest, args);
  if (command == "stalled-tty" && args == 0) return StalledTerminal();
  return Usage();
}
