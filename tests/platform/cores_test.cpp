#include "platform/cores.h"

#include <sched.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// On a thread of its own, whose CPU set is narrowed without touching the
// rest of the test program's.
TEST(Cores, CountsTheCpuSetTheProcessMayRunOn) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
  }
  EXPECT_EQ(kov::platform::usableCores(), cpus.size());

  // The first one, the first and the last, every other one: as taskset
  // -c gives them.
  std::vector<std::vector<int>> masks = {{cpus.front()}};
  if (cpus.size() > 1) masks.push_back({cpus.front(), cpus.back()});
  std::vector<int> everyOther;
  for (size_t i = 0; i < cpus.size(); i += 2) everyOther.push_back(cpus[i]);
  masks.push_back(everyOther);
  for (const std::vector<int>& mask : masks) {
    SCOPED_TRACE(mask.size());
    unsigned seen = 0;
    std::thread([&] {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (const int c : mask) CPU_SET(c, &set);
      if (::sched_setaffinity(0, sizeof set, &set) == 0) seen = kov::platform::usableCores();
    }).join();
    EXPECT_EQ(seen, mask.size());
  }
}

}  // namespace
