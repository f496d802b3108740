#include "platform/app_brightness.h"

#include <algorithm>
#include <cmath>

AppBrightness *AppBrightness::instance()
{
    static AppBrightness *brightness = new AppBrightness;
    return brightness;
}

bool AppBrightness::setBrightness(double level)
{
    if (!std::isfinite(level))
        return false;
    level = std::clamp(level, 0.0, 1.0);
    if (level != m_brightness) {
        m_brightness = level;
        emit brightnessChanged(level);
    }
    return true;
}
