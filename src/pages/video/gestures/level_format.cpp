/*
 * Stateless mappings from a level between 0 and 1 to an icon name or a percentage text.
 */
#include "pages/video/gestures/level_format.h"

#include <cmath>

namespace LevelFormat {

QString volumeIcon(double level)
{
    // A level of 0.004 still gets the down icon although its text rounds to 0%.
    if (level == 0.0)
        return kVolumeOff;
    return level < 0.5 ? kVolumeDown : kVolumeUp;
}

QString brightnessIcon(double level)
{
    if (level < 1.0 / 3.0)
        return kBrightnessLow;
    return level < 2.0 / 3.0 ? kBrightnessMedium : kBrightnessHigh;
}

QString percentText(double level)
{
    if (!std::isfinite(level))
        level = 0;
    return QString::number(std::llround(level * 100.0)) + QLatin1Char('%');
}

} // namespace LevelFormat
