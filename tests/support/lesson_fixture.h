// A lesson controller as the lesson screen makes one, for tests without a window: on the manual scheduler, its player
// a FakePlayer, given a lesson reply. A test class derives from it (after QObject), starts the lesson in init() and
// ends it in cleanup(), after deleting whatever it attached to the controller.
#pragma once

#include "fake_player.h"
#include "pages/video/video_controller.h"
#include "utils/scheduler.h"

#include <QPointer>

#include <nlohmann/json.hpp>

class LessonFixture
{
protected:
    // False when the controller refuses the reply. The player's calls so far (the playlist's opening) are cleared.
    bool startLesson(const nlohmann::ordered_json &reply)
    {
        m_time = new ScopedManualScheduler;
        m_controller = new VideoPageController([this](QObject *parent) {
            auto *p = new FakePlayer(parent);
            m_player = p;
            return p;
        });
        if (!m_controller->applyLessonReply(reply))
            return false;
        m_player->clearCalls();
        return true;
    }
    void endLesson()
    {
        delete m_controller;
        m_controller = nullptr;
        delete m_time;
        m_time = nullptr;
    }
    void advance(qint64 ms) { m_time->scheduler.advance(ms); }
    // A rule that places things on the screen (the tool overlay, the page gestures), on the design surface: 1920 × 1080
    // with the catalog panel 400 wide.
    template <class Rule>
    static void placeOnDesignSurface(Rule *rule)
    {
        rule->setScreenWidth(1920);
        rule->setScreenHeight(1080);
        rule->setPanelWidth(400);
    }

    ScopedManualScheduler *m_time = nullptr;
    VideoPageController *m_controller = nullptr;
    QPointer<FakePlayer> m_player;
};
