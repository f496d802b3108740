#include "platform/core_audio/core_audio_volume.h"

#ifndef NOMINMAX
#define NOMINMAX // std::min / std::max, not the SDK's macros
#endif
#include <windows.h>

#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace {

std::string failure(const char *what, HRESULT hr)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    return std::string(what) + " failed (" + code + ")";
}

// What the audio service's threads share with the object: the callback, the context that marks
// our own changes, and whether the default output was replaced since it was opened. It outlives
// the object for as long as a notification is still being delivered.
struct Sink
{
    std::mutex mutex;
    CoreAudioVolume::ChangeCallback callback;
    GUID context{};
    std::atomic<bool> replaced{false};

    void deliver(const CoreAudioVolume::Change &change)
    {
        std::lock_guard lock(mutex);
        if (callback)
            callback(change);
    }
};

// Reference counting shared by both notification objects; the audio service holds them only
// between register and unregister, but a delivery may still be running when we let go.
template <class Interface>
class Notifier : public Interface
{
public:
    explicit Notifier(std::shared_ptr<Sink> sink)
        : m_sink(std::move(sink))
    {}
    virtual ~Notifier() = default;

    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(Interface))) {
            *out = static_cast<Interface *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }

protected:
    std::shared_ptr<Sink> m_sink;

private:
    std::atomic<ULONG> m_refs{1};
};

class VolumeNotifier final : public Notifier<IAudioEndpointVolumeCallback>
{
public:
    using Notifier::Notifier;

    HRESULT STDMETHODCALLTYPE OnNotify(PAUDIO_VOLUME_NOTIFICATION_DATA data) override
    {
        if (!data)
            return S_OK;
        CoreAudioVolume::Change change;
        change.level = std::clamp(double(data->fMasterVolume), 0.0, 1.0);
        change.own = IsEqualGUID(data->guidEventContext, m_sink->context) != 0;
        m_sink->deliver(change);
        return S_OK;
    }
};

class DeviceNotifier final : public Notifier<IMMNotificationClient>
{
public:
    using Notifier::Notifier;

    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override
    {
        if (flow != eRender || role != eConsole)
            return S_OK;
        m_sink->replaced = true;
        m_sink->deliver(CoreAudioVolume::Change{});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }
};

template <class T>
void release(T *&object)
{
    if (object)
        object->Release();
    object = nullptr;
}

} // namespace

struct CoreAudioVolume::State
{
    bool comInitialised = false;
    IMMDeviceEnumerator *enumerator = nullptr;
    DeviceNotifier *deviceNotifier = nullptr;
    IAudioEndpointVolume *volume = nullptr;
    VolumeNotifier *volumeNotifier = nullptr;
    std::shared_ptr<Sink> sink = std::make_shared<Sink>();

    void releaseEndpoint()
    {
        if (volume && volumeNotifier)
            volume->UnregisterControlChangeNotify(volumeNotifier);
        release(volumeNotifier);
        release(volume);
    }
};

CoreAudioVolume::CoreAudioVolume(IMMDeviceEnumerator *enumerator)
    : d(std::make_unique<State>())
{
    d->enumerator = enumerator;
    if (enumerator)
        enumerator->AddRef();
    // Marks the changes this object makes, so that they can be told from everybody else's.
    if (FAILED(CoCreateGuid(&d->sink->context)))
        d->sink->context = GUID{0x5f0e7a1c, 0x2b4d, 0x4c3e, {0x9a, 0x61, 0x0d, 0x3b, 0x72, 0x84, 0xe5, 0x19}};
}

CoreAudioVolume::~CoreAudioVolume()
{
    setChangeCallback({});
    close();
}

bool CoreAudioVolume::open()
{
    if (d->volume)
        return true;
    if (!d->comInitialised) {
        // Qt's Windows platform has normally made the UI thread a single-threaded apartment
        // already; this call then only counts one more user. A thread already in the
        // multithreaded apartment (RPC_E_CHANGED_MODE) can use the endpoint just as well.
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (SUCCEEDED(hr))
            d->comInitialised = true;
        else if (hr != RPC_E_CHANGED_MODE) {
            m_error = failure("CoInitializeEx", hr);
            return false;
        }
    }
    HRESULT hr = S_OK;
    if (!d->enumerator) {
        hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                              __uuidof(IMMDeviceEnumerator), reinterpret_cast<void **>(&d->enumerator));
        if (FAILED(hr)) {
            d->enumerator = nullptr;
            m_error = failure("creating the audio device enumerator", hr);
            return false;
        }
    }
    if (!d->deviceNotifier) {
        // Without it a replaced output goes unnoticed until the program restarts: not fatal.
        d->deviceNotifier = new DeviceNotifier(d->sink);
        if (FAILED(d->enumerator->RegisterEndpointNotificationCallback(d->deviceNotifier)))
            release(d->deviceNotifier);
    }
    d->sink->replaced = false;
    IMMDevice *device = nullptr;
    hr = d->enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device);
    if (FAILED(hr) || !device) {
        m_error = hr == E_NOTFOUND ? std::string("no sound output device") : failure("GetDefaultAudioEndpoint", hr);
        return false;
    }
    hr = device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_INPROC_SERVER, nullptr,
                          reinterpret_cast<void **>(&d->volume));
    device->Release();
    if (FAILED(hr) || !d->volume) {
        d->volume = nullptr;
        m_error = failure("activating the endpoint volume", hr);
        return false;
    }
    d->volumeNotifier = new VolumeNotifier(d->sink);
    if (FAILED(d->volume->RegisterControlChangeNotify(d->volumeNotifier)))
        release(d->volumeNotifier);
    m_error.clear();
    return true;
}

bool CoreAudioVolume::isOpen() const
{
    return d->volume != nullptr;
}

void CoreAudioVolume::close()
{
    d->releaseEndpoint();
    if (d->enumerator && d->deviceNotifier)
        d->enumerator->UnregisterEndpointNotificationCallback(d->deviceNotifier);
    release(d->deviceNotifier);
    release(d->enumerator);
    if (d->comInitialised)
        CoUninitialize();
    d->comInitialised = false;
}

bool CoreAudioVolume::reopenIfReplaced()
{
    if (d->sink->replaced.exchange(false)) {
        d->releaseEndpoint();
        return open();
    }
    return d->volume != nullptr;
}

double CoreAudioVolume::level()
{
    if (!reopenIfReplaced())
        return -1;
    float level = 0;
    if (FAILED(d->volume->GetMasterVolumeLevelScalar(&level)))
        return -1;
    return std::clamp(double(level), 0.0, 1.0);
}

bool CoreAudioVolume::setLevel(double level)
{
    if (!std::isfinite(level) || !reopenIfReplaced())
        return false;
    level = std::clamp(level, 0.0, 1.0);
    if (FAILED(d->volume->SetMasterVolumeLevelScalar(float(level), &d->sink->context)))
        return false;
    // Raising the level is meant to be heard, as with the taskbar's own slider.
    if (level > 0) {
        BOOL muted = FALSE;
        if (SUCCEEDED(d->volume->GetMute(&muted)) && muted)
            d->volume->SetMute(FALSE, &d->sink->context);
    }
    return true;
}

void CoreAudioVolume::setChangeCallback(ChangeCallback callback)
{
    std::lock_guard lock(d->sink->mutex);
    d->sink->callback = std::move(callback);
}
