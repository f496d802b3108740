#pragma once

#include <functional>

#include "app/instance_registry.h"
#include "pages/home/schedule_model.h"
#include "utils/event_bus.h"

#include <QVariantMap>

#include <nlohmann/json.hpp>

// The state behind the home screen: the teacher's profile, the week's schedule, the
// background picture carried over from sign-in, the authorised campus label and the state of
// a pending self-update (written by the updater). Loads the schedule once and signs out.
class HomeController : public Controller
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap profile READ profile NOTIFY profileChanged)
    Q_PROPERTY(QVariantList lessonDays READ lessonDays NOTIFY lessonDaysChanged)
    Q_PROPERTY(ScheduleModel *schedule READ schedule CONSTANT)
    Q_PROPERTY(bool scheduleReady READ scheduleReady NOTIFY scheduleReadyChanged)
    // The last "index" call failed (no answer, a refusal, a schedule of the wrong shape): the schedule panel says
    // so and offers retrySchedule(), instead of looking like a day without classes.
    Q_PROPERTY(bool scheduleFailed READ scheduleFailed NOTIFY scheduleFailedChanged)
    // "index" is on its way (the first load or a retry): the schedule panel shows that it is loading.
    Q_PROPERTY(bool scheduleLoading READ scheduleLoading NOTIFY scheduleLoadingChanged)
    // What the failed schedule panel says went wrong, as far as it is known.
    Q_PROPERTY(QString scheduleFailureReason READ scheduleFailureReason NOTIFY scheduleFailedChanged)
    Q_PROPERTY(int bgIndex READ bgIndex NOTIFY bgIndexChanged)
    Q_PROPERTY(QString authorizedSite READ authorizedSite NOTIFY authorizedSiteChanged)
    Q_PROPERTY(QString maskedMobile READ maskedMobile NOTIFY profileChanged)
    Q_PROPERTY(bool hasUpdate READ hasUpdate NOTIFY hasUpdateChanged)
    Q_PROPERTY(QVariantMap versionInfo READ versionInfo NOTIFY versionInfoChanged)
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY isDownloadingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString downloadedMb READ downloadedMb NOTIFY downloadedMbChanged)
    Q_PROPERTY(QString totalMb READ totalMb NOTIFY totalMbChanged)
    Q_PROPERTY(QString apkPath READ apkPath NOTIFY apkPathChanged)
    Q_PROPERTY(bool isDownloadCompleted READ isDownloadCompleted NOTIFY isDownloadCompletedChanged)
    Q_PROPERTY(bool isShow READ isShow NOTIFY isShowChanged)
    // The header's date and time, following the program's clock minute by minute while the screen lives.
    Q_PROPERTY(QString headerDate READ headerDate NOTIFY headerDateChanged)

