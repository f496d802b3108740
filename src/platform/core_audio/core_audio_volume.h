#pragma once

#include <functional>
#include <memory>
#include <string>

struct IMMDeviceEnumerator;

// The master volume of the default sound output (the default render endpoint of the console
// role, the one the taskbar's volume control shows), read and written as a level from 0 to 1.
//
// Every method is called on one thread, the one that opened it (the UI thread). COM is
// initialised there by open() if nobody did so before, and released again on close.
// Change notifications arrive on a thread of the audio service and are handed to the callback
// on that thread; the callback must not call back into this object.
class CoreAudioVolume
{
public:
    struct Change
    {
        // The new level; negative when the default output itself was replaced (a display with
        // speakers plugged in): the next level() reads the new output.
        double level = -1;
        // The change came from this object's own setLevel().
        bool own = false;
    };
    using ChangeCallback = std::function<void(const Change &)>;

    // Normally the system's device enumerator is created by open(); a test may hand in its own
    // (a reference is taken) to play the audio service.
    explicit CoreAudioVolume(IMMDeviceEnumerator *enumerator = nullptr);
    ~CoreAudioVolume();
    CoreAudioVolume(const CoreAudioVolume &) = delete;
    CoreAudioVolume &operator=(const CoreAudioVolume &) = delete;

    // Opens the default output; false (with `error` set) when there is none, e.g. on a PC
    // without a sound device or with every output disabled.
    bool open();
    bool isOpen() const;
    void close();
    const std::string &error() const { return m_error; }

    // The master level; a negative value when it cannot be read.
    double level();
    // Clamps to [0, 1]; a non-finite level is refused.
    bool setLevel(double level);

    // Replaces the callback; safe while notifications are being delivered.
    void setChangeCallback(ChangeCallback callback);

private:
    bool reopenIfReplaced();

    struct State;
    std::unique_ptr<State> d;
    std::string m_error;
};
