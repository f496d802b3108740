/*
 * Drives the two background layers of the sign-in screen from scheduler timers.
 * _setupAnimationListeners starts the first run; each startRun then books the other layer's
 * picture, the other layer's start and its own end, so the cycle keeps itself going while the
 * object lives. The start times double as running flags, and the fraction methods turn them into
 * progress on the scale that scaleAt and opacityAt take.
 */
#include "pages/login/login_backdrop.h"

#include "app/curves.h"
#include "utils/date_util.h"

#include <QtMath>

LoginBackdrop::LoginBackdrop(QObject *parent)
    : QObject(parent)
{
    refreshClock();
}

QStringList LoginBackdrop::bgImages()
{
    return {QStringLiteral("assets/images/home_bg.png"),   QStringLiteral("assets/images/home_bg_1.png"),
            QStringLiteral("assets/images/home_bg_2.png"), QStringLiteral("assets/images/home_bg_3.png"),
            QStringLiteral("assets/images/home_bg_4.png"), QStringLiteral("assets/images/home_bg_5.png")};
}

qreal LoginBackdrop::scaleAt(qreal runFraction)
{
    // Clamping keeps the zoom between 1 and kEndScale; halfway through, 1 + 0.5 * 0.5 gives 1.25.
    return 1.0 + (kEndScale - 1.0) * qBound(0.0, runFraction, 1.0);
}

qreal LoginBackdrop::opacityAt(qreal runFraction)
{
    // The fade begins at 0.75 * 20 s = 15 s, just when the other layer starts its run.
    return 1.0 - Curves::easeOut(Curves::interval(runFraction, kFadeBegin, 1.0));
}

namespace {
qreal fractionSince(qint64 startMs)
{
    // A layer that is not running counts as being at the start, which gives scale 1 and opacity 1.
    if (startMs < 0)
        return 0.0;
    return qBound(0.0, qreal(Scheduler::instance()->nowMs() - startMs) / LoginBackdrop::kRunMs, 1.0);
}
} // namespace

qreal LoginBackdrop::foregroundFraction() const
{
    return fractionSince(m_fgStartMs);
}

qreal LoginBackdrop::backgroundFraction() const
{
    return fractionSince(m_bgStartMs);
}

QString LoginBackdrop::timeText(const QDateTime &when)
{
    return when.toString(QStringLiteral("HH:mm"));
}

QString LoginBackdrop::dateText(const QDateTime &when)
{
    const QDate d = when.date();
    return QString::number(d.month()) + QStringLiteral("月") + QString::number(d.day()) + QStringLiteral("日 ") +
           DateUtil::weekDayFromDateTime(d);
}

void LoginBackdrop::_setupAnimationListeners()
{
    // Runs overlap (20 s long, 15 s to the hand-over), so a repeated call finds one running and
    // cannot begin a second chain of timers.
    if (foregroundRunning() || backgroundRunning())
        return;
    startRun(Layer::Foreground);
}

void LoginBackdrop::startRun(Layer layer)
{
    const qint64 now = Scheduler::instance()->nowMs();
    const Layer other = layer == Layer::Foreground ? Layer::Background : Layer::Foreground;
    // Changes nothing for a layer taken up at 12 s, but the very first run has no such timer
    // before it.
    hold(layer, true);
    if (layer == Layer::Foreground) {
        m_fgStartMs = now;
        emit foregroundRunningChanged();
        emit foregroundStarted();
    } else {
        m_bgStartMs = now;
        emit backgroundRunningChanged();
        emit backgroundStarted();
    }
    // The timers belong to this object: once the screen is gone they never fire.
    Scheduler::instance()->singleShot(kTakeUpMs, this, [this, other]() { hold(other, true); });
    Scheduler::instance()->singleShot(kHandOverMs, this, [this, other]() { startRun(other); });
    Scheduler::instance()->singleShot(kRunMs, this, [this, layer]() { completeRun(layer); });
    refreshClock();
}

void LoginBackdrop::completeRun(Layer layer)
{
    const QString top = layer == Layer::Foreground ? QStringLiteral("background") : QStringLiteral("foreground");
    hold(layer, false);
    if (layer == Layer::Foreground) {
        // Steps of two keep the foreground on 0, 2, 4 and the background on 1, 3, 5, so they never
        // share a picture; 6 must match the length of bgImages.
        m_bgIndex = (m_bgIndex + 2) % 6;
        m_fgStartMs = -1;
        emit bgIndexChanged();
        emit foregroundReset();
        emit foregroundRunningChanged();
    } else {
        m_backBgIndex = (m_backBgIndex + 2) % 6;
        m_bgStartMs = -1;
        emit backBgIndexChanged();
        emit backgroundReset();
        emit backgroundRunningChanged();
    }
    if (m_topLayer != top) {
        m_topLayer = top;
        emit topLayerChanged();
    }
    refreshClock();
}

void LoginBackdrop::hold(Layer layer, bool held)
{
    bool &flag = layer == Layer::Foreground ? m_fgHeld : m_bgHeld;
    if (flag == held)
        return;
    flag = held;
    if (layer == Layer::Foreground)
        emit foregroundHeldChanged();
    else
        emit backgroundHeldChanged();
}

// Has no timer of its own: with runs starting or ending at 0, 15, 20, 30 and 35 s, the text can
// lag by up to 15 s.
void LoginBackdrop::refreshClock()
{
    const QDateTime now = Scheduler::instance()->now();
    const QString time = timeText(now);
    const QString date = dateText(now);
    if (time == m_clockTime && date == m_clockDate)
        return;
    m_clockTime = time;
    m_clockDate = date;
    emit clockChanged();
}
