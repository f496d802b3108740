#pragma once

#include <QObject>

#include <optional>

// The computer's output volume as a level from 0 to 1. Every call may fail (no sound card,
// no mixer, a locked device): a failed read gives nothing and a failed write returns false;
// callers carry on either way. Change events come from the mixer, whoever changed it.
class SystemVolume : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<double> volume() = 0;
    virtual bool setVolume(double level) = 0;
    // Platforms that draw their own volume display while the level changes (Windows) hide it
    // while we show ours; elsewhere there is nothing to hide.
    virtual void setShowSystemUi(bool show) { Q_UNUSED(show) }

    // The platform's mixer, created on first use; a test may install another (not owned).
    static SystemVolume *instance();
    static void setInstance(SystemVolume *volume);

signals:
    void volumeChanged(double level);
};
