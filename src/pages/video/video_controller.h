#pragma once

#include "app/instance_registry.h"
#include "pages/video/drawing_board.h"
#include "pages/video/gestures/lesson_gesture_target.h"
#include "pages/video/video_entry_recovery.h"
#include "platform/player.h"
#include "utils/scheduler.h"

#include <QPointF>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

// The one state holder of an open lesson: the lesson record turned into the catalog and the flat segment list,
// the current segment and view, the two playlists and the player, the tool ring / catalog / timer panels and the
// question activity. Every view of the lesson screen finds it in the instance registry.
class VideoPageController : public Controller, public LessonGestureTarget
{
    Q_OBJECT
    Q_INTERFACES(LessonGestureTarget)
    Q_PROPERTY(QVariantList catalogList READ catalogList NOTIFY catalogListChanged)
    Q_PROPERTY(QVariantList segments READ segments NOTIFY segmentsChanged)
    Q_PROPERTY(QVariantList members READ members NOTIFY membersChanged)
    Q_PROPERTY(int seekIndex READ seekIndex WRITE setSeekIndex NOTIFY seekIndexChanged)
    Q_PROPERTY(int dirext READ dirext WRITE setDirext NOTIFY dirextChanged)
    Q_PROPERTY(int videoStaus READ videoStaus WRITE setVideoStaus NOTIFY videoStausChanged)
    Q_PROPERTY(bool isPPT READ isPPT WRITE setIsPPT NOTIFY isPPTChanged)
    Q_PROPERTY(QString imageUrl READ imageUrl WRITE setImageUrl NOTIFY imageUrlChanged)
    Q_PROPERTY(QStringList videoUrls READ videoUrls NOTIFY videoUrlsChanged)
    Q_PROPERTY(QStringList sdVideoUrls READ sdVideoUrls NOTIFY sdVideoUrlsChanged)
    Q_PROPERTY(bool isHD READ isHD NOTIFY isHDChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool showPlayButton READ showPlayButton WRITE setShowPlayButton NOTIFY showPlayButtonChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool showFinish READ showFinish WRITE setShowFinish NOTIFY showFinishChanged)
    Q_PROPERTY(bool showLogo READ showLogo NOTIFY showLogoChanged)
    Q_PROPERTY(bool showTitleIcon READ showTitleIcon NOTIFY showTitleIconChanged)
    Q_PROPERTY(QString titleIcon READ titleIcon NOTIFY titleIconChanged)
    Q_PROPERTY(bool showTitleIconPpt READ showTitleIconPpt NOTIFY showTitleIconPptChanged)
    Q_PROPERTY(QString titleIconPpt READ titleIconPpt NOTIFY titleIconPptChanged)
    Q_PROPERTY(bool timerVisible READ timerVisible WRITE setTimerVisible NOTIFY timerVisibleChanged)
    Q_PROPERTY(bool timerClosable READ timerClosable WRITE setTimerClosable NOTIFY timerClosableChanged)
    Q_PROPERTY(int countdownSeconds READ countdownSeconds WRITE setCountdownSeconds NOTIFY countdownSecondsChanged)
    Q_PROPERTY(bool toolVisible READ toolVisible WRITE showTool NOTIFY toolVisibleChanged)
    Q_PROPERTY(QPointF toolPosition READ toolPosition WRITE setToolPosition NOTIFY toolPositionChanged)
    Q_PROPERTY(bool catalogVisible READ catalogVisible WRITE showToolVideoList NOTIFY catalogVisibleChanged)
    Q_PROPERTY(QPointF catalogPosition READ catalogPosition WRITE setCatalogPosition NOTIFY catalogPositionChanged)
    Q_PROPERTY(int drawMode READ drawMode WRITE setDrawMode NOTIFY drawModeChanged)
    Q_PROPERTY(int memberIndex READ memberIndex WRITE setMemberIndex NOTIFY memberIndexChanged)
    Q_PROPERTY(QVariantList questionList READ questionList NOTIFY questionListChanged)
    Q_PROPERTY(int questionIndex READ questionIndex WRITE setQuestionIndex NOTIFY questionIndexChanged)
    Q_PROPERTY(int questionCount READ questionCount WRITE setQuestionCount NOTIFY questionCountChanged)
    Q_PROPERTY(int timeLimit READ timeLimit WRITE setTimeLimit NOTIFY timeLimitChanged)
    Q_PROPERTY(int countdown READ countdown WRITE setCountdown NOTIFY countdownChanged)
    Q_PROPERTY(int answerElapsed READ answerElapsed WRITE setAnswerElapsed NOTIFY answerElapsedChanged)
    Q_PROPERTY(QVariantList awswerList READ awswerList NOTIFY awswerListChanged)
    Q_PROPERTY(bool showAnswerResult READ showAnswerResult WRITE setShowAnswerResult NOTIFY showAnswerResultChanged)
    Q_PROPERTY(Player *player READ player CONSTANT)
    // The current video entry could not be played: its `failed` and `retry()`.
    Q_PROPERTY(VideoEntryRecovery *videoRecovery READ videoRecovery CONSTANT)
    // 0 while the lesson loads, 1 once it is shown, 2 when it could not be loaded (the screen then offers to load
    // it again or to go back).
    Q_PROPERTY(int loadState READ loadState NOTIFY loadStateChanged)
    // The "name" of the segment now shown.
    Q_PROPERTY(QString currentSegmentName READ gestureSegmentName NOTIFY currentSegmentChanged)
    // Played share of the entry in whole seconds (position ÷ duration), 0 while the duration is 0.
    Q_PROPERTY(double playbackProgress READ playbackProgress NOTIFY playbackProgressChanged)

public:
    using Json = nlohmann::ordered_json;
    using PlayerFactory = std::function<Player *(QObject *parent)>;
    using Completion = std::function<void(const Json &segments)>;

