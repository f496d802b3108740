#include "pages/home/home_controller.h"

#include "app/loading_overlay.h"
#include "app/navigator.h"
#include "components/custom_dialog.h"
#include "entity/json_convert_content.h"
#include "entity/lesson_route.h"
#include "utils/agent.h"
#include "utils/date_util.h"
#include "utils/json_variant.h"
#include "utils/storage_service.h"
#include "utils/usage_ticks.h"

#include <QDebug>
#include <QQmlEngine>

HomeController::HomeController(QObject *parent)
    : Controller(parent)
    , m_schedule(new ScheduleModel(this))
{}

QVariantMap HomeController::profile() const
{
    return jsonToVariant(m_profile).toMap();
}

QVariantList HomeController::lessonDays() const
{
    return jsonToVariant(m_lessonDays).toList();
}

QString HomeController::maskedMobile() const
{
    return ScheduleRules::maskPhone(ScheduleRules::text(m_profile, "mobile"));
}

QVariantMap HomeController::versionInfo() const
{
    return m_versionInfo.is_object() ? jsonToVariant(m_versionInfo).toMap() : QVariantMap();
}

void HomeController::onStart()
{
    const Route *top = Navigator::instance()->top();
    if (top && top->nameOrEmpty() == QLatin1String("home"))
        setBgIndex(jsonConvert.convertField<int>(top->arguments, "bgIndex").value_or(0));
    getData();
    getAuthorize();
    startClock();
    // On the first sign-in on a machine the setting is read here before the campus answer has stored it.
    m_siteStored = eventBus().on<SiteLabelStored>([this](const SiteLabelStored &) { getAuthorize(); });
}

void HomeController::startClock()
{
    if (m_clock)
        Scheduler::instance()->cancel(m_clock);
    followClock();
    // Read every second rather than woken once a minute: a wall clock set anew or a machine back from sleep shows
    // the right minute within a second, not up to a minute later.
    m_clock = Scheduler::instance()->periodic(1000, this, [this] { followClock(); });
}

void HomeController::followClock()
{
    const QDateTime now = Scheduler::instance()->now();
    const qint64 minute = now.toSecsSinceEpoch() / 60;
    if (minute == m_minute)
        return;
    m_minute = minute;
    const QString header = headerDateText(now);
    if (header != m_headerDate) {
        m_headerDate = header;
        emit headerDateChanged();
    }
    m_schedule->refreshTimes();
}

void HomeController::onClose()
{
    m_siteStored.cancel();
    qDebug().noquote() << "首页销毁";
}

void HomeController::setBgIndex(int index)
{
    // Six pictures; anything else falls back to the first.
    const int bounded = index >= 0 && index < 6 ? index : 0;
    if (bounded == m_bgIndex)
        return;
    m_bgIndex = bounded;
    emit bgIndexChanged();
}

QString HomeController::bgImageFor(int index) const
{
    static const QStringList images = {QStringLiteral("home_bg.png"),   QStringLiteral("home_bg_1.png"),
                                       QStringLiteral("home_bg_2.png"), QStringLiteral("home_bg_3.png"),
                                       QStringLiteral("home_bg_4.png"), QStringLiteral("home_bg_5.png")};
    return QStringLiteral("image://wall/assets/images/") + images.value(index, images.first());
}

void HomeController::setLessonDays(const Json &days)
{
    if (days == m_lessonDays)
        return;
    m_lessonDays = days;
    m_schedule->setDays(m_lessonDays);
    emit lessonDaysChanged();
}

void HomeController::finishLoading()
{
    if (m_scheduleReady)
        return;
    m_scheduleReady = true;
    emit scheduleReadyChanged();
}

void HomeController::setScheduleFailed(bool failed, const QString &reason)
{
    const QString text = failed ? reason : QString();
    if (m_scheduleFailed == failed && m_scheduleFailureReason == text)
        return;
    m_scheduleFailed = failed;
    m_scheduleFailureReason = text;
    emit scheduleFailedChanged();
}

