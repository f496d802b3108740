// Checks CoreAudioVolume: a level set is read back, a change made by a second endpoint client
// arrives as a change event (our own changes marked as ours), and a machine without an output
// reports itself unavailable without crashing or hanging. It runs against the system's default
// output (whatever the host has: on a Windows PC the real one) and against a stand-in service.
// Built and run by scripts/check-windows.sh; on Windows it can be run by hand as well.
#include "platform/core_audio/core_audio_volume.h"

#include "fake_core_audio.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const char *what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok)
        ++failures;
}

bool sameLevel(double a, double b)
{
    return std::fabs(a - b) < 0.01;
}

// Collects change events from the audio service's thread.
struct Events
{
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<CoreAudioVolume::Change> changes;

    void add(const CoreAudioVolume::Change &change)
    {
        std::lock_guard lock(mutex);
        changes.push_back(change);
        arrived.notify_all();
    }

    // Waits up to five seconds for an event with `level` whose `own` flag is `own`, and takes
    // it (with everything before it) off the list.
    bool waitFor(double level, bool own)
    {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(5), [&] {
            for (auto it = changes.begin(); it != changes.end(); ++it) {
                if (it->own == own && sameLevel(it->level, level)) {
                    changes.erase(changes.begin(), it + 1);
                    return true;
                }
            }
            return false;
        });
    }
};

// A client that has no output behaves as "unavailable" throughout.
void checkUnavailable(CoreAudioVolume &volume)
{
    check(!volume.error().empty(), "the failure names its reason");
    check(!volume.isOpen(), "an unavailable output is not open");
    check(volume.level() < 0, "reading an unavailable output gives no level");
    check(!volume.setLevel(0.5), "setting an unavailable output fails");
    check(!volume.open(), "opening again fails the same way");
}

// Two clients of one output: levels set are read back, and each hears the other's changes.
void checkClients(CoreAudioVolume &volume, CoreAudioVolume &other, Events &events)
{
    struct Case
    {
        double set, read;
        const char *what;
    };
    const Case cases[] = {
        {0.25, 0.25, "a level set is read back (0.25)"},
        {0.75, 0.75, "a level set is read back (0.75)"},
        {0.0, 0.0, "a level set is read back (0)"},
        {1.0, 1.0, "a level set is read back (1)"},
        {1.7, 1.0, "a level above 1 is clamped to 1"},
        {-0.3, 0.0, "a level below 0 is clamped to 0"},
    };
    for (const Case &c : cases)
        check(volume.setLevel(c.set) && sameLevel(volume.level(), c.read), c.what);
    check(!volume.setLevel(std::nan("")) && sameLevel(volume.level(), 0.0), "a non-finite level is refused");
    check(volume.setLevel(0.3) && events.waitFor(0.3, true), "our own change arrives marked as ours");
    check(other.setLevel(0.6), "the second client sets a level");
    check(events.waitFor(0.6, false), "the first client hears the second one's change, not marked as its own");
    check(sameLevel(volume.level(), 0.6), "the first client reads the second one's level");
}

void checkSystemOutput()
{
    std::printf("-- the system's default output\n");
    // Made before the client whose callback fills it, so that it outlives a change still on its
    // way while the client closes.
    Events events;
    CoreAudioVolume volume;
    volume.setChangeCallback([&](const CoreAudioVolume::Change &change) { events.add(change); });
    if (!volume.open()) {
        std::printf("endpoint: unavailable (%s)\n", volume.error().c_str());
        checkUnavailable(volume);
        return;
    }
    std::printf("endpoint: available\n");
    const double original = volume.level();
    check(original >= 0 && original <= 1, "the current level reads as 0..1");
    CoreAudioVolume other;
    check(other.open(), "a second client opens the same output");
    checkClients(volume, other, events);
    volume.setLevel(original);
}

// The same client logic against a stand-in service, which also plays what a host cannot:
// an output that appears later, a muted output and a replaced default output.
void checkStandInService()
{
    std::printf("-- a stand-in audio service\n");
    fake::Service service;
    auto *enumerator = new fake::Enumerator(service);
    auto *first = new fake::EndpointVolume(service, 0.5f);
    auto *second = new fake::EndpointVolume(service, 0.2f);
    {
        Events events; // before the client, as above
        CoreAudioVolume volume(enumerator);
        volume.setChangeCallback([&](const CoreAudioVolume::Change &change) { events.add(change); });
        check(!volume.open() && volume.error() == "no sound output device", "no output: open fails and says why");
        checkUnavailable(volume);

        enumerator->setDefault(first, true);
        check(events.waitFor(-1, false), "an output appearing is announced");
        check(sameLevel(volume.level(), 0.5), "the output that appeared is read");

        CoreAudioVolume other(enumerator);
        check(other.open(), "a second client opens the same output");
        checkClients(volume, other, events);

        BOOL muted = FALSE;
        first->SetMute(TRUE, nullptr);
        check(volume.setLevel(0.0) && SUCCEEDED(first->GetMute(&muted)) && muted, "setting 0 leaves a muted output muted");
        check(volume.setLevel(0.4) && SUCCEEDED(first->GetMute(&muted)) && !muted, "raising the level unmutes");

        enumerator->setDefault(second, true);
        check(events.waitFor(-1, false), "a replaced default output is announced");
        check(sameLevel(volume.level(), 0.2), "after the replacement the new output is read");
        check(volume.setLevel(0.9), "the new output is set");
        float level = 0;
        check(SUCCEEDED(first->GetMasterVolumeLevelScalar(&level)) && sameLevel(level, 0.4),
              "the replaced output keeps its level");
        check(SUCCEEDED(second->GetMasterVolumeLevelScalar(&level)) && sameLevel(level, 0.9),
              "the level went to the new output");
        check(first->listeners() == 1 && second->listeners() == 1,
              "the client moved its change registration to the new output");
    }

    // The audio service may still be delivering a change when the client goes; the client's
    // callback may capture what is gone by then.
    std::atomic<int> late{0};
    service.hold();
    {
        CoreAudioVolume client(enumerator);
        client.setChangeCallback([&late](const CoreAudioVolume::Change &) { ++late; });
        float level = 0;
        check(client.open() && client.setLevel(0.7) && SUCCEEDED(second->GetMasterVolumeLevelScalar(&level))
                  && sameLevel(level, 0.7),
              "a client sets a level while the service holds the announcement back");
    }
    service.resumeAndWait();
    check(late == 0, "a change still on its way when its client closes reaches nobody");
    check(first->listeners() == 0 && second->listeners() == 0 && enumerator->clients() == 0,
          "closed clients leave no registration behind");
    first->Release();
    second->Release();
    enumerator->Release();
}

} // namespace

int main()
{
    checkSystemOutput();
    checkStandInService();
    std::printf("core audio volume: %d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
