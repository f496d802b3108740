#pragma once

#include <memory>
#include <string>
#include <vector>

// One playback control of an ALSA mixer ("Master" when the card has one, else the first
// control with a playback volume), read and written as a level from 0 to 1.
class AlsaMixer
{
public:
    AlsaMixer();
    ~AlsaMixer();
    AlsaMixer(const AlsaMixer &) = delete;
    AlsaMixer &operator=(const AlsaMixer &) = delete;

    // Opens the mixer of `device`; false (with `error` set) when there is none to open.
    // ALSA's own diagnostics are silenced: a machine without sound is normal here.
    bool open(const std::string &device = "default");
    bool isOpen() const;
    const std::string &error() const { return m_error; }

    // Level of the control's first channel; a negative value when it cannot be read.
    double level() const;
    bool setLevel(double level);

    // Descriptors to watch for readability; after they fire, handleEvents() brings the
    // mixer state up to date (and must run before level() sees an outside change).
    std::vector<int> pollDescriptors() const;
    void handleEvents();

private:
    struct State;
    std::unique_ptr<State> d;
    std::string m_error;
};
