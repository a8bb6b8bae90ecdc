// Every setter accepts the values of its range and refuses the others with
// a code of its own; the device index must name a device.
#include <functional>

#include "SimulatorTesting.h"

namespace {

using SettingRanges = SimulatorTest;

struct SetterCase {
  const char* what;
  std::function<int()> call;
  int code;  // 0: accepted
};

TEST_F(SettingRanges, EachValueInItsRangeAndNoOther) {
  const SetterCase cases[] = {
      {"listed resolution", [] { return Qel_SetResolution(0, 2592, 1944); }, 0},
      {"smallest listed", [] { return Qel_SetResolution(0, 640, 480); }, 0},
      {"unlisted resolution", [] { return Qel_SetResolution(0, 1000, 1000); },
       kQelSimResolutionNotOffered},
      {"width and height swapped", [] { return Qel_SetResolution(0, 480, 640); },
       kQelSimResolutionNotOffered},
      {"angle 0", [] { return Qel_SetVideoAngle(0, 0); }, 0},
      {"angle 90", [] { return Qel_SetVideoAngle(0, 90); }, 0},
      {"angle 180", [] { return Qel_SetVideoAngle(0, 180); }, 0},
      {"angle 270", [] { return Qel_SetVideoAngle(0, 270); }, 0},
      {"angle 45", [] { return Qel_SetVideoAngle(0, 45); }, kQelSimBadAngle},
      {"angle 360", [] { return Qel_SetVideoAngle(0, 360); }, kQelSimBadAngle},
      {"angle -90", [] { return Qel_SetVideoAngle(0, -90); }, kQelSimBadAngle},
      {"cut 0", [] { return Qel_SetCutPageType(0, 0); }, 0},
      {"cut 2", [] { return Qel_SetCutPageType(0, 2); }, 0},
      {"cut 3", [] { return Qel_SetCutPageType(0, 3); }, kQelSimBadCutType},
      {"cut -1", [] { return Qel_SetCutPageType(0, -1); }, kQelSimBadCutType},
      {"colour 0", [] { return Qel_SetColorMode(0, 0); }, 0},
      {"colour 2", [] { return Qel_SetColorMode(0, 2); }, 0},
      {"colour 3", [] { return Qel_SetColorMode(0, 3); }, kQelSimBadColourMode},
      {"brightness 0", [] { return Qel_SetImageProperty(0, 0, 0); }, 0},
      {"brightness 100", [] { return Qel_SetImageProperty(0, 0, 100); }, 0},
      {"brightness 101", [] { return Qel_SetImageProperty(0, 0, 101); },
       kQelSimBadImagePropertyValue},
      {"contrast -1", [] { return Qel_SetImageProperty(0, 1, -1); }, kQelSimBadImagePropertyValue},
      {"saturation 100", [] { return Qel_SetImageProperty(0, 2, 100); }, 0},
      {"quality 10", [] { return Qel_SetImageProperty(0, 3, 10); }, 0},
      {"quality 9", [] { return Qel_SetImageProperty(0, 3, 9); }, kQelSimBadImagePropertyValue},
      {"image property 4", [] { return Qel_SetImageProperty(0, 4, 0); },
       kQelSimUnknownImageProperty},
      {"image property -1", [] { return Qel_SetImageProperty(0, -1, 0); },
       kQelSimUnknownImageProperty},
      {"frame rate 1", [] { return Qel_SetDeviceProperty(0, 0, 1); }, 0},
      {"frame rate 30", [] { return Qel_SetDeviceProperty(0, 0, 30); }, 0},
      {"frame rate 0", [] { return Qel_SetDeviceProperty(0, 0, 0); },
       kQelSimBadDevicePropertyValue},
      {"frame rate 31", [] { return Qel_SetDeviceProperty(0, 0, 31); },
       kQelSimBadDevicePropertyValue},
      {"auto focus 1", [] { return Qel_SetDeviceProperty(0, 1, 1); }, 0},
      {"lamp 2", [] { return Qel_SetDeviceProperty(0, 2, 2); }, kQelSimBadDevicePropertyValue},
      {"device property 3", [] { return Qel_SetDeviceProperty(0, 3, 0); },
       kQelSimUnknownDeviceProperty},
      {"resolution of device 1", [] { return Qel_SetResolution(1, 640, 480); },
       kQelSimNoSuchDevice},
      {"angle of device -1", [] { return Qel_SetVideoAngle(-1, 90); }, kQelSimNoSuchDevice},
      {"colour of device 1", [] { return Qel_SetColorMode(1, 0); }, kQelSimNoSuchDevice},
      {"property of device 1", [] { return Qel_SetImageProperty(1, 0, 50); }, kQelSimNoSuchDevice},
  };
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.what);
    QelSim_SetLastError(0, L"");
    EXPECT_EQ(c.code == 0 ? 1 : 0, c.call());
    EXPECT_EQ(c.code, LastErrorCode());
  }
}

TEST_F(SettingRanges, TheListIsWhatTheResolutionsAreCheckedAgainst) {
  std::vector<std::pair<int, int>> offered;
  int width = 0, height = 0;
  for (int i = 0; Qel_GetResolution(0, i, &width, &height) == 1; ++i)
    offered.emplace_back(width, height);
  ASSERT_GE(offered.size(), 5u);
  EXPECT_EQ(offered.front(), std::make_pair(640, 480));
  EXPECT_EQ(offered.back(), std::make_pair(2592, 1944));
  for (const auto& [w, h] : offered) EXPECT_EQ(1, Qel_SetResolution(0, w, h)) << w << "x" << h;

  const int pairs[] = {320, 240, 100000, 100000, 0, 0};
  QelSim_SetResolutions(pairs, 3);
  EXPECT_EQ(1, Qel_SetResolution(0, 320, 240));
  EXPECT_EQ(0, Qel_SetResolution(0, 640, 480));
  EXPECT_EQ(0, Qel_SetResolution(0, 100000, 100000)) << "listed, but too large to capture";
  EXPECT_EQ(0, Qel_SetResolution(0, 0, 0));
  EXPECT_EQ(kQelSimResolutionNotOffered, LastErrorCode());

  QelSim_SetDeviceCount(2);
  EXPECT_EQ(2, Qel_GetDeviceCount());
  EXPECT_EQ(1, Qel_GetResolution(1, 0, &width, &height));
  EXPECT_EQ(0, Qel_GetResolution(2, 0, &width, &height));
  EXPECT_EQ(kQelSimNoSuchDevice, LastErrorCode());
}

}  // namespace
