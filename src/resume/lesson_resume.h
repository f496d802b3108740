#pragma once

#include "resume/lesson_place.h"
#include "resume/place_writer.h"

#include <QObject>
#include <QPointer>

#include <optional>

class CustomDialog;
class HomeController;
class LessonPlaceRecorder;
class VideoPageController;

// A crash or a power cut costs the teacher one tap. While a lesson is open its place is written beside the settings;
// the teacher leaving the lesson, or the program closed normally, removes it again. Should the program end without
// either (a crash, a kill, Windows restarting for its updates, the power going), the next time the same teacher
// signs in and the schedule has loaded, the home screen asks "继续上次的课程？" with the class and the lesson;
// "继续" opens that lesson on the segment, and for a video at the position, it had reached.
class LessonResume : public QObject
{
    Q_OBJECT
public:
    static LessonResume *instance();

    // Follows the screens' controllers and the program's end. Called once, when the screens are registered.
    void start();

    PlaceWriter &writer() { return m_writer; }
    // The dialog on show now, if any (tests).
    CustomDialog *offerDialog() const;

private:
    explicit LessonResume(QObject *parent = nullptr);
    void onControllersChanged(const QString &typeName);
    void watchHome(HomeController *home);
    void considerOffer();
    void offer(const LessonPlace &place, const nlohmann::ordered_json &entry);
    void watchLesson(VideoPageController *lesson);
    void onLessonLoaded();
    void onLessonClosed();

    PlaceWriter m_writer;
    bool m_started = false;
    // Windows is ending the session (a restart for updates): what is open stays as it is.
    bool m_sessionEnding = false;

    QPointer<HomeController> m_home;
    bool m_offerConsidered = false;
    QPointer<CustomDialog> m_dialog;
    // Where the lesson now being opened from the offer is to go back to.
    std::optional<LessonPlace> m_returnTo;

    QPointer<VideoPageController> m_lesson;
    QPointer<LessonPlaceRecorder> m_recorder;
};

// Starts LessonResume; registerScreens() calls it.
void registerLessonResume();
