#include "pages/video/timer/exercise_countdown.h"

#include "platform/sound_player.h"

#include <QDebug>
#include <QQmlEngine>

#include <algorithm>
#include <exception>

const QString ExerciseCountdown::kTickSound = QStringLiteral("audio/countdown.mp3");

ExerciseCountdown::ExerciseCountdown(QObject *parent)
    : QObject(parent)
{
    setSoundFactory({});
}

ExerciseCountdown::~ExerciseCountdown()
{
    stopTicking();
    if (m_pendingOpen)
        Scheduler::instance()->cancel(m_pendingOpen);
    releaseSound();
}

void ExerciseCountdown::setSoundFactory(SoundFactory factory)
{
    if (!factory)
        factory = [](QObject *owner) { return new SoundPlayer(QString(), owner); };
    m_soundFactory = std::move(factory);
}

bool ExerciseCountdown::isTicking() const
{
    return m_tick && Scheduler::instance()->isActive(m_tick);
}

QStringList ExerciseCountdown::digitsFor(int seconds)
{
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    return {QString::number(minutes / 10), QString::number(minutes % 10), QString::number(rest / 10),
            QString::number(rest % 10)};
}

QPointF ExerciseCountdown::draggedOffset(QPointF offset, QPointF delta, QSizeF screen, QSizeF panel)
{
    const QPointF moved = offset + delta;
    const qreal maxX = std::max<qreal>(0, screen.width() - panel.width());
    const qreal maxY = std::max<qreal>(0, screen.height() - panel.height());
    return {std::clamp<qreal>(moved.x(), 0, maxX), std::clamp<qreal>(moved.y(), 0, maxY)};
}

void ExerciseCountdown::setInitialSeconds(int seconds)
{
    if (m_initialSeconds == seconds)
        return;
    m_initialSeconds = seconds;
    emit initialSecondsChanged();
}

void ExerciseCountdown::openWhenStepEnds()
{
    if (m_open || m_pendingOpen)
        return;
    m_pendingOpen = Scheduler::instance()->singleShot(0, this, [this] {
        m_pendingOpen = 0;
        open(m_initialSeconds);
    });
}

void ExerciseCountdown::open(int initialSeconds)
{
    if (m_pendingOpen) {
        Scheduler::instance()->cancel(m_pendingOpen);
        m_pendingOpen = 0;
    }
    stopTicking();
    setInitialSeconds(initialSeconds);
    setRemaining(std::max(0, initialSeconds));
    setPaused(true);
    setOffset({});
    if (!m_sound)
        makeSound();
    if (!m_open) {
        m_open = true;
        emit isOpenChanged();
    }
}

void ExerciseCountdown::close()
{
    const bool wasShown = m_open || m_pendingOpen;
    if (m_pendingOpen) {
        Scheduler::instance()->cancel(m_pendingOpen);
        m_pendingOpen = 0;
    }
    stopTicking();
    setPaused(true);
    releaseSound();
    if (m_open) {
        m_open = false;
        emit isOpenChanged();
    }
    if (wasShown)
        emit closed();
}

void ExerciseCountdown::toggle()
{
    if (m_paused) {
        setPaused(false);
        start();
    } else {
        stopTicking();
        setPaused(true);
    }
}

void ExerciseCountdown::start()
{
    stopTicking();
    m_tick = Scheduler::instance()->periodic(kTickMs, this, [this] { tick(); });
}

void ExerciseCountdown::stopTicking()
{
    if (m_tick)
        Scheduler::instance()->cancel(m_tick);
    m_tick = 0;
}

void ExerciseCountdown::tick()
{
    if (!m_paused && m_remaining > 0) {
        setRemaining(m_remaining - 1);
        if (m_remaining < kSoundBelow)
            playTick();
    } else if (m_remaining <= 0) {
        // The tick after the one that reached 0 shows the play button again.
        setPaused(true);
        stopTicking();
    }
}

void ExerciseCountdown::addMinute()
{
    setRemaining(m_remaining + 60);
}

void ExerciseCountdown::subtractMinute()
{
    setRemaining(std::max(m_remaining - 60, 0));
}

void ExerciseCountdown::reset()
{
    setPaused(true);
    stopTicking();
    setRemaining(std::max(0, m_initialSeconds));
}

void ExerciseCountdown::centre(QSizeF screen, QSizeF panel)
{
    setOffset({(screen.width() - panel.width()) / 2, (screen.height() - panel.height()) / 2});
}

void ExerciseCountdown::dragBy(qreal dx, qreal dy, QSizeF screen, QSizeF panel)
{
    setOffset(draggedOffset(m_offset, {dx, dy}, screen, panel));
}

void ExerciseCountdown::playTick()
{
    if (!m_sound)
        return;
    // The count goes on whatever the sound does.
    try {
        if (!m_sound->play(kTickSound))
            qDebug().noquote() << "计时提示音播放失败";
    } catch (const std::exception &e) {
        qDebug().noquote() << "计时提示音播放失败: " + QString::fromUtf8(e.what());
    } catch (...) {
        qDebug().noquote() << "计时提示音播放失败";
    }
}

void ExerciseCountdown::makeSound()
{
    SoundPlayer *sound = nullptr;
    try {
        sound = m_soundFactory(this);
    } catch (const std::exception &e) {
        qDebug().noquote() << "计时提示音无法使用: " + QString::fromUtf8(e.what());
    } catch (...) {
        qDebug().noquote() << "计时提示音无法使用";
    }
    if (sound && !sound->isValid()) {
        delete sound;
        sound = nullptr;
    }
    m_sound = sound;
}

void ExerciseCountdown::releaseSound()
{
    if (!m_sound)
        return;
    SoundPlayer *sound = m_sound;
    m_sound = nullptr;
    sound->dispose();
    delete sound;
}

void ExerciseCountdown::setRemaining(int seconds)
{
    if (m_remaining == seconds)
        return;
    m_remaining = seconds;
    emit remainingSecondsChanged();
}

void ExerciseCountdown::setPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    emit isPausedChanged();
}

void ExerciseCountdown::setOffset(QPointF offset)
{
    if (m_offset == offset)
        return;
    m_offset = offset;
    emit panelOffsetChanged();
}

void registerTimerTypes()
{
    qmlRegisterUncreatableType<ExerciseCountdown>("Quorin", 1, 0, "ExerciseCountdown",
                                                  QStringLiteral("owned by the lesson controller"));
}
