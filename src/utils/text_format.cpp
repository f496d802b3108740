/*
 * Builds clock-style text by splitting seconds into padded fields, adding hours only when needed.
 */
#include "utils/text_format.h"

namespace TextFormat {

QString duration(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const qint64 secs = seconds % 60;
    // Pads to at least two digits and never cuts: 5 becomes "05", 100 stays "100".
    auto two = [](qint64 v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    QString text = two(minutes) + QLatin1Char(':') + two(secs);
    if (hours > 0)
        text.prepend(two(hours) + QLatin1Char(':'));
    return text;
}

} // namespace TextFormat
