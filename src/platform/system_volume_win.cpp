#include "platform/system_volume.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include "platform/core_audio/core_audio_volume.h"

#include <QDebug>
#include <QMetaObject>

#include <cmath>

// The default output's master volume through Core Audio (platform/core_audio). Changing it
// through the endpoint, as here, raises no system volume display, so there is nothing to hide
// while ours is shown.
namespace {

class WindowsSystemVolume final : public SystemVolume
{
public:
    WindowsSystemVolume()
    {
        // Notifications come on a thread of the audio service: only a queued call to the UI
        // thread leaves it. A call still queued when this object goes is dropped with it.
        m_endpoint.setChangeCallback([this](const CoreAudioVolume::Change &change) {
            QMetaObject::invokeMethod(this, [this, change] { onChange(change); }, Qt::QueuedConnection);
        });
    }

    ~WindowsSystemVolume() override { m_endpoint.setChangeCallback({}); }

    std::optional<double> volume() override
    {
        if (!ensureOpen())
            return std::nullopt;
        const double level = m_endpoint.level();
        if (level < 0)
            return std::nullopt;
        return level;
    }

    bool setVolume(double level) override
    {
        if (!ensureOpen() || !m_endpoint.setLevel(level))
            return false;
        m_last = m_endpoint.level();
        return true;
    }

private:
    // Opened on first use, on the UI thread, which is where COM gets initialised. A PC
    // without an output is told once on the console; the output appearing later is announced
    // by the endpoint and tried again then.
    bool ensureOpen()
    {
        if (m_endpoint.isOpen())
            return true;
        if (m_failed)
            return false;
        if (!m_endpoint.open()) {
            m_failed = true;
            qDebug().noquote() << "System volume unavailable: " + QString::fromStdString(m_endpoint.error());
            return false;
        }
        m_last = m_endpoint.level();
        return true;
    }

    void onChange(const CoreAudioVolume::Change &change)
    {
        if (change.own)
            return;
        double level = change.level;
        if (level < 0) {
            // The default output was replaced (or appeared): its level is the new volume.
            m_failed = false;
            if (!m_endpoint.isOpen() && !m_endpoint.open())
                return;
            level = m_endpoint.level();
            if (level < 0)
                return;
        }
        if (std::abs(level - m_last) < 1e-6)
            return;
        m_last = level;
        emit volumeChanged(level);
    }

    CoreAudioVolume m_endpoint;
    bool m_failed = false;
    double m_last = -1;
};

} // namespace

SystemVolume *createPlatformSystemVolume()
{
    return new WindowsSystemVolume;
}

#endif
