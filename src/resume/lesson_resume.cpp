#include "resume/lesson_resume.h"

#include "app/instance_registry.h"
#include "app/navigator.h"
#include "components/custom_dialog.h"
#include "entity/lesson_route.h"
#include "pages/home/home_controller.h"
#include "pages/video/video_controller.h"
#include "resume/lesson_place_recorder.h"
#include "resume/resume_offer.h"
#include "utils/scheduler.h"
#include "utils/storage_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QSessionManager>

namespace {
const QString kHome = QStringLiteral("HomeController");
const QString kLesson = QStringLiteral("VideoPageController");
} // namespace

LessonResume *LessonResume::instance()
{
    static LessonResume resume;
    return &resume;
}

LessonResume::LessonResume(QObject *parent) : QObject(parent) {}

CustomDialog *LessonResume::offerDialog() const
{
    return m_dialog;
}

void LessonResume::start()
{
    if (m_started)
        return;
    m_started = true;
    connect(InstanceRegistry::instance(), &InstanceRegistry::changed, this, &LessonResume::onControllersChanged);
    // The program is started before the window exists; its end is followed once there is an application.
    auto followTheEnd = [this] {
        auto *app = QCoreApplication::instance();
        if (!app)
            return;
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            // Closed normally: nothing to go on with next time. A session that ends keeps its place.
            if (!m_sessionEnding)
                m_writer.clear();
            m_writer.waitForDone();
        });
        if (auto *gui = qobject_cast<QGuiApplication *>(app)) {
            connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) {
                m_sessionEnding = true;
                m_writer.waitForDone();
            });
        }
    };
    if (QCoreApplication::instance())
        followTheEnd();
    else
        QMetaObject::invokeMethod(this, followTheEnd, Qt::QueuedConnection);
}

void LessonResume::onControllersChanged(const QString &typeName)
{
    if (typeName == kHome) {
        auto *home = InstanceRegistry::instance()->find<HomeController>();
        if (home != m_home)
            watchHome(home);
    } else if (typeName == kLesson) {
        auto *lesson = InstanceRegistry::instance()->find<VideoPageController>();
        if (lesson == m_lesson)
            return;
        if (m_lesson || m_recorder)
            onLessonClosed();
        if (lesson)
            watchLesson(lesson);
    }
}

// ---- the offer ----

void LessonResume::watchHome(HomeController *home)
{
    if (m_home)
        disconnect(m_home, nullptr, this, nullptr);
    m_home = home;
    // One offer per sign-in: the home screen lives from the sign-in to the sign-out.
    m_offerConsidered = false;
    if (!home)
        return;
    connect(home, &HomeController::scheduleReadyChanged, this, &LessonResume::considerOffer);
    connect(home, &HomeController::scheduleFailedChanged, this, &LessonResume::considerOffer);
    connect(home, &HomeController::lessonDaysChanged, this, &LessonResume::considerOffer);
    considerOffer();
}

void LessonResume::considerOffer()
{
    // Only a schedule that has come can tell whether the lesson is still there.
    if (m_offerConsidered || !m_home || !m_home->scheduleReady() || m_home->scheduleFailed())
        return;
    m_offerConsidered = true;
    m_writer.waitForDone();
    m_writer.file().removeLeftovers();
    const auto place = m_writer.file().read();
    if (!place) {
        m_writer.clear();
        return;
    }
    const qint64 teacher = StorageService::getInt(QStringLiteral("loginId")).value_or(0);
    const auto decision = ResumeOffer::decide(*place, teacher, Scheduler::instance()->now().toMSecsSinceEpoch(),
                                              m_home->lessonDaysJson());
    switch (decision.verdict) {
    case ResumeOffer::Verdict::Offer:
        offer(*place, decision.entry);
        break;
    case ResumeOffer::Verdict::OtherTeacher:
        break;
    case ResumeOffer::Verdict::TooOld:
    case ResumeOffer::Verdict::NotInSchedule:
        qDebug().noquote() << "上次的课程不再提供继续";
        m_writer.clear();
        break;
    }
}

void LessonResume::offer(const LessonPlace &place, const nlohmann::ordered_json &entry)
{
    auto confirmed = std::make_shared<bool>(false);
    CustomDialog *dialog = showCustomDialog(QStringLiteral("不用了"), ResumeOffer::question(entry),
                                            [confirmed] { *confirmed = true; }, true, false, QStringLiteral("继续"));
    m_dialog = dialog;
    const nlohmann::ordered_json arguments = LessonRoute::argumentsFrom(entry);
    connect(dialog, &CustomDialog::closed, this, [this, dialog, confirmed, place, arguments] {
        if (*confirmed) {
            // Opened once the dialog has gone, over the home screen as a tap on the class would.
            m_returnTo = place;
            if (Navigator::instance()->topName() != QLatin1String("video"))
                Navigator::instance()->pushNamed(QStringLiteral("video"), arguments);
        } else if (dialog->isClosing()) {
            // "不用了" (or the dialog closed by the teacher): nothing to go on with. A dialog swept away with its
            // screen (the service ending the session) leaves the place for the next sign-in.
            m_writer.clear();
        }
    });
}

// ---- the open lesson ----

void LessonResume::watchLesson(VideoPageController *lesson)
{
    m_lesson = lesson;
    m_recorder = new LessonPlaceRecorder(lesson, m_writer, lesson);
    connect(lesson, &VideoPageController::loadStateChanged, this, &LessonResume::onLessonLoaded);
}

void LessonResume::onLessonLoaded()
{
    if (!m_lesson || m_lesson->loadState() != LessonContent::Loaded || !m_recorder)
        return;
    if (m_returnTo) {
        const LessonPlace place = *m_returnTo;
        m_returnTo.reset();
        if (!returnToPlace(*m_lesson, place))
            qDebug().noquote() << "上次的课程与打开的课程不同";
    }
    m_recorder->start();
}

void LessonResume::onLessonClosed()
{
    if (m_lesson)
        disconnect(m_lesson, nullptr, this, nullptr);
    delete m_recorder;
    m_lesson = nullptr;
    m_returnTo.reset();
    // The teacher left the lesson (or the program is closing normally): its place goes with it.
    if (!m_sessionEnding)
        m_writer.clear();
}

void registerLessonResume()
{
    LessonResume::instance()->start();
}
