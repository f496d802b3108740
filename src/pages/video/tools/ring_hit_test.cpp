#include "pages/video/tools/ring_hit_test.h"

#include <QtMath>

#include <cmath>

namespace RingHitTest {

qreal functionAngle(int index)
{
    static constexpr qreal angles[kFunctionCount] = {270, 315, 0, 45, 90, 135, 180, 225};
    return index >= 0 && index < kFunctionCount ? angles[index] : 0;
}

qreal moreFunctionAngle(int index)
{
    return 60 + 20 * index;
}

namespace {

QString number(double v)
{
    // The angle as the console shows a double: at least one decimal.
    QString text = QString::number(v, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

std::optional<int> colourAt(double a)
{
    qreal s = functionAngle(kBrush) - 30;
    if (s < 0)
        s += 360;
    qreal e = functionAngle(kBrush) + 30;
    if (e >= 360)
        e -= 360;
    const bool wraps = s > e;
    const bool inside = wraps ? (a >= s || a <= e) : (a >= s && a <= e);
    if (!inside)
        return std::nullopt;
    const double r = (wraps && a < s) ? 360 - s + a : a - s;
    if (r < 15)
        return 0;
    if (r < 30)
        return 1;
    if (r < 45)
        return 2;
    return 3;
}

} // namespace

Result locate(QPointF p, int selectedFunctionIndex)
{
    Result result;
    const double dx = p.x() - kCentre;
    const double dy = p.y() - kCentre;
    double a = qRadiansToDegrees(std::atan2(dy, dx));
    if (a < 0)
        a += 360;
    // A tap placed on a boundary by arithmetic (cos and sin of a whole angle) counts as on it.
    a = std::round(a * 1e9) / 1e9;
    if (a >= 360)
        a -= 360;
    const double d = std::round(std::sqrt(dx * dx + dy * dy) * 1e9) / 1e9;

    const bool inSubBand = d > kSubInner && d <= kSubOuter;
    if (selectedFunctionIndex == kBrush && inSubBand) {
        if (const std::optional<int> k = colourAt(a)) {
            result.log << QStringLiteral("选中的颜色索引: ") + QString::number(*k);
            result.code = kColorBase + *k;
            return result;
        }
    }
    if (selectedFunctionIndex == kMore && d > kSubInner && d <= kMoreOuter) {
        result.log << QStringLiteral("更多功能区域: startAngle=50.0, endAngle=130.0, clickAngle=") + number(a);
        if (a >= 50 && a <= 130) {
            const double r = a - 50;
            result.log << QStringLiteral("相对角度: ") + number(r);
            int index = 3;
            if (r > 0 && r <= 20)
                index = 0;
            else if (r > 20 && r <= 40)
                index = 1;
            else if (r > 40 && r <= 60)
                index = 2;
            result.log << QStringLiteral("选中的功能索引: ") + QString::number(index);
            result.code = kMoreBase + index;
            return result;
        }
    }

    if (d < kInner || d > kOuter)
        return result;
    int best = 0;
    double bestDistance = 1e9;
    for (int i = 0; i < kFunctionCount; ++i) {
        double distance = std::abs(a - functionAngle(i));
        if (distance > 180)
            distance = 360 - distance;
        // Strictly nearer only: on a tie the lower index, met first, stays.
        if (distance < bestDistance - 1e-9) {
            bestDistance = distance;
            best = i;
        }
    }
    result.code = best;
    return result;
}

} // namespace RingHitTest
