#pragma once

#include "utils/scheduler.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The sign-in screen's background: two photograph layers that zoom slowly and hand over to
// each other. This object keeps the timeline (which picture each layer shows, which layer
// lies on top, when each layer's 20-second run starts and ends) on the program's scheduler;
// the view animates each layer's run between the start and reset signals.
//
// Timeline: A runs 0-20 s; 15 s after any run starts the other layer starts; when a run
// completes its layer moves its picture on by two, resets and goes beneath the other one.
//
// A full-screen picture costs several megabytes, so a layer holds its picture only from 12 s into
// the other layer's run (three seconds to decode it before its own run starts) until its own run ends;
// lying idle beneath the other one, it holds none.
class LoginBackdrop : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList bgImages READ bgImages CONSTANT)
    Q_PROPERTY(int bgIndex READ bgIndex NOTIFY bgIndexChanged)
    Q_PROPERTY(int backBgIndex READ backBgIndex NOTIFY backBgIndexChanged)
    Q_PROPERTY(QString topLayer READ topLayer NOTIFY topLayerChanged)
    Q_PROPERTY(bool foregroundRunning READ foregroundRunning NOTIFY foregroundRunningChanged)
    Q_PROPERTY(bool backgroundRunning READ backgroundRunning NOTIFY backgroundRunningChanged)
    Q_PROPERTY(bool foregroundHeld READ foregroundHeld NOTIFY foregroundHeldChanged)
    Q_PROPERTY(bool backgroundHeld READ backgroundHeld NOTIFY backgroundHeldChanged)
    Q_PROPERTY(QString clockTime READ clockTime NOTIFY clockChanged)
    Q_PROPERTY(QString clockDate READ clockDate NOTIFY clockChanged)

public:
    static constexpr qint64 kRunMs = 20000;
    static constexpr qint64 kHandOverMs = 15000;
    static constexpr qint64 kTakeUpMs = 12000;
    static constexpr qreal kEndScale = 1.5;
    static constexpr qreal kFadeBegin = 0.75; // the fade-out covers the last quarter of a run

    explicit LoginBackdrop(QObject *parent = nullptr);

    static QStringList bgImages();
    // The photographs each layer shows first.
    static constexpr int kFirstForeground = 0;
    static constexpr int kFirstBackground = 1;
    int bgIndex() const { return m_bgIndex; }
    int backBgIndex() const { return m_backBgIndex; }
    QString topLayer() const { return m_topLayer; }
    bool foregroundRunning() const { return m_fgStartMs >= 0; }
    bool backgroundRunning() const { return m_bgStartMs >= 0; }
    bool foregroundHeld() const { return m_fgHeld; }
    bool backgroundHeld() const { return m_bgHeld; }
    QString clockTime() const { return m_clockTime; }
    QString clockDate() const { return m_clockDate; }

    // Where a run stands (0..1) `elapsedMs` after it started, and the look it gives.
    Q_INVOKABLE static qreal scaleAt(qreal runFraction);
    Q_INVOKABLE static qreal opacityAt(qreal runFraction);
    // The look of each layer at the scheduler's now (1.0 / 1.0 while a layer is not running).
    qreal foregroundFraction() const;
    qreal backgroundFraction() const;

    // The clock lines: "HH:mm" and "3月14日 星期四".
    static QString timeText(const QDateTime &when);
    static QString dateText(const QDateTime &when);

    // Starts layer A's first run (screen start). Timers end with this object.
    Q_INVOKABLE void _setupAnimationListeners();

signals:
    void bgIndexChanged();
    void backBgIndexChanged();
    void topLayerChanged();
    void foregroundRunningChanged();
    void backgroundRunningChanged();
    void foregroundHeldChanged();
    void backgroundHeldChanged();
    void clockChanged();
    // A layer's run starts (the view starts its zoom) or is reset (scale and opacity back to 1).
    void foregroundStarted();
    void backgroundStarted();
    void foregroundReset();
    void backgroundReset();

private:
    enum class Layer { Foreground, Background };
    void startRun(Layer layer);
    void completeRun(Layer layer);
    void hold(Layer layer, bool held);
    void refreshClock();

    int m_bgIndex = kFirstForeground;
    int m_backBgIndex = kFirstBackground;
    QString m_topLayer = QStringLiteral("foreground");
    qint64 m_fgStartMs = -1; // -1: not running
    qint64 m_bgStartMs = -1;
    bool m_fgHeld = false;
    bool m_bgHeld = false;
    QString m_clockTime;
    QString m_clockDate;
};
