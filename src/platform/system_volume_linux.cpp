/*
 * Reads and sets the volume through an ALSA mixer and reports changes made elsewhere. The first
 * volume() or setVolume() opens the mixer in ensureOpen(), which also starts watching its
 * descriptors, so volumeChanged() can come only after such a call. m_last holds the last known
 * level and decides whether a mixer event is news.
 */
#include "platform/system_volume.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX) || (defined(Q_OS_UNIX) && !defined(Q_OS_MACOS))

#include "platform/alsa_mixer/alsa_mixer.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cmath>

namespace {

// The ALSA mixer is opened on first use. A machine without sound (a classroom PC with HDMI
// audio unplugged, a build server) is told once on the console and then left in peace.
class AlsaSystemVolume final : public SystemVolume
{
public:
    std::optional<double> volume() override
    {
        if (!ensureOpen())
            return std::nullopt;
        const double level = m_mixer.level();
        if (level < 0)
            return std::nullopt;
        return level;
    }

    bool setVolume(double level) override
    {
        if (!ensureOpen())
            return false;
        if (!m_mixer.setLevel(level))
            return false;
        // Takes the mixer's own figure, so the event caused by this write compares equal in
        // onMixerEvent() and raises no signal.
        m_last = m_mixer.level();
        return true;
    }

private:
    bool ensureOpen()
    {
        if (m_mixer.isOpen())
            return true;
        // A failed open is final for this object: later calls return here without another attempt.
        if (m_failed)
            return false;
        if (!m_mixer.open()) {
            m_failed = true;
            qDebug().noquote() << "System volume unavailable: " + QString::fromStdString(m_mixer.error());
            return false;
        }
        m_last = m_mixer.level();
        for (int fd : m_mixer.pollDescriptors()) {
            auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this]() { onMixerEvent(); });
        }
        return true;
    }

    void onMixerEvent()
    {
        m_mixer.handleEvents();
        const double level = m_mixer.level();
        if (level < 0 || std::abs(level - m_last) < 1e-9)
            return;
        m_last = level;
        emit volumeChanged(level);
    }

    AlsaMixer m_mixer;
    bool m_failed = false;
    double m_last = -1;
};

} // namespace

SystemVolume *createPlatformSystemVolume()
{
    return new AlsaSystemVolume;
}

#endif
