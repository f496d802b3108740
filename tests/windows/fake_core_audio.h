// A stand-in for the Windows audio service, for the checks of CoreAudioVolume where the host
// (wine) has no endpoint or only a stub of one. It behaves as documented for the real service:
// each endpoint keeps one master level shared by all its clients, and every change is announced
// to every registered client on a thread of the service, carrying the changer's context GUID;
// replacing the default output is announced to every registered enumerator client.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX // std::min / std::max, not the SDK's macros
#endif
#include <windows.h>

#include <endpointvolume.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fake {

// The service's notification thread: announcements run in order, off the caller's thread.
class Service
{
public:
    Service()
        : m_thread([this] { run(); })
    {}
    ~Service()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_held = false;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_all();
    }
    // From now on announcements wait undelivered, as a late one would: a client can go while
    // its notification is still on the way.
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    // Delivers what was held back and returns once all of it has been delivered.
    void resumeAndWait()
    {
        std::unique_lock lock(m_mutex);
        m_held = false;
        m_wake.notify_all();
        m_idle.wait(lock, [this] { return m_jobs.empty() && !m_running; });
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || (!m_held && !m_jobs.empty()); });
            if (m_jobs.empty())
                return;
            {
                auto job = std::move(m_jobs.front());
                m_jobs.pop_front();
                m_running = true;
                lock.unlock();
                job();
            }
            lock.lock();
            m_running = false;
            m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_stop = false;
    bool m_held = false;
    bool m_running = false;
    std::thread m_thread;
};

template <class Interface>
class Unknown : public Interface
{
public:
    virtual ~Unknown() = default;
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
        if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(Interface))) {
            *out = static_cast<Interface *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }

private:
    std::atomic<ULONG> m_refs{1};
};

class EndpointVolume final : public Unknown<IAudioEndpointVolume>
{
public:
    explicit EndpointVolume(Service &service, float level)
        : m_service(service)
        , m_level(level)
    {}

    // Callbacks registered and not yet unregistered.
    size_t listeners()
    {
        std::lock_guard lock(m_mutex);
        return m_callbacks.size();
    }

    HRESULT STDMETHODCALLTYPE RegisterControlChangeNotify(IAudioEndpointVolumeCallback *callback) override
    {
        std::lock_guard lock(m_mutex);
        callback->AddRef();
        m_callbacks.push_back(callback);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterControlChangeNotify(IAudioEndpointVolumeCallback *callback) override
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find(m_callbacks.begin(), m_callbacks.end(), callback);
        if (it == m_callbacks.end())
            return E_INVALIDARG;
        (*it)->Release();
        m_callbacks.erase(it);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(float level, LPCGUID context) override
    {
        if (level < 0 || level > 1)
            return E_INVALIDARG;
        std::lock_guard lock(m_mutex);
        m_level = level;
        announce(context);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(float *level) override
    {
        std::lock_guard lock(m_mutex);
        *level = m_level;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMute(BOOL mute, LPCGUID context) override
    {
        std::lock_guard lock(m_mutex);
        m_muted = mute;
        announce(context);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMute(BOOL *mute) override
    {
        std::lock_guard lock(m_mutex);
        *mute = m_muted;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetChannelCount(UINT *count) override { return *count = 2, S_OK; }
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevel(float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevel(float *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevel(UINT, float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevelScalar(UINT, float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevel(UINT, float *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevelScalar(UINT, float *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVolumeStepInfo(UINT *, UINT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepUp(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepDown(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVolumeRange(float *, float *, float *) override { return E_NOTIMPL; }

private:
    // Called with m_mutex held; the announcement itself runs on the service's thread.
    void announce(LPCGUID context)
    {
        AUDIO_VOLUME_NOTIFICATION_DATA data{};
        data.guidEventContext = context ? *context : GUID{};
        data.bMuted = m_muted;
        data.fMasterVolume = m_level;
        data.nChannels = 1;
        data.afChannelVolumes[0] = m_level;
        for (IAudioEndpointVolumeCallback *callback : m_callbacks) {
            callback->AddRef();
            m_service.post([callback, data]() mutable {
                callback->OnNotify(&data);
                callback->Release();
            });
        }
    }

    Service &m_service;
    std::mutex m_mutex;
    float m_level;
    BOOL m_muted = FALSE;
    std::vector<IAudioEndpointVolumeCallback *> m_callbacks;
};

class Device final : public Unknown<IMMDevice>
{
public:
    explicit Device(EndpointVolume *volume)
        : m_volume(volume)
    {
        m_volume->AddRef();
    }
    ~Device() override { m_volume->Release(); }

    HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD, PROPVARIANT *, void **out) override
    {
        return m_volume->QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetState(DWORD *state) override { return *state = DEVICE_STATE_ACTIVE, S_OK; }

private:
    EndpointVolume *m_volume;
};

class Enumerator final : public Unknown<IMMDeviceEnumerator>
{
public:
    explicit Enumerator(Service &service)
        : m_service(service)
    {}
    ~Enumerator() override { setDefault(nullptr, false); }

    // Makes `volume` the default output (none with nullptr); `announce` tells the clients.
    void setDefault(EndpointVolume *volume, bool announce)
    {
        std::lock_guard lock(m_mutex);
        if (volume)
            volume->AddRef();
        if (m_default)
            m_default->Release();
        m_default = volume;
        if (!announce)
            return;
        for (IMMNotificationClient *client : m_clients) {
            client->AddRef();
            m_service.post([client] {
                client->OnDefaultDeviceChanged(eRender, eConsole, L"fake");
                client->Release();
            });
        }
    }
    size_t clients()
    {
        std::lock_guard lock(m_mutex);
        return m_clients.size();
    }

    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole, IMMDevice **device) override
    {
        std::lock_guard lock(m_mutex);
        *device = nullptr;
        if (flow != eRender || !m_default)
            return E_NOTFOUND;
        *device = new Device(m_default);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient *client) override
    {
        std::lock_guard lock(m_mutex);
        client->AddRef();
        m_clients.push_back(client);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient *client) override
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find(m_clients.begin(), m_clients.end(), client);
        if (it == m_clients.end())
            return E_INVALIDARG;
        (*it)->Release();
        m_clients.erase(it);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow, DWORD, IMMDeviceCollection **) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR, IMMDevice **) override { return E_NOTIMPL; }

private:
    Service &m_service;
    std::mutex m_mutex;
    EndpointVolume *m_default = nullptr;
    std::vector<IMMNotificationClient *> m_clients;
};

} // namespace fake
