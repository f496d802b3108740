#pragma once

#include "utils/scheduler.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

// Volume and brightness of the video surface: a vertical drag on the right half changes the
// system volume, on the left half this application's brightness; 100 logical pixels cover
// the whole range. Each change shows its indicator for 200 ms after the last change.
class LevelAdjuster : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(double brightness READ brightness NOTIFY brightnessChanged)
    Q_PROPERTY(bool volumeShown READ volumeShown NOTIFY volumeShownChanged)
    Q_PROPERTY(bool brightnessShown READ brightnessShown NOTIFY brightnessShownChanged)
    Q_PROPERTY(bool adjustingVolume READ adjustingVolume NOTIFY volumeShownChanged)
    Q_PROPERTY(QString volumeIcon READ volumeIcon NOTIFY volumeChanged)
    Q_PROPERTY(QString volumeText READ volumeText NOTIFY volumeChanged)
    Q_PROPERTY(QString brightnessIcon READ brightnessIcon NOTIFY brightnessChanged)
    Q_PROPERTY(QString brightnessText READ brightnessText NOTIFY brightnessChanged)
public:
    static constexpr qint64 kIndicatorMs = 200;
    static constexpr double kPixelsPerRange = 100;

    explicit LevelAdjuster(QObject *parent = nullptr);
    ~LevelAdjuster() override;

    double volume() const { return m_volume; }
    double brightness() const { return m_brightness; }
    bool volumeShown() const { return m_volumeShown; }
    bool brightnessShown() const { return m_brightnessShown; }
    bool adjustingVolume() const { return m_volumeShown; }
    QString volumeIcon() const;
    QString volumeText() const;
    QString brightnessIcon() const;
    QString brightnessText() const;

    // Reads the current system volume and application brightness (a failed read leaves 0)
    // and follows their change events from now on.
    Q_INVOKABLE void attach();
    // One vertical drag update: dy positive downwards, x the pointer's position across a
    // surface `width` wide.
    Q_INVOKABLE void dragBy(qreal dy, qreal x, qreal width);
    Q_INVOKABLE void changeVolume(double level);
    Q_INVOKABLE void changeBrightness(double level);
    // Hides the indicators and stops following the platform (the view is going away).
    Q_INVOKABLE void detach();

signals:
    void volumeChanged();
    void brightnessChanged();
    void volumeShownChanged();
    void brightnessShownChanged();

private:
    void setVolumeValue(double level);
    void setBrightnessValue(double level);
    void setVolumeShown(bool shown);
    void setBrightnessShown(bool shown);

    double m_volume = 0;
    double m_brightness = 0;
    // The volume indicator is shown exactly while a drag is adjusting the volume, so one flag
    // serves both; outside volume events are ignored meanwhile.
    bool m_volumeShown = false;
    bool m_brightnessShown = false;
    Scheduler::TimerId m_volumeTimer = 0;
    Scheduler::TimerId m_brightnessTimer = 0;
    QMetaObject::Connection m_volumeEvents;
    QMetaObject::Connection m_brightnessEvents;
};
