#include "tests/support/postgres_server.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>
#include <time.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/child_process.h"

namespace {

constexpr char kBin[] = "/usr/lib/postgresql/15/bin/";
constexpr int kCommandWaitMs = 60000;

ChildOptions ServerUser(const std::string& folder) {
  ChildOptions options;
  options.outputFile = folder + "/commands.log";
  if (geteuid() == 0) {
    if (const passwd* pw = getpwnam("postgres")) options.runAs = std::make_pair(pw->pw_uid, pw->pw_gid);
  }
  return options;
}

}  // namespace

TestPostgres::TestPostgres() {
  char folder[] = "/tmp/qz-pg-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    error_ = "cannot make a temporary folder";
    return;
  }
  folder_ = folder;
  const ChildOptions user = ServerUser(folder_);
  if (geteuid() == 0 && !user.runAs) {
    error_ = "running as root, and there is no user \"postgres\" to run the server as";
    return;
  }
  const std::string passwordFile = folder_ + "/password";
  std::ofstream(passwordFile) << kPassword << "\n";
  if (user.runAs) {
    for (const std::string& path : {folder_, passwordFile}) {
      if (chown(path.c_str(), user.runAs->first, user.runAs->second) != 0) error_ = "cannot hand over " + path;
    }
  }
  if (!error_.empty()) return;
  const int code = RunChild({std::string(kBin) + "initdb", "-D", folder_ + "/data", "-U", kUser, "--pwfile",
                             passwordFile, "--auth=scram-sha-256", "-E", "UTF8", "--no-sync"},
                            user, kCommandWaitMs);
  if (code != 0) error_ = "initdb failed: " + ReadWholeFile(folder_ + "/commands.log");
}

TestPostgres::~TestPostgres() {
  if (paused_) Resume();  // a stopped server would not stop
  if (running_) PgCtl({"-m", "immediate", "stop"});
  if (watchdog_ > 0) {
    // The byte tells it the server is down; without it the watchdog only
    // spends its tries on a server that is not there.
    const char done = 1;
    [[maybe_unused]] const ssize_t told = write(watchdogPipe_, &done, 1);
    close(watchdogPipe_);
    ChildProcess::Reap(watchdog_, kCommandWaitMs);
  }
  if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

void TestPostgres::StartWatchdog() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  // Everything the watchdog needs is made before fork: it only reads, forks,
  // execs, waits and sleeps, as a copy of a threaded process may.
  const ChildOptions user = ServerUser(folder_);
  const std::vector<std::string> argv = {
      std::string(kBin) + "pg_ctl", "-D", folder_ + "/data", "-m", "immediate", "-s", "stop"};
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string pidPath = folder_ + "/data/postmaster.pid";
  watchdog_ = fork();
  if (watchdog_ == 0) {
    setsid();  // out of the test's process group, so a kill of the group spares it
    // Only the read end stays open: a copy of another pipe's write end held
    // here would keep that pipe's reader waiting.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != fds[0]) close(fd);
    }
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    char byte;
    if (read(fds[0], &byte, 1) == 1) _exit(0);  // the test ended as it should
    // The server may have been paused: its first process goes on, so that it
    // can stop; it kills the others, still paused, when they do not stop.
    if (const int pidFile = open(pidPath.c_str(), O_RDONLY); pidFile >= 0) {
      char text[32] = {};
      if (read(pidFile, text, sizeof text - 1) > 0 && atoi(text) > 0) kill(atoi(text), SIGCONT);
      close(pidFile);
    }
    // The test died. The server may be starting still (no PID file yet): try a while.
    for (int attempt = 0; attempt < 40; ++attempt) {
      const pid_t stop = fork();
      if (stop == 0) {
        if (user.runAs &&
            (setgroups(0, nullptr) != 0 || setgid(user.runAs->second) != 0 || setuid(user.runAs->first) != 0)) {
          _exit(126);
        }
        execv(args[0], args.data());
        _exit(127);
      }
      int status = 0;
      if (stop > 0 && waitpid(stop, &status, 0) == stop && WIFEXITED(status) && WEXITSTATUS(status) == 0) _exit(0);
      const timespec pause = {0, 250 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    _exit(1);
  }
  close(fds[0]);
  watchdogPipe_ = fds[1];
}

bool TestPostgres::PgCtl(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {std::string(kBin) + "pg_ctl", "-D", folder_ + "/data", "-w", "-t", "30"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunChild(argv, ServerUser(folder_), kCommandWaitMs) == 0;
}

bool TestPostgres::Start() {
  if (!Ready()) return false;
  running_ = PgCtl({"-l", folder_ + "/server.log", "-o",
                    "-k " + folder_ + " -c listen_addresses='' -p " + std::to_string(kPort), "start"});
  if (running_ && watchdog_ < 0) StartWatchdog();
  return running_;
}

bool TestPostgres::Stop() {
  if (!running_) return true;
  running_ = !PgCtl({"-m", "fast", "stop"});
  return !running_;
}

// The server is its first process (the PID file's first line) and that
// process's children, each in a session of its own.
bool TestPostgres::SignalServer(int signal) {
  const int server = std::atoi(ReadWholeFile(folder_ + "/data/postmaster.pid").c_str());
  if (!running_ || server <= 0 || kill(server, signal) != 0) return false;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    // "PID (NAME) STATE PPID ...", the name in parentheses may hold anything.
    const std::string stat = ReadWholeFile(entry.path().string() + "/stat");
    const std::size_t close = stat.rfind(')');
    int parent = 0;
    if (close != std::string::npos && std::sscanf(stat.c_str() + close + 1, " %*c %d", &parent) == 1 &&
        parent == server) {
      kill(std::atoi(entry.path().filename().c_str()), signal);
    }
  }
  return true;
}

bool TestPostgres::Pause() {
  paused_ = SignalServer(SIGSTOP);
  return paused_;
}

bool TestPostgres::Resume() {
  paused_ = paused_ && !SignalServer(SIGCONT);
  return !paused_;
}

TableLock::TableLock(const TestPostgres& server, const std::string& table)
    : connection_("table-lock-" + std::to_string(reinterpret_cast<std::uintptr_t>(this))) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QString::fromStdString(connection_));
  db.setHostName(QString::fromStdString(server.Folder()));
  db.setPort(TestPostgres::kPort);
  db.setUserName(QString::fromLatin1(TestPostgres::kUser));
  db.setPassword(QString::fromLatin1(TestPostgres::kPassword));
  db.setDatabaseName(QStringLiteral("postgres"));
  QSqlQuery lock(db);
  held_ = db.open() && db.transaction() &&
          lock.exec(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(QString::fromStdString(table)));
  if (!held_) error_ = (db.isOpen() ? lock.lastError() : db.lastError()).text().toStdString();
}

TableLock::~TableLock() {
  {
    QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(connection_), false);
    if (db.isOpen()) db.rollback();
    db.close();
  }
  QSqlDatabase::removeDatabase(QString::fromStdString(connection_));
}

std::string TestPostgres::Uri() const {
  return std::string("postgresql://") + kUser + "@/postgres?host=" + folder_ + "&port=" + std::to_string(kPort);
}

records::ServerAddress TestPostgres::Address() const {
  records::ServerAddress address;
  address.host = folder_;
  address.port = kPort;
  address.user = kUser;
  address.database = "postgres";
  return address;
}

std::string TestPostgres::Log() const {
  return ReadWholeFile(folder_ + "/commands.log") + ReadWholeFile(folder_ + "/server.log");
}
