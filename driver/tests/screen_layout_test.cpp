#include <gtest/gtest.h>

#include "driver/screen_layout.h"
#include "headless/headless_host.h"
#include "support/surface_model.h"

using namespace threebody;
using namespace threebody::testing_support;

TEST(ScreenLayout, SetUpPaintsTheBackgroundAndTheFramedViewport) {
    HeadlessHost host;
    DisplayServices ds{host};
    ProgramState ps{};
    setUpScreen(ds, ps);

    EXPECT_TRUE(host.textScreenCleared);
    EXPECT_EQ(ds.mode, DisplayMode::graphics);
    EXPECT_EQ(differences(ds.surface, layoutSurface()), "");
    struct Probe {
        int x, y, colour;
    };
    const Probe probes[] = {{0, 0, 9},      {639, 349, 9},  {178, 100, 9}, {597, 100, 9},
                            {180, 17, 0},   {595, 330, 0},  {387, 173, 0}, {179, 16, 14},
                            {596, 331, 14}, {179, 200, 14}, {400, 16, 14}};
    for (const Probe& p : probes)
        EXPECT_EQ(pixel(ds.surface, p.x, p.y), p.colour) << p.x << ", " << p.y;

    EXPECT_EQ(ps.viewScale, 1.0);
    // The window's corners land on the viewport's corners, its centre in the middle.
    const struct {
        float x, y;
        std::int64_t px, py;
    } points[] = {{0, 0, 388, 173}, {-1, 1, 180, 17}, {1, -1, 595, 330}};
    for (const auto& p : points) {
        DevicePoint d{};
        ASSERT_TRUE(mapToDevice(ds, p.x, p.y, d));
        EXPECT_EQ(d.x, p.px);
        EXPECT_EQ(d.y, p.py);
    }
    EXPECT_EQ(host.pollCount, 0u) << "the set-up waits for nothing";
}
