/*
 * Turns animation progress t, normally 0 to 1, into eased values; it keeps no state, and progress
 * outside that range is clamped.
 */
#include "app/curves.h"

#include <cmath>

qreal Curves::elasticOut(qreal t, qreal period)
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    // At t = 1 the formula still leaves a remainder of up to 2^-10, so the early return makes the
    // end exact.
    return std::pow(2.0, -10.0 * t) * std::sin((t - period / 4.0) * 2.0 * M_PI / period) + 1.0;
}

qreal Curves::easeOut(qreal t)
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    // Solve x(s) = t for the curve parameter s by bisection (x is monotonic), then return y(s).
    const double x1 = 0.0, y1 = 0.0, x2 = 0.58, y2 = 1.0;
    auto bez = [](double a, double b, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (bez(x1, x2, s) < t)
            lo = s;
        else
            hi = s;
    }
    return bez(y1, y2, s);
}

qreal Curves::interval(qreal t, qreal begin, qreal end)
{
    // An empty interval would divide by zero, so it becomes a step at end.
    if (end <= begin)
        return t >= end ? 1 : 0;
    return qBound<qreal>(0, (t - begin) / (end - begin), 1);
}