void HomeController::setScheduleLoading(bool loading)
{
    if (m_scheduleLoading == loading)
        return;
    m_scheduleLoading = loading;
    emit scheduleLoadingChanged();
}

QString HomeController::failureReasonFor(const Json &result)
{
    switch (Agent::failureCause(result)) {
    case Agent::FailureCause::TooLarge:
        return kReasonTooLarge;
    case Agent::FailureCause::Unreadable:
        return kReasonUnreadable;
    case Agent::FailureCause::ServerError:
        return kReasonServer;
    case Agent::FailureCause::Refused: {
        const auto message = result.find("errmsg");
        if (message != result.end() && message->is_string()) {
            const QString text = QString::fromStdString(message->get<std::string>()).trimmed();
            if (!text.isEmpty())
                return text;
        }
        return kReasonRefused;
    }
    case Agent::FailureCause::Network:
    case Agent::FailureCause::Duplicate:
        return kReasonNetwork;
    case Agent::FailureCause::None:
        break;
    }
    // An answer that came but is of the wrong shape for a schedule.
    return kReasonUnreadable;
}

void HomeController::retrySchedule()
{
    if (!m_scheduleFailed || agent().isPending(QStringLiteral("index")))
        return;
    setScheduleFailed(false);
    getData();
}

void HomeController::getData()
{
    setScheduleLoading(true);
    agent().asyncCall(QStringLiteral("index"), Json::object(), this,
                      [this](const Json &result) { _applyIndex(result); });
}

void HomeController::_applyIndex(const Json &result)
{
    // Any failure map counts, the client's own ("errno" -1: no answer, cut, too large, too late) included.
    bool failed = result.is_object() && result.contains("errno");
    try {
        if (Agent::isRefusal(result)) {
            qDebug().noquote() << "首页数据===" + QString::fromStdString(result.dump());
        } else if (failed) {
            // The client's own failure, already in its log.
        } else if (result.is_object()) {
            // A part of the wrong shape is left out; the other part still shows.
            const auto profile = result.find("profile");
            if (profile != result.end() && !profile->is_null()) {
                if (!profile->is_object())
                    qDebug().noquote() << "计费数据异常: profile is not a map: " +
                                              QString::fromStdString(JsonConvert::describe(*profile));
                else if (*profile != m_profile) {
                    m_profile = *profile;
                    emit profileChanged();
                }
            }
            const auto lessons = result.find("lessons");
            if (lessons != result.end() && !lessons->is_null()) {
                if (!lessons->is_array()) {
                    failed = true;
                    qDebug().noquote() << "计费数据异常: lessons is not a list: " +
                                              QString::fromStdString(JsonConvert::describe(*lessons));
                } else {
                    // Cleared, then refilled: each is a change the screen follows.
                    setLessonDays(Json::array());
                    setLessonDays(*lessons);
                }
            }
        } else if (!result.is_null()) {
            throw std::runtime_error("unexpected result: " + JsonConvert::describe(result));
        }
    } catch (const std::exception &e) {
        failed = true;
        qDebug().noquote() << "计费数据异常: " + QString::fromUtf8(e.what());
    }
    setScheduleFailed(failed, failureReasonFor(result));
    setScheduleLoading(false);
    finishLoading();
}

void HomeController::getAuthorize()
{
    const QString site = StorageService::getString(QStringLiteral("site")).value_or(QString());
    if (site == m_authorizedSite)
        return;
    m_authorizedSite = site;
    emit authorizedSiteChanged();
}

void HomeController::logout()
{
    agent().asyncCall(QStringLiteral("logout"), Json::object(), this, [this](const Json &result) {
        try {
            if (Agent::isRefusal(result)) {
                qDebug().noquote() << QString::fromStdString(result.dump());
                return;
            }
            Navigator::instance()->replaceAll(QStringLiteral("login"));
            exitTick();
        } catch (const std::exception &e) {
            qDebug().noquote() << "计费数据异常: " + QString::fromUtf8(e.what());
        }
    });
}

void HomeController::exitTick()
{
    UsageTicks::homeExitTick();
}

