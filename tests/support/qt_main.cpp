// GoogleTest main for the Qt tests: one QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cstring>

int main(int argc, char** argv) {
  // Listing the cases (as ctest does to find them) never needs a display.
  const bool listing = std::any_of(argv + 1, argv + argc, [](const char* a) {
    return std::strcmp(a, "--gtest_list_tests") == 0;
  });
  if (listing || qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
