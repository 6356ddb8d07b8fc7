#include "runtime/time_rules.h"

#include <algorithm>
#include <cstring>

namespace rt {

SinceStop sinceStop(const Reading& atStop, const Reading& now, long long filesMs) {
  auto ms = [](long long from, long long to) { return std::max(0LL, to - from) / 1'000'000; };
  return {ms(atStop.clock, now.clock), ms(atStop.cpu, now.cpu),  ms(atStop.cpuWait, now.cpuWait),
          ms(atStop.serverWait, now.serverWait), filesMs, now.serverRunnable};
}

Judgement judge(const SinceStop& s) {
  long long blocked = std::max(0LL, s.blocked());
  long long files = std::clamp(s.files, 0LL, blocked);
  // Waiting on a display server that waits for a CPU is waiting for a
  // CPU: as much as the server waited for one does not count.
  long long others = blocked - files;
  long long waits = others - std::clamp(s.serverWait, 0LL, others);
  long long ceiling = kCeilingMs - s.clock, bound = kStopBoundMs - waits, budget = kOwnFilesBudgetMs - files;
  Verdict v = ceiling <= 0                        ? Verdict::kCeiling
              : budget <= 0                       ? Verdict::kFilesUnwritten
              : bound <= 0 && !s.serverRunnable ? Verdict::kStillWaiting
                                                  : Verdict::kGoOn;
  // What counts grows no faster than the clock.
  if (bound <= 0) bound = kLookAgainMs;
  return {v, waits, std::max(0LL, std::min({ceiling, bound, budget}))};
}

long long readersLeftMs(const SinceStop& s) { return kReadersShareMs - judge(s).waitsMs; }

bool sameAct(long long msAfter) { return msAfter < kSameActMs; }

bool endingOverdue(long long blockedMs, long long clockMs, bool pastCeiling) {
  return blockedMs >= kEndingMs || (pastCeiling && clockMs >= kEndingMs);
}

long long filesMs(FilesTime t, long long blockedMs) {
  return t.spentMs + (t.openSinceMs >= 0 ? std::max(0LL, blockedMs - t.openSinceMs) : 0);
}

long long schedstatWaitNs(const char* text) {
  const char* p = std::strchr(text, ' ');
  long long v = 0;
  for (p = p ? p + 1 : ""; *p >= '0' && *p <= '9'; ++p) v = v * 10 + (*p - '0');
  return v;
}

bool runnableState(const char* statText) {
  // "pid (name) state ...": the name may hold blanks and brackets.
  const char* close = std::strrchr(statText, ')');
  return close && close[1] == ' ' && close[2] == 'R';
}

}  // namespace rt
