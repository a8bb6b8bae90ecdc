// The test program, which is also the child writer of the process test.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/scribe/ChildWriter.h"

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], scribe_test::kChildWriterArgument) == 0) {
    return scribe_test::RunChildWriter(std::atoi(argv[2]), std::atoi(argv[3]));
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
