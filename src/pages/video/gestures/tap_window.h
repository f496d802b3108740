#pragma once

#include "utils/scheduler.h"

#include <QObject>

// Counts taps in a 600 ms window. The first tap opens the window; when it closes, one tap
// is a single tap and two a double tap. A third tap inside the window is a triple tap at
// once and closes the window, so a triple tap never also counts as a single or double.
class TapWindow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int tapCount READ tapCount NOTIFY tapCountChanged)
public:
    static constexpr qint64 kWindowMs = 600;

    explicit TapWindow(QObject *parent = nullptr);
    ~TapWindow() override;

    int tapCount() const { return m_count; }
    bool windowOpen() const;

    Q_INVOKABLE void tap();
    // Forgets the taps of the open window without acting on them.
    Q_INVOKABLE void reset();

signals:
    // A tap is being counted; `before` is the count until now (0 opens the window).
    void tapped(int before);
    void singleTap();
    void doubleTap();
    void tripleTap();
    void tapCountChanged();

private:
    void setCount(int count);
    void windowClosed();

    int m_count = 0;
    Scheduler::TimerId m_timer = 0;
};
