#include "pages/video/gestures/tap_window.h"

TapWindow::TapWindow(QObject *parent)
    : QObject(parent)
{}

TapWindow::~TapWindow()
{
    reset();
}

bool TapWindow::windowOpen() const
{
    return m_timer && Scheduler::instance()->isActive(m_timer);
}

void TapWindow::tap()
{
    emit tapped(m_count);
    if (m_count == 0)
        m_timer = Scheduler::instance()->singleShot(kWindowMs, this, [this]() { windowClosed(); });
    setCount(m_count + 1);
    if (m_count >= 3) {
        Scheduler::instance()->cancel(m_timer);
        m_timer = 0;
        setCount(0);
        emit tripleTap();
    }
}

void TapWindow::reset()
{
    if (m_timer)
        Scheduler::instance()->cancel(m_timer);
    m_timer = 0;
    setCount(0);
}

void TapWindow::windowClosed()
{
    m_timer = 0;
    const int count = m_count;
    setCount(0);
    if (count == 1)
        emit singleTap();
    else if (count == 2)
        emit doubleTap();
}

void TapWindow::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    emit tapCountChanged();
}
