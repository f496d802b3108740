#pragma once

#include <QObject>

// The brightness of this application's window, 0 (darkest still usable) to 1 (untouched).
// A desktop screen's backlight is not ours to change, so the root view lays a black layer
// over the whole window whose opacity follows this value.
class AppBrightness : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double brightness READ brightness WRITE setBrightness NOTIFY brightnessChanged)
    // Opacity of the dimming layer for the current brightness.
    Q_PROPERTY(double dimOpacity READ dimOpacity NOTIFY brightnessChanged)
public:
    // Opacity of the layer at brightness 0: dark, yet the screen stays readable.
    static constexpr double kMaxDim = 0.8;

    static AppBrightness *instance();

    double brightness() const { return m_brightness; }
    double dimOpacity() const { return (1.0 - m_brightness) * kMaxDim; }
    // Clamps to [0, 1]; non-finite values are refused. Returns whether the value was taken.
    Q_INVOKABLE bool setBrightness(double level);

signals:
    void brightnessChanged(double level);

private:
    using QObject::QObject;
    double m_brightness = 1.0;
};