void HomeController::confirmLogout()
{
    QPointer<HomeController> self(this);
    showCustomDialog(QStringLiteral("取消"), QStringLiteral("确定退出登录吗？"), [self]() {
        if (self)
            self->logout();
    });
}

void HomeController::openLesson(int row)
{
    if (Navigator::instance()->topName() == QLatin1String("video"))
        return;
    const Json lesson = m_schedule->lessonAt(row);
    if (!lesson.is_object())
        return;
    // The indicator goes up with the tap and names the lesson, so a slow load shows what is coming.
    LoadingOverlay::instance()->show(m_schedule->data(m_schedule->index(row), ScheduleModel::TitleRole).toString());
    Navigator::instance()->pushNamed(QStringLiteral("video"), LessonRoute::argumentsFrom(lesson));
}

void HomeController::bannerTapped(bool onButton)
{
    // "Done" is an installer that is complete and verified, not a progress bar at its end (a download whose
    // check or move failed also reached 1).
    if (onButton) {
        // The screen is mounted as long as its controller is registered.
        if (m_isDownloadCompleted && !m_isShow)
            showUpdateDialog(m_versionInfo);
        return;
    }
    if (!m_isDownloadCompleted && !m_isShow)
        showUpdateDialog(m_versionInfo);
}

void HomeController::showUpdateDialog(const Json &versionInfo)
{
    if (s_updateDialogOpener)
        s_updateDialogOpener(versionInfo);
}

void HomeController::updateVersionInfo(bool hasUpdate, const Json &versionInfo)
{
    if (m_hasUpdate != hasUpdate) {
        m_hasUpdate = hasUpdate;
        emit hasUpdateChanged();
    }
    if (m_versionInfo != versionInfo) {
        m_versionInfo = versionInfo;
        emit versionInfoChanged();
    }
}

void HomeController::updateDownloadStatus(bool isDownloading)
{
    if (m_isDownloading == isDownloading)
        return;
    m_isDownloading = isDownloading;
    emit isDownloadingChanged();
}

void HomeController::updateProgress(const QString &downloadedMb, const QString &totalMb, double progress)
{
    if (m_progress != progress) {
        m_progress = progress;
        emit progressChanged();
    }
    if (m_downloadedMb != downloadedMb) {
        m_downloadedMb = downloadedMb;
        emit downloadedMbChanged();
    }
    if (m_totalMb != totalMb) {
        m_totalMb = totalMb;
        emit totalMbChanged();
    }
}

void HomeController::updateApkPath(const QString &apkPath)
{
    if (m_apkPath == apkPath)
        return;
    m_apkPath = apkPath;
    emit apkPathChanged();
}

void HomeController::updateDownloadCompleted(bool completed)
{
    if (m_isDownloadCompleted == completed)
        return;
    m_isDownloadCompleted = completed;
    emit isDownloadCompletedChanged();
}

void HomeController::changeIsShow(bool isShow)
{
    if (m_isShow == isShow)
        return;
    m_isShow = isShow;
    emit isShowChanged();
}

QString HomeController::headerDateText(const QDateTime &when)
{
    const QDate d = when.date();
    return QString::number(d.month()) + QStringLiteral("月") + QString::number(d.day()) + QStringLiteral("日 ") +
           DateUtil::weekDayFromDateTime(d) + QStringLiteral("  ") + when.toString(QStringLiteral("HH:mm"));
}

void registerHomeScreen()
{
    Navigator::registerRoute(QStringLiteral("home"), QUrl(QStringLiteral("qrc:/qml/pages/home/HomePage.qml")));
    InstanceRegistry::registerFactory(QStringLiteral("HomeController"), [] { return new HomeController; });
    qmlRegisterUncreatableType<HomeController>("Quorin", 1, 0, "HomeController", QStringLiteral("from Registry"));
    qmlRegisterUncreatableType<ScheduleModel>("Quorin", 1, 0, "ScheduleModel", QStringLiteral("from HomeController"));
    qmlRegisterType<ScheduleScroller>("Quorin", 1, 0, "ScheduleScroller");
}