    // An empty factory plays through libmpv; tests hand in one that makes a fake player.
    explicit VideoPageController(PlayerFactory playerFactory = {}, QObject *parent = nullptr);
    ~VideoPageController() override;

    // Route arguments of the lesson ("class_id", "no", "lesson_id"), passed on to the service unchanged.
    Json arguments = Json::object();

    void onStart() override;
    void onClose() override;

    // Loading.
    void initData();
    void getLessonList(Completion done);
    // What getLessonList does with the "lesson" answer; true when the record was processed completely (then
    // `done` has run).
    bool applyLessonRecord(const Json &result, const Completion &done);
    // The "lesson" answer with initData's completion step (the playlists and the player).
    bool applyLessonReply(const Json &result);
    void onLessonLoaded();
    // Asks the service for the lesson once more after a failed load.
    Q_INVOKABLE void reload();
    enum LoadState { Loading = 0, Loaded = 1, LoadFailed = 2 };
    int loadState() const { return m_loadState; }

    // Playlists and player.
    Q_INVOKABLE void addVideoUrls();
    Q_INVOKABLE void addSDVideoUrls();
    void initVideo();
    void initVideoListener();
    void addVideolistener();
    Q_INVOKABLE void changeQuality();
    Q_INVOKABLE void changeVideoSpeed();
    Q_INVOKABLE void playOrPause();
    // The player, created on first use; null once the lesson has closed.
    Player *player();
    VideoEntryRecovery *videoRecovery() const { return m_videoRecovery; }
    bool isClosed() const { return m_closed; }

    // Segment navigation.
    Q_INVOKABLE void nextVideo();
    Q_INVOKABLE void previousVideo(bool backFirst = false);
    Q_INVOKABLE void changeCatalogSubItem(const QVariantMap &item) { changeCatalogSubItemJson(variantJson(item)); }
    void changeCatalogSubItemJson(const Json &item);
    Q_INVOKABLE void videoAssociationCatalog(const QVariantMap &segment) { associateCatalog(variantJson(segment)); }
    void associateCatalog(const Json &segment);
    Q_INVOKABLE void changeToImage();
    Q_INVOKABLE void changeToVideo();
    Q_INVOKABLE void showTool(bool visible);
    Q_INVOKABLE void showToolVideoList(bool visible);
    Q_INVOKABLE void closeToolCountDown(bool closeVideoList = true);
    Q_INVOKABLE void openTimerSwitch();

    // The step rules the views share: whether a step exists (slide mode counts the lecture segment it would skip),
    // and a step that shows the new segment's name, or `noneMessage` (when not empty) when there is no next one.
    Q_INVOKABLE bool hasNextSegment() const;
    Q_INVOKABLE bool hasPreviousSegment() const;
    Q_INVOKABLE bool stepNext(const QString &noneMessage);
    Q_INVOKABLE bool stepPrevious();
    Q_INVOKABLE bool isLectureSegment(int index) const;
    Q_INVOKABLE QVariantMap currentSegment() const;
    // The key of the view the lesson screen shows now: "answer_", "exercise_", "ppt_" or "video_" + seekIndex + "_",
    // followed by `nowMs`, so that every rebuild makes a fresh view.
    Q_INVOKABLE QString contentViewKey(qint64 nowMs) const;
    double playbackProgress() const;
    const Json &currentSegmentJson() const;

    // A countdown start from the lesson record (an exercise's "duration", a question's "timi_limit"): a positive whole
    // number of seconds the counter can show (999:59 at most); anything else counts as absent.
    static constexpr int kMaxCountdownSeconds = 999 * 60 + 59;
    static std::optional<int> countdownSecondsOf(const Json &record, const char *key);

    // Question activity: fills `questionList` from an activity segment's "data", one question per student.
    void prepareQuestionActivity(const Json &data);

