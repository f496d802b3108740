#pragma once

#include "utils/scheduler.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QStringList>

#include <functional>

class SoundPlayer;

// The countdown behind the lesson's timer panel: the seconds left, start / pause on a one-second tick, a minute
// more or less, reset to the seconds the panel stands for now, and a tick sound in the last ten seconds. Where the
// panel sits and how far a drag may push it are here too, so every rule runs without a window.
//
// The panel's state lives as long as the panel is shown: `openWhenStepEnds()` / `open()` start it afresh (the
// initial seconds, stopped, centred anew by the view), `close()` ends it (tick cancelled, sound player released).
class ExerciseCountdown : public QObject
{
    Q_OBJECT
    // Seconds the panel starts from and goes back to on reset; changing them leaves the running count alone.
    Q_PROPERTY(int initialSeconds READ initialSeconds WRITE setInitialSeconds NOTIFY initialSecondsChanged)
    Q_PROPERTY(int remainingSeconds READ remainingSeconds NOTIFY remainingSecondsChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    // The four cells of the display: minutes tens, minutes ones, seconds tens, seconds ones. From 100 minutes on the
    // first cell holds two digits.
    Q_PROPERTY(QStringList digits READ digits NOTIFY remainingSecondsChanged)
    // The panel is shown (the lesson screen shows it while this is true).
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)
    // Top-left corner of the panel in the screen's logical pixels.
    Q_PROPERTY(QPointF panelOffset READ panelOffset NOTIFY panelOffsetChanged)

public:
    static constexpr qint64 kTickMs = 1000;
    // Every tick that leaves fewer seconds than this plays the tick sound: 10, 9, … 1 and 0.
    static constexpr int kSoundBelow = 11;
    static const QString kTickSound;

    // Makes the player of the tick sound when the panel opens; null (or a player that is not valid) means no sound.
    using SoundFactory = std::function<SoundPlayer *(QObject *owner)>;

    explicit ExerciseCountdown(QObject *parent = nullptr);
    ~ExerciseCountdown() override;

    // An empty factory puts back the default, a SoundPlayer on the system's sound output.
    void setSoundFactory(SoundFactory factory);

    int initialSeconds() const { return m_initialSeconds; }
    void setInitialSeconds(int seconds);
    int remainingSeconds() const { return m_remaining; }
    bool isPaused() const { return m_paused; }
    bool isOpen() const { return m_open; }
    QStringList digits() const { return digitsFor(m_remaining); }
    QPointF panelOffset() const { return m_offset; }
    bool isTicking() const;
    bool hasSound() const { return m_sound != nullptr; }

    static QStringList digitsFor(int seconds);
    // The offset after a drag by `delta` from `offset` of a panel of `panel` on a screen of `screen` (logical
    // pixels): the whole panel stays on the screen, so its buttons are always in reach; a panel larger than the
    // screen stays at its left or top edge.
    static QPointF draggedOffset(QPointF offset, QPointF delta, QSizeF screen, QSizeF panel);

    // Shows the panel from the current initial seconds, stopped. A step of the lesson sets the seconds and the
    // visibility in no fixed order, so the panel takes its seconds once the step is over (the next turn of the
    // scheduler), as a view built after the step would. Nothing happens when it is open or about to open.
    void openWhenStepEnds();
    // Shows the panel now, from `initialSeconds`, stopped.
    Q_INVOKABLE void open(int initialSeconds);
    // The close button and the panel going away: tick cancelled, stopped, sound player released; `closed` follows
    // when the panel was open (or about to open).
    Q_INVOKABLE void close();

    // Start / pause toggle.
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void addMinute();
    Q_INVOKABLE void subtractMinute();
    // Stopped, back to the current initial seconds.
    Q_INVOKABLE void reset();

    // Centres a panel of `panel` on a screen of `screen` (both logical pixels), once its first frame is laid out.
    Q_INVOKABLE void centre(QSizeF screen, QSizeF panel);
    // A pan on a panel of `panel` moved it by (dx, dy).
    Q_INVOKABLE void dragBy(qreal dx, qreal dy, QSizeF screen, QSizeF panel);

signals:
    void initialSecondsChanged();
    void remainingSecondsChanged();
    void isPausedChanged();
    void isOpenChanged();
    void panelOffsetChanged();
    void closed();

private:
    void start();
    void stopTicking();
    void tick();
    void playTick();
    void setRemaining(int seconds);
    void setPaused(bool paused);
    void setOffset(QPointF offset);
    void makeSound();
    void releaseSound();

    SoundFactory m_soundFactory;
    SoundPlayer *m_sound = nullptr;
    Scheduler::TimerId m_tick = 0;
    Scheduler::TimerId m_pendingOpen = 0;
    int m_initialSeconds = 0;
    int m_remaining = 0;
    bool m_paused = true;
    bool m_open = false;
    QPointF m_offset;
};

void registerTimerTypes();
