// The timing curves against the Bézier sampled densely, independently of the solver.
#include "controls/animation.h"

#include <gtest/gtest.h>

#include <cmath>

using ornifel_controls::Curve;

namespace {

double sampled(double x1, double y1, double x2, double y2, double t) {
  // The starting gap of 2 exceeds any possible distance between x and t within 0 to 1, so the
  // first sample is always accepted.
  double best = 0, bestGap = 2;
  for (int i = 0; i <= 200000; ++i) {
    const double s = i / 200000.0, r = 1 - s;
    // The curve's end points are fixed at (0,0) and (1,1), which leaves only the two control
    // points in the formula. The sample whose x lies nearest t supplies y.
    const double x = 3 * r * r * s * x1 + 3 * r * s * s * x2 + s * s * s;
    if (std::abs(x - t) < bestGap) {
      bestGap = std::abs(x - t);
      best = 3 * r * r * s * y1 + 3 * r * s * s * y2 + s * s * s;
    }
  }
  return best;
}

}  // namespace

TEST(CurveTest, FollowsTheBezierFromStartToEnd) {
  struct Case {
    const char* name;
    Curve curve;
    double x1, y1, x2, y2;
  };
  const Case cases[] = {{"ease-in", ornifel_controls::kEaseIn, 0.42, 0, 1, 1},
                        {"ease-in-out", ornifel_controls::kEaseInOut, 0.42, 0, 0.58, 1}};
  for (const Case& c : cases) {
    for (double t : {0.0, 0.05, 0.25, 0.5, 0.75, 0.95, 1.0})
      EXPECT_NEAR(c.curve.transform(t), sampled(c.x1, c.y1, c.x2, c.y2, t), 1e-4) << c.name << " at " << t;
    // Input outside 0 to 1 is clamped to the exact end values.
    EXPECT_EQ(c.curve.transform(-1), 0.0) << c.name;
    EXPECT_EQ(c.curve.transform(2), 1.0) << c.name;
  }
  // Ease-in starts slowly; ease-in-out is symmetric about the middle.
  EXPECT_LT(ornifel_controls::kEaseIn.transform(0.5), 0.35);
  // At s = 0.5, x is 0.375 * (0.42 + 0.58) + 0.125 = 0.5, and y is likewise 0.5.
  EXPECT_NEAR(ornifel_controls::kEaseInOut.transform(0.5), 0.5, 1e-6);
}
