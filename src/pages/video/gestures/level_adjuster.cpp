/*
 * Turns vertical drags into volume and brightness changes and keeps the levels and indicator flags
 * that QML shows. A drag step goes through dragBy() to one of the two change functions, which
 * clamps the level, passes it to the platform and restarts that indicator's hide timer. Volume is
 * stored at once, while brightness is stored only when the platform's change event comes back. The
 * events are connected in attach() and dropped in detach(), which the destructor also runs.
 */
#include "pages/video/gestures/level_adjuster.h"

#include "pages/video/gestures/level_format.h"
#include "platform/app_brightness.h"
#include "platform/system_volume.h"

#include <algorithm>
#include <cmath>

namespace {

double clampLevel(double level)
{
    // std::clamp would let NaN through, so non-finite levels become 0; that includes positive
    // infinity, which does not become 1.
    return std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.0;
}

} // namespace

LevelAdjuster::LevelAdjuster(QObject *parent)
    : QObject(parent)
{}

LevelAdjuster::~LevelAdjuster()
{
    detach();
}

QString LevelAdjuster::volumeIcon() const
{
    return LevelFormat::volumeIcon(m_volume);
}

QString LevelAdjuster::volumeText() const
{
    return LevelFormat::percentText(m_volume);
}

QString LevelAdjuster::brightnessIcon() const
{
    return LevelFormat::brightnessIcon(m_brightness);
}

QString LevelAdjuster::brightnessText() const
{
    return LevelFormat::percentText(m_brightness);
}

void LevelAdjuster::attach()
{
    SystemVolume *system = SystemVolume::instance();
    system->setShowSystemUi(false);
    // An empty reading keeps the level held so far, which is 0 on a first attach.
    if (const std::optional<double> level = system->volume())
        setVolumeValue(*level);
    setBrightnessValue(AppBrightness::instance()->brightness());

    // Dropping earlier connections lets attach() run again without handling each event twice.
    disconnect(m_volumeEvents);
    disconnect(m_brightnessEvents);
    m_volumeEvents = connect(system, &SystemVolume::volumeChanged, this, [this](double level) {
        // Events that arrive during a drag must not pull the level away from the finger. They are
        // dropped, not queued.
        if (!m_volumeShown)
            setVolumeValue(level);
    });
    m_brightnessEvents = connect(AppBrightness::instance(), &AppBrightness::brightnessChanged, this,
                                 [this](double level) { setBrightnessValue(level); });
}

void LevelAdjuster::dragBy(qreal dy, qreal x, qreal width)
{
    // A non-finite step would otherwise be clamped to level 0.
    if (!std::isfinite(dy))
        return;
    // The exact middle counts as brightness. Upward movement is negative, so subtracting raises
    // the level: from 0.5, a dy of -20 gives 0.5 + 0.2 = 0.7.
    if (x > width / 2)
        changeVolume(m_volume - dy / kPixelsPerRange);
    else
        changeBrightness(m_brightness - dy / kPixelsPerRange);
}

void LevelAdjuster::changeVolume(double level)
{
    level = clampLevel(level);
    SystemVolume::instance()->setVolume(level); // a refusal leaves the system as it was
    setVolumeValue(level);
    setVolumeShown(true);
    // Restarting the timer keeps the indicator up while steps follow each other within 200 ms.
    Scheduler::instance()->cancel(m_volumeTimer);
    m_volumeTimer = Scheduler::instance()->singleShot(kIndicatorMs, this, [this]() {
        m_volumeTimer = 0;
        setVolumeShown(false);
    });
}

// The next drag step starts from m_brightness, which moves only through the event connected in
// attach(); without it, successive steps would not add up.
void LevelAdjuster::changeBrightness(double level)
{
    // The shown value follows the brightness events, so a refused change shows the old level.
    AppBrightness::instance()->setBrightness(clampLevel(level));
    setBrightnessShown(true);
    Scheduler::instance()->cancel(m_brightnessTimer);
    m_brightnessTimer = Scheduler::instance()->singleShot(kIndicatorMs, this, [this]() {
        m_brightnessTimer = 0;
        setBrightnessShown(false);
    });
}

void LevelAdjuster::detach()
{
    disconnect(m_volumeEvents);
    disconnect(m_brightnessEvents);
    if (m_volumeTimer)
        Scheduler::instance()->cancel(m_volumeTimer);
    if (m_brightnessTimer)
        Scheduler::instance()->cancel(m_brightnessTimer);
    m_volumeTimer = m_brightnessTimer = 0;
    // With the timers cancelled nothing else would hide the indicators.
    setVolumeShown(false);
    setBrightnessShown(false);
}

void LevelAdjuster::setVolumeValue(double level)
{
    if (level == m_volume)
        return;
    m_volume = level;
    emit volumeChanged();
}

void LevelAdjuster::setBrightnessValue(double level)
{
    if (level == m_brightness)
        return;
    m_brightness = level;
    emit brightnessChanged();
}

void LevelAdjuster::setVolumeShown(bool shown)
{
    if (shown == m_volumeShown)
        return;
    m_volumeShown = shown;
    emit volumeShownChanged();
}

void LevelAdjuster::setBrightnessShown(bool shown)
{
    if (shown == m_brightnessShown)
        return;
    m_brightnessShown = shown;
    emit brightnessShownChanged();
}
