#include "platform/alsa_mixer/alsa_mixer.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>

namespace {

void silentErrorHandler(const char *, int, const char *, int, const char *, ...) {}

} // namespace

struct AlsaMixer::State
{
    snd_mixer_t *mixer = nullptr;
    snd_mixer_elem_t *element = nullptr;
    long min = 0;
    long max = 0;
};

AlsaMixer::AlsaMixer()
    : d(std::make_unique<State>())
{}

AlsaMixer::~AlsaMixer()
{
    if (d->mixer)
        snd_mixer_close(d->mixer);
}

bool AlsaMixer::open(const std::string &device)
{
    if (d->mixer)
        return d->element != nullptr;
    snd_lib_error_set_handler(&silentErrorHandler);

    int rc = snd_mixer_open(&d->mixer, 0);
    if (rc < 0) {
        d->mixer = nullptr;
        m_error = std::string("snd_mixer_open: ") + snd_strerror(rc);
        return false;
    }
    auto fail = [this](const char *what, int code) {
        m_error = std::string(what) + ": " + snd_strerror(code);
        snd_mixer_close(d->mixer);
        d->mixer = nullptr;
        return false;
    };
    if ((rc = snd_mixer_attach(d->mixer, device.c_str())) < 0)
        return fail("snd_mixer_attach", rc);
    if ((rc = snd_mixer_selem_register(d->mixer, nullptr, nullptr)) < 0)
        return fail("snd_mixer_selem_register", rc);
    if ((rc = snd_mixer_load(d->mixer)) < 0)
        return fail("snd_mixer_load", rc);

    snd_mixer_elem_t *first = nullptr;
    for (snd_mixer_elem_t *e = snd_mixer_first_elem(d->mixer); e; e = snd_mixer_elem_next(e)) {
        if (!snd_mixer_selem_is_active(e) || !snd_mixer_selem_has_playback_volume(e))
            continue;
        if (!first)
            first = e;
        if (std::string(snd_mixer_selem_get_name(e)) == "Master") {
            first = e;
            break;
        }
    }
    if (!first) {
        m_error = "no playback volume control on " + device;
        snd_mixer_close(d->mixer);
        d->mixer = nullptr;
        return false;
    }
    d->element = first;
    snd_mixer_selem_get_playback_volume_range(first, &d->min, &d->max);
    return true;
}

bool AlsaMixer::isOpen() const
{
    return d->element != nullptr;
}

double AlsaMixer::level() const
{
    if (!d->element || d->max <= d->min)
        return -1;
    long value = 0;
    if (snd_mixer_selem_get_playback_volume(d->element, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0)
        return -1;
    return std::clamp(double(value - d->min) / double(d->max - d->min), 0.0, 1.0);
}

bool AlsaMixer::setLevel(double level)
{
    if (!d->element || d->max <= d->min || !std::isfinite(level))
        return false;
    level = std::clamp(level, 0.0, 1.0);
    const long value = d->min + std::lround(level * double(d->max - d->min));
    return snd_mixer_selem_set_playback_volume_all(d->element, value) >= 0;
}

std::vector<int> AlsaMixer::pollDescriptors() const
{
    std::vector<int> fds;
    if (!d->mixer)
        return fds;
    const int count = snd_mixer_poll_descriptors_count(d->mixer);
    if (count <= 0)
        return fds;
    std::vector<pollfd> polls(static_cast<size_t>(count));
    const int filled = snd_mixer_poll_descriptors(d->mixer, polls.data(), unsigned(count));
    for (int i = 0; i < filled; ++i)
        fds.push_back(polls[size_t(i)].fd);
    return fds;
}

void AlsaMixer::handleEvents()
{
    if (d->mixer)
        snd_mixer_handle_events(d->mixer);
}
