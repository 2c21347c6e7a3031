// Entry of every test program: no test may depend on the real desktop, home
// folder or time zone, so the zone is pinned before any test runs.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  ::setenv("TZ", "America/Mexico_City", 1);
  ::tzset();
  std::signal(SIGPIPE, SIG_IGN);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
