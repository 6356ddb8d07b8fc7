// SafeFile: one output checked, opened, written and committed.
#include "runtime/safe_file.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "runtime/messages.h"
#include "runtime/process.h"

namespace rt {

namespace {

// The outputs written in place, flushed before a message is said; kept
// for one thread, as all of the outputs' state is.
std::vector<SafeFile*> streams;

// What the path ends in when it can only name a folder ("/", ".", ".."),
// or "".
std::string folderEnding(const std::string& path) {
  if (!path.empty() && path.back() == '/') return "/";
  std::string last = path.substr(path.rfind('/') + 1);
  return last == "." || last == ".." ? last : "";
}

// The caller's descriptor `fd` as /proc names it.
std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// What `name` in `folder` holds and whose it is ("a file of user 1001
// (ann), another user"), or "" for nothing.
std::string whatHolds(int folder, const std::string& name) {
  struct stat st;
  if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return "";
  return kindOf(st.st_mode) + (" of " + userOf(st)) + (st.st_uid != geteuid() ? ", another user" : "");
}

Refusal aTerminal(const std::string& subject) {
  return refusalThat(subject, "a terminal, and a PNG is binary data, which a terminal would take for codes of its own");
}

}  // namespace

Refusal cannotMakeIn(const std::string& folder) {
  if (errno == EACCES || errno == EPERM) return refusalFor("no permission to write into the folder " + shown(folder));
  if (errno == EROFS) return refusalFor("the folder " + shown(folder) + " is on a read-only file system");
  return refusalFor(errnoText());
}

SafeFile::~SafeFile() { discard(); }

bool SafeFile::check(const std::string& path, bool binary, bool shot, int at, bool followLast) {
  binary_ = binary;
  shot_ = shot;
  if (std::string ending = folderEnding(path); !ending.empty())
    return fail(refusalFor("the name ends in \"" + ending + "\", so it names a folder, not a file"));
  if (Refusal why = walk(at, path, p_, false, followLast); !why.empty()) return fail(why);
  if (int fd = p_.descriptor; fd >= 0) {
    std::string name = ownDescriptorName(fd);
    int flags = closedAtStart(fd) ? -1 : fcntl(fd, F_GETFL);
    if (flags < 0 || fstat(fd, &p_.found) != 0) return fail(refusalThat(name, "closed"));
    if ((flags & O_ACCMODE) == O_RDONLY) return fail(refusalThat(name, "not open for writing"));
    if (S_ISDIR(p_.found.st_mode)) return fail(refusalThat("", "a folder"));
    if (binary && isatty(fd)) return fail(aTerminal(name));
    exists_ = inPlace_ = true;
    identity_ = identityOf(p_.found);
    return true;
  }
  path_ = p_.shown + p_.name;
  // The folder as its lines name it: a shot's is the shots folder.
  if (p_.shown.empty())
    folderShown_ = within_.empty() ? "." : within_;
  else
    folderShown_ = p_.shown.size() > 1 ? p_.shown.substr(0, p_.shown.size() - 1) : "/";
  exists_ = static_cast<bool>(p_.there);
  struct stat folder;
  if (fstat(p_.folder.get(), &folder) != 0) return failWithErrno();
  folderIdentity_ = identityOf(folder);
  identity_ = exists_ ? identityOf(p_.found) : "new " + folderIdentity_ + "/" + p_.name;
  if (p_.name.empty() || S_ISDIR(p_.found.st_mode))
    return fail(refusalThat("", shot ? "a folder, which the shots do not write" : "a folder"));
  Refusal why = exists_ ? whyNot(folder) : Refusal{};
  return why.empty() || fail(why);
}

Refusal SafeFile::whyNot(const struct stat& folder) {
  const struct stat& st = p_.found;
  bool mine = st.st_uid == geteuid();
  if (S_ISLNK(st.st_mode)) return refusalThat("", "a link made during the run, which a shot does not follow");
  if (S_ISFIFO(st.st_mode) && shot_) return refusalThat("", "a FIFO of " + userOf(st) + ", which the shots do not write");
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    // Another user's reads what is written into it.
    if (!ownedByUserOrRoot(st))
      return refusalThat(shown(path_), kindOf(st.st_mode) + (" of " + userOf(st)) +
                                  ": the run writes into no other user's FIFO or device, so that no one else reads what it writes");
    // A second name, like a link's, may sit where someone else chose.
    if (st.st_nlink > 1)
      return refusalThat(shown(path_), kindOf(st.st_mode) + std::string(" with another name, so who put it here cannot be known: "
                                                               "the run writes into no FIFO or device that has one"));
    inPlace_ = true;
    return {};
  }
  if (!S_ISREG(st.st_mode)) return refusalThat("", kindOf(st.st_mode) + std::string(", which the run does not write"));
  // A sticky folder others may write is theirs to make files in too.
  if (stickyForOthers(folder) && !mine && st.st_uid != folder.st_uid)
    return refusalThat(shown(path_), "a file of " + userOf(st) +
                                " in a sticky folder that others may write, where the run replaces only the user's "
                                "files and the folder owner's");
  // As the shell's > would refuse it, read from the file found, which need
  // not be readable (or, on a kernel without statx, opened to read).
  struct statx attributes {};
  bool immutable = false, appendOnly = false;
  if (statx(p_.there.get(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, 0, &attributes) == 0) {
    immutable = attributes.stx_attributes & STATX_ATTR_IMMUTABLE;
    appendOnly = attributes.stx_attributes & STATX_ATTR_APPEND;
  } else {
    bool replaced = false;
    int flags = 0;
    Descriptor readable = reopen(O_RDONLY | O_NONBLOCK, replaced);
    if (readable && ioctl(readable.get(), FS_IOC_GETFLAGS, &flags) == 0) {
      immutable = flags & FS_IMMUTABLE_FL;
      appendOnly = flags & FS_APPEND_FL;
    }
  }
  if (immutable || appendOnly)
    return refusalThat(shown(path_), (immutable ? "immutable" : "append-only") + std::string(", which no one may replace"));
  // Asked of the file found, not of its name again (by name only on a
  // kernel that cannot ask it of a descriptor).
  int access = faccessat(p_.there.get(), "", W_OK, AT_EACCESS | AT_EMPTY_PATH);
  if (access != 0 && (errno == EINVAL || errno == ENOSYS))
    access = faccessat(p_.folder.get(), p_.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW);
  if (access != 0)
    return errno == EACCES || errno == EPERM ? refusalFor("no permission to write " + shown(path_)) : cannotMakeIn(folderShown_);
  // Replaced, it would become the user's; root keeps its owner.
  if (!mine && geteuid() != 0)
    return refusalThat(shown(path_), "a file of " + userOf(st) +
                                ", which a replacement would take from its owner: the run replaces only the user's own files");
  return {};
}

Descriptor SafeFile::reopen(int flags, bool& replaced) const {
  flags |= O_NOCTTY | O_CLOEXEC;
  Descriptor fd(::open(procPath(p_.there.get()).c_str(), flags));
  // No /proc: by its name, and then only if it is still what was found.
  if (!fd && errno == ENOENT) fd.reset(openat(p_.folder.get(), p_.name.c_str(), flags | O_NOFOLLOW));
  struct stat st;
  replaced = fd && (fstat(fd.get(), &st) != 0 || identityOf(st) != identity_);
  if (replaced) fd.reset();
  return fd;
}

Refusal SafeFile::changed(const char* during) const {
  std::string now = whatHolds(p_.folder.get(), p_.name);
  std::string said = shown(path_) + (now.empty() ? " was removed" : exists_ ? " was replaced" : " was taken") + " during the " + during;
  return refusalFor(now.empty() ? said : said + " by " + now);
}

bool SafeFile::open() {
  if (failed()) return false;
  if (inPlace_) {
    bool replaced = false;
    // A FIFO waits here for its reader, as with any program.
    fd_ = p_.descriptor >= 0 ? Descriptor(fcntl(p_.descriptor, F_DUPFD_CLOEXEC, 3))
                             : reopen(O_WRONLY | (shot_ ? O_NONBLOCK : 0), replaced);
    if (replaced) return fail(changed("start"));
    if (!fd_) return failWithErrno();
    if (p_.descriptor < 0 && binary_ && isatty(fd_.get())) return fail(aTerminal(""));
    streams.push_back(this);
    beforeSaying = flushStreams;
    return true;
  }
  // A replacement lets no one but the user in until it has the old mode.
  mode_t mode = exists_ ? 0600 : 0666;
  // Unnamed until it is whole, where the file system makes such files and
  // one can be named later (through /proc).
  if (access("/proc/self/fd", F_OK) == 0) fd_.reset(openat(p_.folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  auto make = [&](const std::string& name) {
    fd_.reset(openat(p_.folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    return static_cast<bool>(fd_);
  };
  if (!fd_ && !temp_.make(p_.folder.get(), make))
    return fail(temp_.full() ? refusalFor(kListFull) : cannotMakeIn(folderShown_));
  return !exists_ || keepAccess();
}

bool SafeFile::keepAccess() {
  mode_t kept = p_.found.st_mode & 07777 & ~(S_ISUID | S_ISGID);
  // Root keeps another user's file theirs. A group the user may not give
  // it is not kept, nor then are the group's rights, which would go to
  // another group, and others get no more than the old group had.
  uid_t owner = p_.found.st_uid == geteuid() ? static_cast<uid_t>(-1) : p_.found.st_uid;
  if (fchown(fd_.get(), owner, p_.found.st_gid) != 0) {
    if (owner != static_cast<uid_t>(-1)) return failWithErrno();
    kept = (kept & ~(S_IRWXG | S_IRWXO)) | (kept & S_IRWXO & (kept >> 3));
  }
  // The old file's access list, or none where it had none (not the one the
  // folder's default list gave the new file); read from the file found,
  // never through a name that may lead elsewhere now.
  static const char kList[] = "system.posix_acl_access";
  std::string list(1 << 16, '\0');
  ssize_t n = getxattr(procPath(p_.there.get()).c_str(), kList, list.data(), list.size());
  if (n < 0 && errno == ENOENT) {
    // No /proc: through a descriptor open for reading, if the user may.
    bool replaced = false;
    Descriptor readable = reopen(O_RDONLY | O_NONBLOCK, replaced);
    if (replaced) return fail(changed("start"));
    if (!readable && (errno == EACCES || errno == EPERM))
      return fail(refusalFor("its access list, which a replacement keeps, cannot be read: there is no /proc, and "
                          "the file may not be read"));
    n = readable ? fgetxattr(readable.get(), kList, list.data(), list.size()) : -1;
  }
  bool listed = n >= 0 ? fsetxattr(fd_.get(), kList, list.data(), static_cast<size_t>(n), 0) == 0
                       : (errno == ENODATA || errno == ENOTSUP) &&
                             (fremovexattr(fd_.get(), kList) == 0 || errno == ENODATA || errno == ENOTSUP);
  return (listed && fchmod(fd_.get(), kept) == 0) || failWithErrno();
}

bool SafeFile::write(const char* data, size_t size) {
  constexpr size_t kBuffered = 1 << 16;
  if (failed() || !fd_) return false;
  // What fills the buffer by itself (a page) goes out as it stands.
  if (buffer_.empty() && size >= kBuffered) return writeOut(data, size);
  buffer_.append(data, size);
  return buffer_.size() < kBuffered || flush();
}

bool SafeFile::flush() {
  std::string pending = std::move(buffer_);
  buffer_.clear();
  return writeOut(pending.data(), pending.size());
}

bool SafeFile::writeOut(const char* data, size_t size) {
  // Whole lines where another writer may share the stream: text written
  // in place into what is not a file.
  bool lines = inPlace_ && !binary_ && !S_ISREG(p_.found.st_mode);
  return writeAll(fd_.get(), data, size, lines) || failWithErrno();
}

void SafeFile::flushStreams() {
  for (SafeFile* out : streams)
    if (!out->failed() && !out->buffer_.empty()) out->flush();
}

bool SafeFile::publish() {
  int folder = p_.folder.get();
  struct stat made;
  // On the disk before it has the name, so that no power cut leaves the
  // name to an empty file.
  if ((fsync(fd_.get()) != 0 && !cannotSync()) || fstat(fd_.get(), &made) != 0) return failWithErrno();
  // Named first, then put in place.
  auto name = [&](const std::string& temp) {
    return linkat(AT_FDCWD, procPath(fd_.get()).c_str(), folder, temp.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
           (errno == ENOENT && linkat(fd_.get(), "", folder, temp.c_str(), AT_EMPTY_PATH) == 0);
  };
  if (temp_.empty() && !temp_.make(folder, name)) return temp_.full() ? fail(refusalFor(kListFull)) : failWithErrno();
  if (::close(fd_.release()) != 0 && errno != EINTR) return failWithErrno();
  std::string temp = temp_.name();
  Placed placed = place(folder, temp_, p_.name.c_str(), exists_ ? identity_ : "", identityOf(made));
  int error = errno;
  if (placed != Placed::kDone) {
    placedAnyway_ = outcomeOf(placed).inPlace;
    if (outcomeOf(placed).leavesTemporary) leftHidden_ = shown(p_.shown + temp);
    return fail(refusalFor(said(placed, temp, error)));
  }
  // The new name on the disk too, where the folder may be read.
  Descriptor list(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (list && fsync(list.get()) != 0 && !cannotSync())
    return placedAnyway_ = true, fail(refusalFor("it is in place, but its folder could not be synced: " + errnoText()));
  return true;
}

std::string SafeFile::said(Placed placed, const std::string& temp, int error) const {
  int folder = p_.folder.get();
  std::string line = outcomeOf(placed).line;
  for (size_t at = 0; (at = line.find('{', at)) != std::string::npos;) {
    char part = line[at + 1];
    errno = error;
    std::string with = part == 'P'   ? shown(path_)
                       : part == 'F' ? shown(folderShown_)
                       : part == 'T' ? shown(p_.shown + temp)
                       : part == 'N' ? whatHolds(folder, p_.name)
                       : part == 'H' ? whatHolds(folder, temp)
                       : part == 'C' ? changed("run").reason
                                     : errnoText() + (placed == Placed::kFailed && error == EPERM
                                                          ? " (it may be append-only or immutable)"
                                                          : "");
    line.replace(at, 3, with);
    at += with.size();
  }
  return line;
}

bool SafeFile::commit() {
  if (!fd_ && !failed()) fail(refusalFor("it was not opened"));
  if (!failed()) flush();
  if (!failed() && !inPlace_) publish();
  if (fd_ && inPlace_ && ::close(fd_.release()) != 0 && errno != EINTR && !failed()) failWithErrno();
  discard();
  return !failed();
}

bool SafeFile::fail(Refusal why) {
  if (why_.empty()) why_ = std::move(why);
  return false;
}

bool SafeFile::failWithErrno() { return fail(refusalFor(errnoText())); }

void SafeFile::discard() {
  std::erase(streams, this);
  fd_.reset();
  temp_.remove();
  p_.folder.reset();
  p_.there.reset();
}

}  // namespace rt
