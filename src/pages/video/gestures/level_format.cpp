#include "pages/video/gestures/level_format.h"

#include <cmath>

namespace LevelFormat {

QString volumeIcon(double level)
{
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

QString formatDuration(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const qint64 secs = seconds % 60;
    auto two = [](qint64 v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    QString text = two(minutes) + QLatin1Char(':') + two(secs);
    if (hours > 0)
        text.prepend(two(hours) + QLatin1Char(':'));
    return text;
}

} // namespace LevelFormat
