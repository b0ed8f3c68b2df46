// Start-up in the window: from the moment the launcher is started to
//   - its window appearing (mapped on the X display),
//   - the first frame of the title screen (a fresh start, no tail),
//   - an interactive main screen with the tail S.0.1.2.1 (no title screen):
//     the main screen shown and the program polling for input,
// the last two as the window itself reports them with the hidden option
// --report-first-frame (CLOCK_MONOTONIC, the clock measured here). Next to
// DOSBox's window appearing at its own prompt, the same way, in the same
// run. Medians of RUNS runs (after one warm-up of each).
//
//   bench_startup [RUNS]     (needs DISPLAY, e.g. under Xvfb; see startup.sh)
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

struct Times {
  double mapped = -1, frame = -1, poll = -1;  // seconds after the start
};

// Starts `argv`, watches for the first window mapped on the display and the
// report lines on its standard error, and ends it once `want` figures are
// known (or after 30 s).
Times Measure(Display* dpy, const std::vector<std::string>& args, int want, const char* home) {
  Times t;
  int err[2];
  if (pipe(err) != 0) return t;
  XSync(dpy, True);  // drop earlier events
  const double t0 = Now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err[1], 2);
    close(err[0]);
    if (home) setenv("HOME", home, 1);
    std::vector<char*> v;
    for (const auto& a : args) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    execvp(v[0], v.data());
    _exit(127);
  }
  close(err[1]);
  std::string text;
  bool errOpen = true;
  while (Now() - t0 < 30) {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type == MapNotify && t.mapped < 0) t.mapped = Now() - t0;
    }
    int got = (t.mapped >= 0) + (t.frame >= 0) + (t.poll >= 0);
    if (got >= want) break;
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {err[0], POLLIN, 0}};
    if (poll(fds, errOpen ? 2 : 1, 100) <= 0) continue;
    if (errOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
      char buf[512];
      ssize_t n = read(err[0], buf, sizeof buf);
      if (n <= 0) {
        errOpen = false;
        continue;
      }
      text.append(buf, static_cast<size_t>(n));
      for (size_t at; (at = text.find('\n')) != std::string::npos; text.erase(0, at + 1)) {
        std::string line = text.substr(0, at);
        double when = 0;
        if (std::sscanf(line.c_str(), "quib: first frame at %lf", &when) == 1) t.frame = when - t0;
        if (std::sscanf(line.c_str(), "quib: first input poll at %lf", &when) == 1) t.poll = when - t0;
      }
    }
  }
  // DOSBox with the dummy SDL audio driver may hang in its SIGTERM handler.
  kill(pid, SIGTERM);
  int status = 0;
  const double end = Now() + 2;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(10000);
  }
  close(err[0]);
  return t;
}

double Median(std::vector<double> v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Row(const char* what, const std::vector<double>& v) {
  double m = Median(v);
  if (m < 0) {
    std::printf("%-58s %10s\n", what, "-");
  } else {
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    std::printf("%-58s %10.1f   (%.1f to %.1f)\n", what, 1000 * m, 1000 * *lo, 1000 * *hi);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "bench_startup: no X display (run it under Xvfb: bench/startup.sh)\n");
    return 1;
  }
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);

  char tmpl[] = "/tmp/quib_startup_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  const std::string quib = QUIB_BINARY;
  const std::vector<std::string> title = {quib, "--scale", "1", "--drive-c", dir + "/C", "--report-first-frame"};
  std::vector<std::string> resume = title;
  resume.push_back("S.0.1.2.1");
  const std::string home = dir + "/home";
  fs::create_directories(home);
  const bool dosbox = std::system("command -v dosbox >/dev/null 2>&1") == 0;
  const std::vector<std::string> dosboxArgs = {"dosbox", "-noconsole"};

  std::vector<double> mapT, frameT, mapS, pollS, readyS, mapD;
  // Warm-up: seeds drive C and fills the page cache for both.
  Measure(dpy, title, 2, nullptr);
  if (dosbox) Measure(dpy, dosboxArgs, 1, home.c_str());
  for (int r = 0; r < runs; ++r) {
    Times a = Measure(dpy, title, 2, nullptr);
    mapT.push_back(a.mapped);
    frameT.push_back(a.frame);
    Times b = Measure(dpy, resume, 3, nullptr);
    mapS.push_back(b.mapped);
    pollS.push_back(b.poll);
    readyS.push_back(b.poll < 0 || b.frame < 0 ? -1 : std::max(b.poll, b.frame));
    if (dosbox) mapD.push_back(Measure(dpy, dosboxArgs, 1, home.c_str()).mapped);
  }
  fs::remove_all(dir);
  XCloseDisplay(dpy);

  std::printf("%-58s %10s   (min to max of %d)\n", "start-up in the window (Xvfb)", "median ms", runs);
  Row("quib: window mapped", mapT);
  Row("quib: first frame of the title screen", frameT);
  Row("quib S.0.1.2.1: window mapped", mapS);
  Row("quib S.0.1.2.1: main screen's first poll for input", pollS);
  Row("quib S.0.1.2.1: interactive (main screen shown and polled)", readyS);
  Row("dosbox: window mapped at its prompt", mapD);
  const double q = Median(mapT), d = Median(mapD);
  if (q > 0 && d > 0) std::printf("ratio quib/dosbox time to the window: %.3f\n", q / d);
  return 0;
}
