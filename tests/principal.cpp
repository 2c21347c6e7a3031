// Entry of every test program: no test may depend on the real desktop, home
// folder or time zone, so the zone is pinned before any test runs.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>

#include "plataforma/red.hpp"

int main(int argc, char** argv) {
  ::setenv("TZ", "America/Mexico_City", 1);
  ::tzset();
  std::signal(SIGPIPE, SIG_IGN);
  // Tests talk to loopback only (or inside a network namespace of their own).
  plataforma::poner_politica_red(plataforma::PoliticaRed::solo_loopback);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