public:
    using Json = nlohmann::ordered_json;

    explicit HomeController(QObject *parent = nullptr);

    QVariantMap profile() const;
    const Json &profileJson() const { return m_profile; }
    QVariantList lessonDays() const;
    const Json &lessonDaysJson() const { return m_lessonDays; }
    ScheduleModel *schedule() const { return m_schedule; }
    bool scheduleReady() const { return m_scheduleReady; }
    bool scheduleFailed() const { return m_scheduleFailed; }
    bool scheduleLoading() const { return m_scheduleLoading; }
    QString scheduleFailureReason() const { return m_scheduleFailureReason; }
    // The panel's words for a failed "index" answer (a refusal shows the service's own reason).
    static QString failureReasonFor(const Json &result);
    static inline const QString kReasonNetwork = QStringLiteral("网络连接失败，请检查网络后重试");
    static inline const QString kReasonTooLarge = QStringLiteral("课程表数据过大，无法显示，请联系学校管理员");
    static inline const QString kReasonUnreadable = QStringLiteral("课程表数据无法读取，请稍后重试");
    static inline const QString kReasonServer = QStringLiteral("服务暂时不可用，请稍后重试");
    static inline const QString kReasonRefused = QStringLiteral("请稍后重试");
    int bgIndex() const { return m_bgIndex; }
    QString authorizedSite() const { return m_authorizedSite; }
    QString maskedMobile() const;
    bool hasUpdate() const { return m_hasUpdate; }
    QVariantMap versionInfo() const;
    const Json &versionInfoJson() const { return m_versionInfo; }
    bool isDownloading() const { return m_isDownloading; }
    double progress() const { return m_progress; }
    QString downloadedMb() const { return m_downloadedMb; }
    QString totalMb() const { return m_totalMb; }
    QString apkPath() const { return m_apkPath; }
    bool isDownloadCompleted() const { return m_isDownloadCompleted; }
    bool isShow() const { return m_isShow; }
    QString headerDate() const { return m_headerDate; }

    // Reads bgIndex from the arguments of the home route on top, then loads.
    void onStart() override;
    void onClose() override;

    Q_INVOKABLE void getData();
    // Asks for "index" again after a failure; ignored while a call is on its way.
    Q_INVOKABLE void retrySchedule();
    // What getData does with the "index" answer (the service's or a failure map).
    void _applyIndex(const Json &result);
    Q_INVOKABLE void getAuthorize();
    Q_INVOKABLE void logout();
    void exitTick();

    // The home screen's requests.
    Q_INVOKABLE void confirmLogout();
    // Opens the lesson of a schedule row; ignored while the lesson screen is on top.
    Q_INVOKABLE void openLesson(int row);
    // A tap on the update banner: `onButton` for its button, otherwise anywhere else on it.
    Q_INVOKABLE void bannerTapped(bool onButton);
    // Opens the update dialog.
    void showUpdateDialog(const Json &versionInfo);
    // The self-update sits above the home screen and hands in how its dialog is opened.
    static void setUpdateDialogOpener(std::function<void(const Json &)> opener) { s_updateDialogOpener = std::move(opener); }

    // Setters of the update state (the updater and the update dialog).
    // `versionInfo` is the update record as the service sent it, or null for none.
    void updateVersionInfo(bool hasUpdate, const Json &versionInfo);
    void updateDownloadStatus(bool isDownloading);
    void updateProgress(const QString &downloadedMb, const QString &totalMb, double progress);
    void updateApkPath(const QString &apkPath);
    // True once the installer is complete and verified; false again when it turned out unusable.
    void updateDownloadCompleted(bool completed = true);
    void changeIsShow(bool isShow);

    // The header line: "3月14日 星期四  09:05".
    static QString headerDateText(const QDateTime &when);
    // Starts following the clock (the screen's start does): the header and the classes' looks change with it.
    void startClock();
    Q_INVOKABLE QString bgImageFor(int index) const;

signals:
    void profileChanged();
    void lessonDaysChanged();
    void scheduleReadyChanged();
    void scheduleFailedChanged();
    void scheduleLoadingChanged();
    void bgIndexChanged();
    void authorizedSiteChanged();
    void hasUpdateChanged();
    void versionInfoChanged();
    void isDownloadingChanged();
    void progressChanged();
    void downloadedMbChanged();
    void totalMbChanged();
    void apkPathChanged();
    void isDownloadCompletedChanged();
    void isShowChanged();
    void headerDateChanged();

private:
    void setBgIndex(int index);
    void setLessonDays(const Json &days);
    void finishLoading();
    void setScheduleFailed(bool failed, const QString &reason = QString());
    void setScheduleLoading(bool loading);
    // Reads the clock: a new minute renews the header and the classes' running and over looks.
    void followClock();
    Scheduler::TimerId m_clock = 0;

    Json m_profile = Json::object();
    Json m_lessonDays = Json::array();
    ScheduleModel *m_schedule;
    bool m_scheduleReady = false;
    bool m_scheduleFailed = false;
    bool m_scheduleLoading = false;
    QString m_scheduleFailureReason;
    int m_bgIndex = 0;
    QString m_authorizedSite;
    bool m_hasUpdate = false;
    Json m_versionInfo;
    bool m_isDownloading = false;
    double m_progress = 0;
    QString m_downloadedMb = QStringLiteral("0");
    QString m_totalMb = QStringLiteral("0");
    QString m_apkPath;
    bool m_isDownloadCompleted = false;
    bool m_isShow = false;
    QString m_headerDate;
    qint64 m_minute = -1;
    // The label stored by the sign-in after this screen read the setting.
    EventBus::Subscription m_siteStored;

    static inline std::function<void(const Json &)> s_updateDialogOpener;
};

// The home screen's route ("home") and QML types; the program calls it once at start-up.
void registerHomeScreen();
