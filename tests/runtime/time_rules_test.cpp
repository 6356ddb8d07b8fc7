// The rules of time for a stopped run, row by row: what counts against
// the stop's bound, the own-files budget and the ceiling, the readers'
// share, one act of a person's, and the ending at once's own bound.
#include "runtime/time_rules.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "runtime/endings.h"
#include "runtime/pending.h"

namespace {

using rt::SinceStop;
using rt::Verdict;

TEST(TimeRules, WhatCountsAgainstAStop) {
  struct Row {
    const char* name;
    SinceStop since;  // clock, cpu, cpuWait, serverWait, files (ms since the stop)
    Verdict verdict;
    long long waits;
  };
  const Row rows[] = {
      {"nothing yet", {0, 0, 0, 0, 0}, Verdict::kGoOn, 0},
      {"blocked just short of the bound", {999, 0, 0, 0, 0}, Verdict::kGoOn, 999},
      {"blocked to the bound", {1000, 0, 0, 0, 0}, Verdict::kStillWaiting, 1000},
      // Its own work: encoding a very large page never counts.
      {"on a CPU for seconds", {8000, 7500, 0, 0, 0}, Verdict::kGoOn, 500},
      {"waiting for a CPU for seconds", {8000, 0, 7500, 0, 0}, Verdict::kGoOn, 500},
      // A slow stick: its own files have a budget of their own.
      {"blocked in its own files", {5000, 0, 0, 0, 4999}, Verdict::kGoOn, 1},
      {"blocked in its own files just short of the budget", {10000, 0, 0, 0, 9999}, Verdict::kGoOn, 1},
      {"blocked in its own files to the budget", {10000, 0, 0, 0, 10000}, Verdict::kFilesUnwritten, 0},
      // A display server that waits for a CPU is the run's wait for one.
      {"on a server waiting for a CPU", {6000, 0, 0, 5500, 0}, Verdict::kGoOn, 500},
      {"on a server waiting for a CPU, beside its files", {6000, 0, 0, 9000, 3000}, Verdict::kGoOn, 0},
      {"on a server that does not wait for a CPU", {1500, 0, 0, 400, 0}, Verdict::kStillWaiting, 1100},
      // The ceiling, by the clock, whatever the counts say.
      {"just short of the ceiling", {29999, 29999, 0, 0, 0}, Verdict::kGoOn, 0},
      {"at the ceiling", {30000, 29000, 0, 1000, 0}, Verdict::kCeiling, 0},
      {"at the ceiling with every count spent", {30000, 0, 0, 0, 20000}, Verdict::kCeiling, 10000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    rt::Judgement j = rt::judge(r.since);
    EXPECT_EQ(j.verdict, r.verdict);
    EXPECT_EQ(j.waitsMs, r.waits);
  }
  // What is left, by the clock, before a look could find anything spent.
  EXPECT_EQ(rt::judge({200, 0, 0, 0, 0}).leftMs, 800);
  EXPECT_EQ(rt::judge({9500, 0, 0, 0, 9400}).leftMs, 600);
  EXPECT_EQ(rt::judge({29950, 29950, 0, 0, 0}).leftMs, 50);
}

TEST(TimeRules, TheCountsRunFromTheStop) {
  // What the kernel counts, in nanoseconds, at the stop and now: a server
  // with a long life has waited long before the stop, which is not the
  // run's.
  rt::Reading atStop{1'000'000'000, 500'000'000, 100'000'000, 7'000'000'000};
  rt::Reading now{3'000'000'000, 700'000'000, 300'000'000, 7'500'000'000};
  SinceStop s = rt::sinceStop(atStop, now, 42);
  EXPECT_EQ(s.clock, 2000);
  EXPECT_EQ(s.cpu, 200);
  EXPECT_EQ(s.cpuWait, 200);
  EXPECT_EQ(s.serverWait, 500);
  EXPECT_EQ(s.files, 42);
  EXPECT_EQ(s.blocked(), 1600);
  // A count that went back (a server found after the stop) is none.
  EXPECT_EQ(rt::sinceStop(now, atStop, 0).serverWait, 0);
  // The time in the run's files: the scopes that ended, and the open one
  // from where it began counting.
  EXPECT_EQ(rt::filesMs({100, -1}, 500), 100);
  EXPECT_EQ(rt::filesMs({100, 300}, 500), 300);
  EXPECT_EQ(rt::filesMs({0, 600}, 500), 0);
}

TEST(TimeRules, ReadersSameActAndTheEndingsOwnBound) {
  // Readers that take nothing get 300 ms of the waits in all.
  EXPECT_EQ(rt::readersLeftMs({0, 0, 0, 0, 0}), 300);
  EXPECT_EQ(rt::readersLeftMs({250, 0, 0, 0, 0}), 50);
  EXPECT_EQ(rt::readersLeftMs({400, 0, 0, 0, 0}), -100);
  EXPECT_EQ(rt::readersLeftMs({400, 0, 0, 0, 300}), 200);
  // A server's wait beyond the run's own blocked time takes nothing off.
  EXPECT_EQ(rt::readersLeftMs({1000, 0, 0, 5000, 0}), 300);
  // A relayed stop 0.7 s after the first is the same act.
  EXPECT_TRUE(rt::sameAct(0));
  EXPECT_TRUE(rt::sameAct(700));
  EXPECT_TRUE(rt::sameAct(999));
  EXPECT_FALSE(rt::sameAct(1000));
  // An ending at once: 200 ms blocked, or past the ceiling 200 ms by the
  // clock.
  EXPECT_FALSE(rt::endingOverdue(199, 5000, false));
  EXPECT_TRUE(rt::endingOverdue(200, 0, false));
  EXPECT_FALSE(rt::endingOverdue(0, 199, true));
  EXPECT_TRUE(rt::endingOverdue(0, 200, true));
}

TEST(TimeRules, WhatTheKernelSays) {
  EXPECT_EQ(rt::schedstatWaitNs("8123456 2500000000 77\n"), 2'500'000'000);
  EXPECT_EQ(rt::schedstatWaitNs("8123456"), 0);
  EXPECT_EQ(rt::schedstatWaitNs(""), 0);
  EXPECT_TRUE(rt::runnableState("4242 (kelvaro) R 1 4242 4242 0"));
  EXPECT_FALSE(rt::runnableState("4242 (kelvaro) S 1 4242 4242 0"));
  EXPECT_FALSE(rt::runnableState("4242 (a) R b) D 1 4242"));
  EXPECT_FALSE(rt::runnableState(""));
}

// The line that ends a run begins with how it ended, and names the time
// that was spent.
TEST(TimeRules, TheLineSaysWhichBoundWasSpent) {
  struct Row {
    int sig;
    rt::How how;
    const char* says;
  };
  const Row rows[] = {
      {SIGTERM, rt::How::kStopped, "stopped by SIGTERM"},
      {SIGINT, rt::How::kStoppedAgain, "stopped again by SIGINT, at once"},
      {SIGUSR1, rt::How::kFatal, "ended at once by SIGUSR1"},
      {SIGTERM, rt::How::kStillWaiting, "stopped by SIGTERM; still waiting after 1000 ms, so ended at once"},
      {SIGHUP, rt::How::kFilesUnwritten,
       "stopped by SIGHUP; its files still not written after 10000 ms, so ended at once"},
      {SIGTERM, rt::How::kCeiling, "stopped by SIGTERM; not ended within its ceiling of 30000 ms, so ended at once"},
  };
  for (const Row& r : rows) {
    rt::Line line;
    rt::addHow(line, r.sig, r.how);
    EXPECT_STREQ(line.text(), r.says);
  }
  EXPECT_EQ(rt::signalName(SIGRTMIN + 3), "SIGRTMIN+3");
}

}  // namespace
