// The programs as `cmake --install` lays them out: each has a desktop entry
// that the freedesktop validator passes and whose icon is installed, and
// the entry's Exec line, read as a desktop's menu reads it, starts the
// installed program in a maximised window. The prefix holds a blank and a
// dollar sign, which the Exec line must quote and escape.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/virtual_display.h"

// Last: the X headers define macros (None, Bool) that clash with the others.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts argv in this process's environment changed by `env` (NAME=VALUE
// sets, a bare NAME removes), its output and errors into `output`;
// returns its process id, or -1.
pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& output) {
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) envText.emplace_back(*e);
  for (const std::string& add : env) {
    std::string name = add.substr(0, add.find('=')) + "=";
    std::erase_if(envText, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    if (add.find('=') != std::string::npos) envText.push_back(add);
  }
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status of `pid` once it ends, or -1 for a death by a signal.
int ended(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runToEnd(const std::vector<std::string>& args, const fs::path& output) {
  pid_t pid = start(args, {}, output);
  return pid < 0 ? -1 : ended(pid);
}

// The keys of an entry's [Desktop Entry] group, values as written.
std::map<std::string, std::string> entryKeys(const std::string& text) {
  std::map<std::string, std::string> keys;
  std::istringstream in(text);
  bool inGroup = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("[")) inGroup = line == "[Desktop Entry]";
    size_t eq = line.find('=');
    if (inGroup && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

// The arguments of an Exec value, as a launcher makes them: the string
// escapes first (\s \n \t \r \\), then blanks separate arguments, an
// argument may be quoted whole in double quotes, inside which a backslash
// escapes " ` $ and \, and %% is a percent sign. A field code or a broken
// quote gives no arguments at all.
std::vector<std::string> execArguments(const std::string& value) {
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      text += value[i];
      continue;
    }
    char c = value[++i];
    text += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  std::vector<std::string> args;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    std::string arg;
    if (text[i] == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && std::string("\"`$\\").find(text[i + 1]) != std::string::npos) ++i;
        arg += text[i];
      }
      if (i == text.size()) return {};
      ++i;
    } else {
      for (; i < text.size() && text[i] != ' '; ++i) arg += text[i];
    }
    for (size_t p = arg.find('%'); p != std::string::npos; p = arg.find('%', p + 1)) {
      if (p + 1 == arg.size() || arg[p + 1] != '%') return {};
      arg.erase(p, 1);
    }
    args.push_back(arg);
  }
  return args;
}

// An atom's name list in a window's property of type ATOM.
std::vector<std::string> atomNames(::Display* dpy, ::Window w, const char* property) {
  std::vector<std::string> names;
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, property, False), 0, 64, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32) {
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(dpy, reinterpret_cast<Atom*>(data)[i]);
      names.push_back(name);
      XFree(name);
    }
  }
  if (data) XFree(data);
  return names;
}

long windowPid(::Display* dpy, ::Window w) {
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data && count == 1)
    pid = reinterpret_cast<long*>(data)[0];
  if (data) XFree(data);
  return pid;
}

// Asks the window to close, as a window manager's close button does.
void closeWindow(::Display* dpy, ::Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, w, False, NoEventMask, &e);
  XFlush(dpy);
}

class InstalledPrograms : public testing::Test {
 protected:
  void SetUp() override {
    prefix_ = fs::temp_directory_path() / ("installed programs " + std::to_string(getpid()) + " $HOME");
    fs::remove_all(prefix_);
    fs::create_directories(prefix_);
  }
  void TearDown() override { fs::remove_all(prefix_); }
  fs::path prefix_;
};

TEST_F(InstalledPrograms, EachEntryIsValidAndItsExecLineOpensTheProgramMaximised) {
  ASSERT_EQ(access("/usr/bin/desktop-file-validate", X_OK), 0) << "desktop-file-validate is missing";
  fs::path said = prefix_ / "said";
  fs::path build = fs::path(LESSON_BIN_DIR).parent_path();
  ASSERT_EQ(runToEnd({"cmake", "--install", build.string(), "--prefix", prefix_.string()}, said), 0) << slurp(said);

  VirtualDisplay server(1920, 1080);
  ASSERT_TRUE(server.ok()) << "no virtual display (Xvfb) could be started";
  ::Display* dpy = XOpenDisplay(server.name().c_str());
  ASSERT_NE(dpy, nullptr);
  // A window gone before its properties are read reads as no window.
  XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);

  for (const char* program : {"kelvaro", "sindrel", "orbanet", "dravolin"}) {
    SCOPED_TRACE(program);
    fs::path entry = prefix_ / "share/applications" / (std::string(program) + ".desktop");
    ASSERT_EQ(runToEnd({"desktop-file-validate", entry.string()}, said), 0) << slurp(said);
    EXPECT_EQ(slurp(said), "");
    std::map<std::string, std::string> keys = entryKeys(slurp(entry));
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Terminal"], "false");
    EXPECT_EQ(keys["Categories"], "Education;Math;");
    EXPECT_TRUE(fs::is_regular_file(prefix_ / "share/icons/hicolor/scalable/apps" / (keys["Icon"] + ".svg")))
        << keys["Icon"];
    std::vector<std::string> args = execArguments(keys["Exec"]);
    ASSERT_EQ(args, std::vector<std::string>{(prefix_ / "bin" / program).string()}) << keys["Exec"];

    pid_t pid = start(args,
                      {"DISPLAY=" + server.name(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                       "DBUS_SESSION_BUS_ADDRESS=disabled:", "ASAN_OPTIONS=detect_leaks=0"},
                      said);
    ASSERT_GT(pid, 0);
    int death = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    ASSERT_GE(death, 0);
    // Waits for the program's window to be shown, or for the program to end.
    ::Window window = 0;
    bool died = false;
    while (!window && !died) {
      while (!window && XPending(dpy)) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == MapNotify && windowPid(dpy, e.xmap.window) == pid) window = e.xmap.window;
      }
      if (window) break;
      pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {death, POLLIN, 0}};
      poll(fds, 2, -1);
      died = fds[1].revents != 0;
    }
    close(death);
    if (!window) {
      ADD_FAILURE() << "ended before its window showed, with " << ended(pid) << ": " << slurp(said);
      continue;
    }
    std::vector<std::string> state = atomNames(dpy, window, "_NET_WM_STATE");
    for (const char* s : {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"})
      EXPECT_NE(std::find(state.begin(), state.end(), s), state.end()) << s;
    closeWindow(dpy, window);
    EXPECT_EQ(ended(pid), 0) << slurp(said);
  }
  XCloseDisplay(dpy);
}

}  // namespace
