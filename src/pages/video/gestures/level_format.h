#pragma once

#include "utils/text_format.h"

#include <QObject>
#include <QString>

// Texts and icon choices of the volume / brightness indicator and the seek overlay.
namespace LevelFormat {

// Icon names understood by LevelIconPainter.
inline const QString kVolumeOff = QStringLiteral("volume_off");
inline const QString kVolumeDown = QStringLiteral("volume_down");
inline const QString kVolumeUp = QStringLiteral("volume_up");
inline const QString kBrightnessLow = QStringLiteral("brightness_low");
inline const QString kBrightnessMedium = QStringLiteral("brightness_medium");
inline const QString kBrightnessHigh = QStringLiteral("brightness_high");

// Off only at exactly 0, down below one half, up otherwise.
QString volumeIcon(double level);
// Low below a third, medium below two thirds, high otherwise.
QString brightnessIcon(double level);
// The level as a whole percentage: 0.7 → "70%".
QString percentText(double level);
// The shared duration text (TextFormat::duration), under the name the seek overlay knows.
inline QString formatDuration(qint64 seconds)
{
    return TextFormat::duration(seconds);
}

} // namespace LevelFormat

// The same helpers for QML (a singleton named LevelFormat).
class LevelFormatHelper : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString volumeIcon(double level) const { return LevelFormat::volumeIcon(level); }
    Q_INVOKABLE QString brightnessIcon(double level) const { return LevelFormat::brightnessIcon(level); }
    Q_INVOKABLE QString percentText(double level) const { return LevelFormat::percentText(level); }
    Q_INVOKABLE QString formatDuration(double seconds) const { return LevelFormat::formatDuration(qint64(seconds)); }
};
