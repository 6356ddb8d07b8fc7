#include "runtime/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "runtime/exit_status.h"
#include "runtime/messages.h"
#include "runtime/process.h"

namespace rt {

namespace {

// The name of the shot of the `n`th key taken: shot-0001.png ...
// shot-9999.png, shot-10000.png ...
std::string shotName(long n) {
  char name[32];
  std::snprintf(name, sizeof name, "shot-%04ld.png", n);
  return name;
}

bool isShotName(const std::string& name) {
  size_t digits = name.size() > 9 ? name.size() - 9 : 0;
  if (name.size() > 20 || digits < 4 || name.find_first_not_of("0123456789", 5) != 5 + digits) return false;
  long n = std::stol(name.substr(5, digits));
  return n > 0 && shotName(n) == name;
}

// Writes the page into an output opened before and puts it in place.
bool writeInto(SafeFile& out, const std::string& png) {
  if (png.empty()) out.fail(refusalFor("there was not enough memory to make the PNG"));
  out.write(png.data(), png.size());
  return out.commit();
}

}  // namespace

std::string ShotsFolder::make(const std::string& path) {
  Refusal why;
  fd_ = openFolder(path, why);
  if (!fd_) return why.text();
  struct stat st;
  if (fstat(fd_.get(), &st) != 0) return errnoText();
  identity_ = identityOf(st);
  if (faccessat(fd_.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) return cannotMakeIn(path).text();
  if (faccessat(fd_.get(), ".", R_OK, AT_EACCESS) != 0)
    return "no permission to read the folder " + shown(path) +
           ", so what is under the shots' names cannot be checked before the run";
  // What a shot would meet under its name is checked as any output: a
  // file, or a link of the user's to one, is replaced, a device written;
  // what is not is refused now.
  for (const std::string& name : namesIn(fd_.get())) {
    if (!isShotName(name)) continue;
    SafeFile shot;
    if (shot.check(name, true, true, fd_.get())) {
      found_.emplace_back(name, shot.identity());
      if (shot.throughLink()) links_.emplace_back(name, shot.identity());
      continue;
    }
    // Said of the shot's path, unless the refusal names the shot itself.
    const Refusal& no = shot.refusal();
    std::string shotPath = shown(path + "/" + name);
    if (no.is.empty() || !no.subject.empty())
      return no.subject == shown(name) ? no.text() : shotPath + ": " + no.text();
    return shotPath + (shot.throughLink() ? " leads to " : " is ") + no.is;
  }
  return "";
}

std::optional<std::string> ShotsFolder::linkedTo(const std::string& name) const {
  auto link = std::find_if(links_.begin(), links_.end(), [&](const auto& l) { return l.first == name; });
  return link == links_.end() ? std::nullopt : std::optional(link->second);
}

bool writePage(const std::string& path, const std::string& png) {
  SafeFile out;
  return out.check(path, true) && out.open() && writeInto(out, png);
}

RunOutputs::RunOutputs(std::string png, std::string trace, std::string shots)
    : pngName_(std::move(png)), traceName_(std::move(trace)), shotsName_(std::move(shots)) {}

RunOutputs::~RunOutputs() = default;

void RunOutputs::open() {
  if (!shotsName_.empty()) {
    shots_ = std::make_unique<ShotsFolder>();
    if (std::string why = shots_->make(shotsName_); !why.empty())
      refuse("--shots: cannot write into " + shown(shotsName_) + ": " + why);
  }
  struct Given {
    const char* option;
    const std::string& path;
    std::unique_ptr<SafeFile>& out;
    bool binary;
  };
  Given given[] = {{"--png", pngName_, png_, true}, {"--trace", traceName_, trace_, false}};
  auto refused = [](const Given& g) {
    refuse(std::string(g.option) + ": cannot write " + shown(g.path) + ": " + g.out->error());
  };
  for (Given& g : given) {
    if (g.path.empty()) continue;
    g.out = std::make_unique<SafeFile>();
    if (!g.out->check(g.path, g.binary)) refused(g);
    if (!shots_) continue;
    if (g.out->folderIdentity() == shots_->identity() && isShotName(g.out->name()))
      refuse(std::string(g.option) + " " + shown(g.path) + " is one of the shots of --shots " + shown(shotsName_));
    for (const auto& [name, identity] : shots_->found())
      if (!identity.empty() && identity == g.out->identity())
        refuse(std::string(g.option) + " and the shot " + shown(shotsName_ + "/" + name) + " name the same file");
  }
  if (png_ && trace_ && !png_->identity().empty() && png_->identity() == trace_->identity())
    refuse("--png and --trace name the same file");
  for (bool fifos : {false, true})
    for (Given& g : given)
      if (g.out && g.out->waitsForReader() == fifos && !g.out->open()) refused(g);
}

void RunOutputs::takeBack() {
  png_.reset();
  trace_.reset();
  if (shots_) takeBackFolders();
}

void RunOutputs::trace(const std::string& line) {
  // The line and its end in one write, so that what is flushed ends on a
  // line's end.
  std::string text = line + "\n";
  trace_->write(text.data(), text.size());
}

void RunOutputs::shot(const Page& page) {
  if (!shots_) return;
  std::string name = shotName(++shotCount_);
  SafeFile shot;
  shot.showFolderAs(shown(shotsName_));
  std::optional<std::string> ledTo = shots_->linkedTo(name);
  // A link put under the name since the start, in place of the user's, is
  // not followed even when it is the user's too.
  bool wasLink = ledTo.has_value();
  bool written = shot.check(name, true, true, shots_->fd(), wasLink) &&
                 (!wasLink || shot.identity() == *ledTo ||
                  shot.fail(refusalFor(shot.throughLink() ? "its link leads elsewhere than at the start"
                                                          : "it was a link of the user's at the start, and is not now"))) &&
                 shot.open() && writeInto(shot, page());
  if (written) return;
  // Each failed shot in place or not, its line said for the first of
  // each, and each hidden name it leaves said.
  int& count = shot.placedAnyway() ? shotFaults_ : shotFailures_;
  if (count++ == 0)
    (shot.placedAnyway() ? shotFault_ : shotError_) = name + ": " + shot.error();
  else if (!shot.leftHidden().empty())
    shotsHidden_.push_back(shot.leftHidden() + " (" + name + ")");
}

bool RunOutputs::finish(const Page& page) {
  bool ok = true;
  auto report = [&](const char* option, const std::string& what, const std::string& why) {
    say(std::string(option) + ": cannot write " + what + ": " + why);
    ok = false;
    ++failed_;
  };
  // The trace first: it is written already.
  if (trace_ && !trace_->commit()) report("--trace", shown(traceName_), trace_->error());
  trace_.reset();
  if (png_ && !writeInto(*png_, page())) report("--png", shown(pngName_), png_->error());
  png_.reset();
  std::string ofShots = " of " + std::to_string(shotCount_) + " shots in " + shown(shotsName_);
  if (shotFailures_ > 0) report("--shots", std::to_string(shotFailures_) + ofShots, "first " + shotError_);
  if (shotFaults_ > 0)
    say("--shots: " + std::to_string(shotFaults_) + ofShots + " are in place, but not cleanly: first " + shotFault_);
  if (!shotsHidden_.empty()) {
    std::string names;
    for (const std::string& hidden : shotsHidden_) names += (names.empty() ? "" : ", ") + hidden;
    say("--shots: further shots left files under hidden names in " + shown(shotsName_) + ": " + names);
  }
  if (shotFailures_ == 0 && shotFaults_ > 0) ok = false, ++failed_;
  shotFailures_ = shotFaults_ = 0;
  shotsHidden_.clear();
  return ok;
}

void RunOutputs::endOnDisplayLost(const std::string& what, const Page& page) {
  bool written = finish(page);
  int asked = !pngName_.empty() + !traceName_.empty() + !shotsName_.empty();
  const char* held = asked == 0          ? ""
                     : failed_ == 0      ? "; the outputs hold the run as it stood"
                     : failed_ < asked   ? "; the other outputs hold the run as it stood"
                                         : "; no output could be written";
  say(what + held);
  endNow(written ? kDisplayLost : kOutputFailed);
}

}  // namespace rt