    // Drawing board of the tool overlay (not owned); null puts back the empty one.
    void setDrawingController(DrawingBoard *board) { m_drawingController = board ? board : &m_emptyBoard; }
    DrawingBoard *drawingController() const { return m_drawingController; }

    // Timers the question screen starts; every segment change and the close step cancel them.
    Scheduler::TimerId questionTimer = 0;
    Scheduler::TimerId toolHideTimer = 0;
    int imageModeIndex = 0;
    bool bufferingSeen = false;

    const Json &catalogJson() const { return m_catalogList; }
    const Json &segmentsJson() const { return m_segments; }
    const Json &membersJson() const { return m_members; }
    const Json &questionListJson() const { return m_questionList; }
    const Json &awswerListJson() const { return m_awswerList; }
    QVariantList catalogList() const;
    QVariantList segments() const;
    QVariantList members() const;
    QVariantList questionList() const;
    QVariantList awswerList() const;
    void setMembers(const Json &members);
    void setQuestionList(const Json &list);
    void setAwswerList(const Json &list);

    int seekIndex() const { return m_seekIndex; }
    int dirext() const { return m_dirext; }
    int videoStaus() const { return m_videoStaus; }
    bool isPPT() const { return m_isPPT; }
    QString imageUrl() const { return m_imageUrl; }
    QStringList videoUrls() const { return m_videoUrls; }
    QStringList sdVideoUrls() const { return m_sdVideoUrls; }
    bool isHD() const { return m_isHD; }
    double speed() const { return m_speed; }
    bool isPlaying() const { return m_isPlaying; }
    bool showPlayButton() const { return m_showPlayButton; }
    qint64 position() const { return m_position; }
    qint64 duration() const { return m_duration; }
    bool showFinish() const { return m_showFinish; }
    bool showLogo() const { return m_showLogo; }
    bool showTitleIcon() const { return m_showTitleIcon; }
    QString titleIcon() const { return m_titleIcon; }
    bool showTitleIconPpt() const { return m_showTitleIconPpt; }
    QString titleIconPpt() const { return m_titleIconPpt; }
    bool timerVisible() const { return m_timerVisible; }
    bool timerClosable() const { return m_timerClosable; }
    int countdownSeconds() const { return m_countdownSeconds; }
    bool toolVisible() const { return m_toolVisible; }
    QPointF toolPosition() const { return m_toolPosition; }
    bool catalogVisible() const { return m_catalogVisible; }
    QPointF catalogPosition() const { return m_catalogPosition; }
    int drawMode() const { return m_drawMode; }
    int memberIndex() const { return m_memberIndex; }
    int questionIndex() const { return m_questionIndex; }
    int questionCount() const { return m_questionCount; }
    int timeLimit() const { return m_timeLimit; }
    int countdown() const { return m_countdown; }
    int answerElapsed() const { return m_answerElapsed; }
    bool showAnswerResult() const { return m_showAnswerResult; }

    void setSeekIndex(int v) { if (assign(m_seekIndex, v)) emit seekIndexChanged(); }
    void setDirext(int v) { if (assign(m_dirext, v)) emit dirextChanged(); }
    void setVideoStaus(int v) { if (assign(m_videoStaus, v)) emit videoStausChanged(); }
    void setIsPPT(bool v) { if (assign(m_isPPT, v)) emit isPPTChanged(); }
    void setImageUrl(const QString &v) { if (assign(m_imageUrl, v)) emit imageUrlChanged(); }
    void setShowPlayButton(bool v) { if (assign(m_showPlayButton, v)) emit showPlayButtonChanged(); }
    void setShowFinish(bool v) { if (assign(m_showFinish, v)) emit showFinishChanged(); }
    void setTimerVisible(bool v) { if (assign(m_timerVisible, v)) emit timerVisibleChanged(); }
    void setTimerClosable(bool v) { if (assign(m_timerClosable, v)) emit timerClosableChanged(); }
    void setCountdownSeconds(int v) { if (assign(m_countdownSeconds, v)) emit countdownSecondsChanged(); }
    void setToolPosition(QPointF v) { if (assign(m_toolPosition, v)) emit toolPositionChanged(); }
    void setCatalogPosition(QPointF v) { if (assign(m_catalogPosition, v)) emit catalogPositionChanged(); }
    void setDrawMode(int v) { if (assign(m_drawMode, v)) emit drawModeChanged(); }
    void setMemberIndex(int v) { if (assign(m_memberIndex, v)) emit memberIndexChanged(); }
    void setQuestionIndex(int v) { if (assign(m_questionIndex, v)) emit questionIndexChanged(); }
    void setQuestionCount(int v) { if (assign(m_questionCount, v)) emit questionCountChanged(); }
    void setTimeLimit(int v) { if (assign(m_timeLimit, v)) emit timeLimitChanged(); }
    void setCountdown(int v) { if (assign(m_countdown, v)) emit countdownChanged(); }
    void setAnswerElapsed(int v) { if (assign(m_answerElapsed, v)) emit answerElapsedChanged(); }
    void setShowAnswerResult(bool v) { if (assign(m_showAnswerResult, v)) emit showAnswerResultChanged(); }
    void cancelQuestionTimer();

