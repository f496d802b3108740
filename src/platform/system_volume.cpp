#include "platform/system_volume.h"

#include <QPointer>

// Each platform supplies the mixer behind the common interface: ALSA on Linux
// (platform/alsa_mixer), the Windows core audio endpoint in system_volume_win.cpp.
SystemVolume *createPlatformSystemVolume();

namespace {
QPointer<SystemVolume> g_override;
} // namespace

SystemVolume *SystemVolume::instance()
{
    if (g_override)
        return g_override;
    static SystemVolume *platform = createPlatformSystemVolume();
    return platform;
}

void SystemVolume::setInstance(SystemVolume *volume)
{
    g_override = volume;
}
