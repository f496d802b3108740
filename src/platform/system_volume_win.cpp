#include "platform/system_volume.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

// The Windows build reaches the default render endpoint through IAudioEndpointVolume
// (mmdeviceapi.h / endpointvolume.h) and hides the system's own volume flyout while a drag
// changes the level. Until that endpoint code lands the mixer reports itself unavailable,
// which every caller already treats as "leave the level alone".
namespace {

class WindowsSystemVolume final : public SystemVolume
{
public:
    std::optional<double> volume() override { return std::nullopt; }
    bool setVolume(double) override { return false; }
    void setShowSystemUi(bool show) override { m_showSystemUi = show; }

private:
    bool m_showSystemUi = true;
};

} // namespace

SystemVolume *createPlatformSystemVolume()
{
    return new WindowsSystemVolume;
}

#endif