    // LessonGestureTarget
    int gestureSegmentIndex() const override { return m_seekIndex; }
    int gestureSegmentCount() const override { return int(m_videoUrls.size()); }
    QString gestureSegmentName() const override;
    void gestureNextSegment() override { nextVideo(); }
    void gesturePreviousSegment() override { previousVideo(); }
    bool gestureIsPlaying() const override;
    void gesturePlay() override;
    void gesturePause() override;
    qint64 gesturePositionMs() const override;
    qint64 gestureDurationMs() const override;
    void gestureSeekMs(qint64 positionMs) override;
    void gestureSetShowPlayButton(bool show) override { setShowPlayButton(show); }
    void gestureHideTools() override;
    void gestureOpenTimer(int seconds, bool closable) override;

signals:
    void catalogListChanged();
    void segmentsChanged();
    void membersChanged();
    void seekIndexChanged();
    void dirextChanged();
    void videoStausChanged();
    void isPPTChanged();
    void imageUrlChanged();
    void videoUrlsChanged();
    void sdVideoUrlsChanged();
    void isHDChanged();
    void speedChanged();
    void isPlayingChanged();
    void showPlayButtonChanged();
    void positionChanged();
    void durationChanged();
    void showFinishChanged();
    void showLogoChanged();
    void showTitleIconChanged();
    void titleIconChanged();
    void showTitleIconPptChanged();
    void titleIconPptChanged();
    void timerVisibleChanged();
    void timerClosableChanged();
    void countdownSecondsChanged();
    void toolVisibleChanged();
    void toolPositionChanged();
    void catalogVisibleChanged();
    void catalogPositionChanged();
    void drawModeChanged();
    void memberIndexChanged();
    void questionListChanged();
    void questionIndexChanged();
    void questionCountChanged();
    void timeLimitChanged();
    void countdownChanged();
    void answerElapsedChanged();
    void awswerListChanged();
    void showAnswerResultChanged();
    void loadStateChanged();
    void currentSegmentChanged();
    void playbackProgressChanged();

private:
    template<typename T>
    static bool assign(T &field, const T &value)
    {
        if (field == value)
            return false;
        field = value;
        return true;
    }
    static Json variantJson(const QVariantMap &map);
    static QString dataString(const Json &segment, const char *key);
    static QString segmentType(const Json &segment);

    // Player commands that are dropped once the lesson has closed.
    void withPlayer(const std::function<void(Player *)> &command);
    void playlistEntries(const QString &host, QStringList *into);
    void applyDecorations(const Json &segment);
    void enterSegment(bool fromCatalog);
    void onCompleted(bool completed);
    void setLoadState(int state);

    PlayerFactory m_playerFactory;
    Player *m_player = nullptr;
    VideoEntryRecovery *m_videoRecovery = nullptr;
    bool m_closed = false;
    bool m_listening = false;
    EmptyDrawingBoard m_emptyBoard;
    DrawingBoard *m_drawingController = &m_emptyBoard;

    Json m_catalogList = Json::array();
    Json m_segments = Json::array();
    Json m_members = Json::array();
    Json m_questionList = Json::array();
    Json m_awswerList = Json::array();
    int m_seekIndex = 0;
    int m_dirext = 0;
    int m_videoStaus = 0;
    bool m_isPPT = false;
    QString m_imageUrl;
    QStringList m_videoUrls;
    QStringList m_sdVideoUrls;
    bool m_isHD = true;
    double m_speed = 1.0;
    bool m_isPlaying = true;
    bool m_showPlayButton = false;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    bool m_showFinish = false;
    bool m_showLogo = false;
    bool m_showTitleIcon = false;
    QString m_titleIcon;
    bool m_showTitleIconPpt = false;
    QString m_titleIconPpt;
    bool m_timerVisible = false;
    bool m_timerClosable = false;
    int m_countdownSeconds = 0;
    bool m_toolVisible = false;
    QPointF m_toolPosition;
    bool m_catalogVisible = false;
    QPointF m_catalogPosition;
    int m_drawMode = 0;
    int m_memberIndex = 0;
    int m_questionIndex = 0;
    int m_questionCount = 10;
    int m_timeLimit = 10;
    int m_countdown = 10;
    int m_answerElapsed = 0;
    bool m_showAnswerResult = false;
    int m_loadState = Loading;
};

// The lesson controller's factory for the registry and its QML type.
void registerVideoTypes();
