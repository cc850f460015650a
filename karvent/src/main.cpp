// karvent: per-atom superdelocalizabilities and Mulliken charges from a
// Gaussian optimisation log.
#include <cstdio>
#include <string>
#include <vector>

#include "run.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = karvent::run(args, stdout);
  std::fflush(stdout);
  return status;
}
