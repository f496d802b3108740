#pragma once

#include "app/instance_registry.h"
#include "pages/video/gestures/lesson_gesture_target.h"
#include "pages/video/json_list_cache.h"
#include "pages/video/lesson_content.h"
#include "pages/video/lesson_navigation.h"
#include "pages/video/lesson_playback.h"
#include "pages/video/questions/question_activity.h"
#include "pages/video/read_ahead/lesson_read_ahead.h"
#include "pages/video/timer/exercise_countdown.h"
#include "pages/video/tools/drawing_controller.h"
#include "pages/video/tools/lesson_tool_target.h"
#include "pages/video/video_entry_recovery.h"
#include "platform/player.h"
#include "utils/scheduler.h"

#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>


// The state holder of an open lesson, as every view of the lesson screen finds it in the instance registry: the
// observable fields the views read, under their established names, and the operations they call. The work is done
// by the members it owns:
//   LessonContent      the route arguments, the "lesson" call and the record (catalog, segments, students);
//   LessonPlayback     the two playlists and the player;
//   LessonNavigation   the current segment and view, steps, slide mode and the step rule;
//   QuestionActivity   the question activity of an activity segment (its fields are forwarded under their names);
//   ExerciseCountdown  the countdown of the timer panel (seconds left, ticking, where the panel sits).
// The classroom tools' rules live with the tools (ToolOverlay and CourseCatalog in tools/, which reach the lesson
// through LessonToolTarget); the gestures' in gestures/ (through LessonGestureTarget). Kept here are only the values
// those views share: whether the ring and the catalog panel show and where, the tools' 10 s auto-hide, the draw
// mode, the board that every segment change wipes, and the timer panel's visibility, close button and seconds (an
// exercise's own panel keeps its seconds and stays without a close button whoever asks for a timer). The navigation
// reaches them only through SegmentEffects, which this class answers.
class VideoPageController : public Controller,
                            public LessonGestureTarget,
                            public LessonToolTarget,
                            private SegmentEffects,
                            private QuestionLesson
{
    Q_OBJECT
    Q_INTERFACES(LessonGestureTarget LessonToolTarget)
    // The record.
    Q_PROPERTY(QVariantList catalogList READ catalogList NOTIFY catalogListChanged)
    Q_PROPERTY(QVariantList segments READ segments NOTIFY segmentsChanged)
    Q_PROPERTY(QVariantList members READ members NOTIFY membersChanged)
    Q_PROPERTY(LessonContent::LoadState loadState READ loadState NOTIFY loadStateChanged)
    // What the failed-load screen says: the service's reason for a refusal, else a message of its own.
    Q_PROPERTY(QString loadFailureMessage READ loadFailureMessage NOTIFY loadStateChanged)
    // Navigation.
    Q_PROPERTY(int seekIndex READ seekIndex WRITE setSeekIndex NOTIFY seekIndexChanged)
    Q_PROPERTY(int dirext READ dirext WRITE setDirext NOTIFY dirextChanged)
    Q_PROPERTY(LessonNavigation::VideoStaus videoStaus READ videoStaus NOTIFY videoStausChanged)
    Q_PROPERTY(bool isPPT READ isPPT WRITE setIsPPT NOTIFY isPPTChanged)
    Q_PROPERTY(QString imageUrl READ imageUrl WRITE setImageUrl NOTIFY imageUrlChanged)
    Q_PROPERTY(bool showFinish READ showFinish WRITE setShowFinish NOTIFY showFinishChanged)
    Q_PROPERTY(bool showLogo READ showLogo NOTIFY showLogoChanged)
    Q_PROPERTY(bool showTitleIcon READ showTitleIcon NOTIFY showTitleIconChanged)
    Q_PROPERTY(QString titleIcon READ titleIcon NOTIFY titleIconChanged)
    Q_PROPERTY(bool showTitleIconPpt READ showTitleIconPpt NOTIFY showTitleIconPptChanged)
    Q_PROPERTY(QString titleIconPpt READ titleIconPpt NOTIFY titleIconPptChanged)
    // The "name" of the segment now shown.
    Q_PROPERTY(QString currentSegmentName READ currentSegmentName NOTIFY currentSegmentChanged)
    // The view the screen shows for the current state, and a serial whose every rise asks for a fresh view.
    Q_PROPERTY(LessonNavigation::ContentView contentView READ contentView NOTIFY contentViewChanged)
    Q_PROPERTY(int contentSerial READ contentSerial NOTIFY contentViewChanged)
    // Playback.
    Q_PROPERTY(QStringList videoUrls READ videoUrls NOTIFY videoUrlsChanged)
    Q_PROPERTY(QStringList sdVideoUrls READ sdVideoUrls NOTIFY sdVideoUrlsChanged)
    Q_PROPERTY(bool isHD READ isHD NOTIFY isHDChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool showPlayButton READ showPlayButton WRITE setShowPlayButton NOTIFY showPlayButtonChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double playbackProgress READ playbackProgress NOTIFY playbackProgressChanged)
    Q_PROPERTY(Player *player READ player CONSTANT)
    // The current video entry could not be played: its `failed` and `retry()`.
    Q_PROPERTY(VideoEntryRecovery *videoRecovery READ videoRecovery CONSTANT)
    // Tool ring, catalog panel and drawing board.
    Q_PROPERTY(bool toolVisible READ toolVisible WRITE showTool NOTIFY toolVisibleChanged)
    Q_PROPERTY(QPointF toolPosition READ toolPosition WRITE setToolPosition NOTIFY toolPositionChanged)
    Q_PROPERTY(bool catalogVisible READ catalogVisible WRITE showToolVideoList NOTIFY catalogVisibleChanged)
    Q_PROPERTY(QPointF catalogPosition READ catalogPosition WRITE setCatalogPosition NOTIFY catalogPositionChanged)
    Q_PROPERTY(int drawMode READ drawMode WRITE setDrawMode NOTIFY drawModeChanged)
    // Countdown panel.
    Q_PROPERTY(bool timerVisible READ timerVisible WRITE setTimerVisible NOTIFY timerVisibleChanged)
    Q_PROPERTY(bool timerClosable READ timerClosable WRITE setTimerClosable NOTIFY timerClosableChanged)
    Q_PROPERTY(int countdownSeconds READ countdownSeconds WRITE setCountdownSeconds NOTIFY countdownSecondsChanged)
    // The countdown of the timer panel: opened when `timerVisible` turns true (from `countdownSeconds`), closed when
    // it turns false; its close button hides the panel.
    Q_PROPERTY(ExerciseCountdown *exerciseCountdown READ exerciseCountdown CONSTANT)
    // Question activity.
    Q_PROPERTY(int memberIndex READ memberIndex WRITE setMemberIndex NOTIFY memberIndexChanged)
    Q_PROPERTY(QVariantList questionList READ questionList NOTIFY questionListChanged)
    Q_PROPERTY(int questionIndex READ questionIndex WRITE setQuestionIndex NOTIFY questionIndexChanged)
    Q_PROPERTY(int questionCount READ questionCount WRITE setQuestionCount NOTIFY questionCountChanged)
    Q_PROPERTY(int timeLimit READ timeLimit WRITE setTimeLimit NOTIFY timeLimitChanged)
    Q_PROPERTY(int countdown READ countdown WRITE setCountdown NOTIFY countdownChanged)
    Q_PROPERTY(int answerElapsed READ answerElapsed WRITE setAnswerElapsed NOTIFY answerElapsedChanged)
    Q_PROPERTY(QVariantList awswerList READ awswerList NOTIFY awswerListChanged)
    Q_PROPERTY(bool showAnswerResult READ showAnswerResult WRITE setShowAnswerResult NOTIFY showAnswerResultChanged)
    // The activity itself: the question screen's and the ranking's state and operations.
    Q_PROPERTY(QuestionActivity *questionActivity READ questionActivity CONSTANT)

public:
    using Json = nlohmann::ordered_json;
    using PlayerFactory = LessonPlayback::PlayerFactory;
    using Completion = LessonContent::Completion;
    using LoadState = LessonContent::LoadState;
    static constexpr LoadState Loading = LessonContent::Loading;
    static constexpr LoadState Loaded = LessonContent::Loaded;
    static constexpr LoadState LoadFailed = LessonContent::LoadFailed;
    static constexpr LoadState NoContent = LessonContent::NoContent;

    // An empty factory plays through libmpv; tests hand in one that makes a fake player.
    explicit VideoPageController(PlayerFactory playerFactory = {}, QObject *parent = nullptr);
    ~VideoPageController() override;

    // Reads the lesson's media ahead into `cache` (the screen's controllers get the program's; without one nothing
    // is read ahead). Before the start step.
    void setMediaCache(MediaCache *cache);
    LessonReadAhead *readAhead() const { return m_readAhead; }
    // The address an image view shows: a whole copy on the disk when there is one, the address otherwise.
    Q_INVOKABLE QString mediaSource(const QString &address) const
    {
        return m_readAhead ? m_readAhead->source(address) : address;
    }

    LessonContent *content() const { return m_content; }
    LessonPlayback *playback() const { return m_playback; }
    LessonNavigation *navigation() const { return m_navigation; }

    // The start step begins the load; the screen hands in its route's arguments right after registering the
    // controller (they are read when the delayed call is made).
    void onStart() override;
    void onClose() override;
    Q_INVOKABLE void setRouteArguments(const QVariantMap &arguments) { setRouteArgumentsJson(variantMapToJson(arguments)); }
    void setRouteArgumentsJson(const Json &arguments) { m_content->setRouteArguments(arguments); }
    const Json &routeArguments() const { return m_content->routeArguments(); }

    // Loading.
    void initData();
    void getLessonList(Completion done) { m_content->load(std::move(done)); }
    bool applyLessonRecord(const Json &result, const Completion &done) { return m_content->applyRecord(result, done); }
    // The "lesson" answer with initData's completion step (the playlists and the player).
    bool applyLessonReply(const Json &result);
    void onLessonLoaded();
    // Asks the service for the lesson once more after a failed load.
    Q_INVOKABLE void reload();
    LoadState loadState() const { return m_content->loadState(); }
    QString loadFailureMessage() const { return m_content->failureMessage(); }

    // Playlists and player.
    Q_INVOKABLE void addVideoUrls();
    Q_INVOKABLE void addSDVideoUrls();
    Q_INVOKABLE void changeQuality() { m_navigation->changeQuality(); }
    Q_INVOKABLE void changeVideoSpeed() { m_playback->changeVideoSpeed(); }
    Q_INVOKABLE void playOrPause() { m_playback->playOrPause(); }
    // The player, created on first use; null once the lesson has closed.
    Player *player() { return m_playback->player(); }
    VideoEntryRecovery *videoRecovery() const { return m_videoRecovery; }
    bool isClosed() const { return m_closed; }

    // Segment navigation.
    Q_INVOKABLE void nextVideo() { m_navigation->nextVideo(); }
    Q_INVOKABLE void previousVideo(bool backFirst = false) { m_navigation->previousVideo(backFirst); }
    // The lesson-finished overlay's "重新学习": the overlay goes and the lesson starts again at segment 0.
    Q_INVOKABLE void restartLesson() { m_navigation->restartLesson(); }
    Q_INVOKABLE void changeCatalogSubItem(const QVariantMap &item) { changeCatalogSubItemJson(variantMapToJson(item)); }
    void changeCatalogSubItemJson(const Json &item) { m_navigation->changeCatalogSubItem(item); }
    Q_INVOKABLE void videoAssociationCatalog(const QVariantMap &segment) { associateCatalog(variantMapToJson(segment)); }
    void associateCatalog(const Json &segment) { m_content->selectInCatalog(segment); }
    Q_INVOKABLE void changeToImage() { m_navigation->changeToImage(); }
    Q_INVOKABLE void changeToVideo() { m_navigation->changeToVideo(); }

    // The step rule for the views: whether a step exists (slide mode counts the lecture segment it would skip), and
    // a step that shows the new segment's name, or `noneMessage` (when not empty, compact) when there is no next one.
    Q_INVOKABLE bool hasNextSegment() const { return m_navigation->hasNextSegment(); }
    Q_INVOKABLE bool hasPreviousSegment() const { return m_navigation->hasPreviousSegment(); }
    Q_INVOKABLE bool stepNext(const QString &noneMessage) { return m_navigation->step(1, StepNotice{noneMessage}); }
    Q_INVOKABLE bool stepPrevious() { return m_navigation->step(-1, StepNotice{}); }
    Q_INVOKABLE bool isLectureSegment(int index) const { return m_content->isLectureSegment(index); }
    Q_INVOKABLE QVariantMap currentSegment() const { return jsonToVariantMap(currentSegmentJson()); }
    const Json &currentSegmentJson() const { return m_navigation->currentSegment(); }
    QString currentSegmentName() const { return m_navigation->currentSegmentName(); }
    LessonNavigation::ContentView contentView() const { return m_navigation->contentView(); }
    int contentSerial() const { return m_navigation->contentSerial(); }
    // A name for the view now due (its objectName), unique per rebuild time.
    Q_INVOKABLE QString contentViewKey(qint64 nowMs) const { return m_navigation->contentViewKey(nowMs); }

    // Tool ring and catalog panel.
    Q_INVOKABLE void showTool(bool visible);
    Q_INVOKABLE void showToolVideoList(bool visible);
    // (Re)starts the periodic auto-hide of the ring (and, with `closeVideoList`, of the catalog panel).
    Q_INVOKABLE void closeToolCountDown(bool closeVideoList = true);
    // The ring or the catalog panel is in use: the auto-hide starts its 10 s again, hiding what it hid before.
    Q_INVOKABLE void keepToolsShown() { closeToolCountDown(m_autoHideCatalog); }
    // The tool overlay's drawing board (not owned), wiped by every segment change; null while there is none.
    DrawingController *drawingController() const { return m_drawingController; }

    // Countdown panel.
    Q_INVOKABLE void openTimerSwitch();
    // The teacher's countdown (the ring's "计时", a triple tap): `seconds`, and a close button when `closable`. During
    // an exercise the exercise's own panel stays as it is (its seconds, no close button); it is only shown.
    void openTeacherTimer(int seconds, bool closable);

    // Question activity: fills `questionList` from an activity segment's "data", one question per student.
    void prepareQuestionActivity(const Json &data) { m_questions->enter(data); }
    QuestionActivity *questionActivity() const { return m_questions; }

    // See LessonContent::countdownSecondsOf.
    static constexpr int kMaxCountdownSeconds = LessonContent::kMaxCountdownSeconds;
    static std::optional<int> countdownSecondsOf(const Json &record, const char *key);
    // The question screen's countdown timer; every segment change and the close step cancel it.
    void cancelQuestionTimer() { m_questions->cancelQuestionTimer(); }

    // Observable fields.
    const Json &catalogJson() const { return m_content->catalogJson(); }
    const Json &segmentsJson() const { return m_content->segmentsJson(); }
    const Json &membersJson() const { return m_content->membersJson(); }
    const Json &questionListJson() const { return m_questions->questionListJson(); }
    const Json &awswerListJson() const { return m_questions->awswerListJson(); }
    QVariantList catalogList() const { return m_content->catalogList(); }
    QVariantList segments() const { return m_content->segments(); }
    QVariantList members() const { return m_content->members(); }
    QVariantList questionList() const { return m_questionListVariant.get(questionListJson()); }
    QVariantList awswerList() const { return m_awswerListVariant.get(awswerListJson()); }
    void setMembers(const Json &members) { m_content->setMembers(members); }
    void setQuestionList(const Json &list) { m_questions->setQuestionList(list); }
    void setAwswerList(const Json &list) { m_questions->setAwswerList(list); }

    int seekIndex() const { return m_navigation->seekIndex(); }
    int dirext() const { return m_navigation->dirext(); }
    LessonNavigation::VideoStaus videoStaus() const { return m_navigation->videoStaus(); }
    bool isPPT() const { return m_navigation->isPPT(); }
    QString imageUrl() const { return m_navigation->imageUrl(); }
    int imageModeIndex() const { return m_navigation->imageModeIndex(); }
    bool showFinish() const { return m_navigation->showFinish(); }
    bool showLogo() const { return m_navigation->showLogo(); }
    bool showTitleIcon() const { return m_navigation->showTitleIcon(); }
    QString titleIcon() const { return m_navigation->titleIcon(); }
    bool showTitleIconPpt() const { return m_navigation->showTitleIconPpt(); }
    QString titleIconPpt() const { return m_navigation->titleIconPpt(); }
    QStringList videoUrls() const { return m_playback->videoUrls(); }
    QStringList sdVideoUrls() const { return m_playback->sdVideoUrls(); }
    bool isHD() const { return m_playback->isHD(); }
    double speed() const { return m_playback->speed(); }
    bool isPlaying() const { return m_playback->isPlaying(); }
    bool showPlayButton() const { return m_playback->showPlayButton(); }
    qint64 position() const { return m_playback->position(); }
    qint64 duration() const { return m_playback->duration(); }
    double playbackProgress() const { return m_playback->playbackProgress(); }
    bool timerVisible() const { return m_timerVisible; }
    bool timerClosable() const { return m_timerClosable; }
    int countdownSeconds() const { return m_countdownSeconds; }
    ExerciseCountdown *exerciseCountdown() const { return m_exerciseCountdown; }
    bool toolVisible() const { return m_toolVisible; }
    QPointF toolPosition() const { return m_toolPosition; }
    bool catalogVisible() const { return m_catalogVisible; }
    QPointF catalogPosition() const { return m_catalogPosition; }
    int drawMode() const { return m_drawMode; }
    int memberIndex() const { return m_questions->memberIndex(); }
    int questionIndex() const { return m_questions->questionIndex(); }
    int questionCount() const { return m_questions->questionCount(); }
    int timeLimit() const { return m_questions->timeLimit(); }
    int countdown() const { return m_questions->countdown(); }
    int answerElapsed() const { return m_questions->answerElapsed(); }
    bool showAnswerResult() const { return m_questions->showAnswerResult(); }

    void setSeekIndex(int v) { m_navigation->setSeekIndex(v); }
    void setDirext(int v) { m_navigation->setDirext(v); }
    void setVideoStaus(LessonNavigation::VideoStaus v) { m_navigation->setVideoStaus(v); }
    // The service's number (0, 1 or 3).
    void setVideoStaus(int v) { setVideoStaus(LessonNavigation::VideoStaus(v)); }
    void setIsPPT(bool v) { m_navigation->setIsPPT(v); }
    void setImageUrl(const QString &v) { m_navigation->setImageUrl(v); }
    void setShowFinish(bool v) { m_navigation->setShowFinish(v); }
    void setShowPlayButton(bool v) { m_playback->setShowPlayButton(v); }
    void setTimerVisible(bool v) { if (assign(m_timerVisible, v)) emit timerVisibleChanged(); }
    void setTimerClosable(bool v) { if (assign(m_timerClosable, v)) emit timerClosableChanged(); }
    void setCountdownSeconds(int v) { if (assign(m_countdownSeconds, v)) emit countdownSecondsChanged(); }
    void setToolPosition(QPointF v) { if (assign(m_toolPosition, v)) emit toolPositionChanged(); }
    void setCatalogPosition(QPointF v) { if (assign(m_catalogPosition, v)) emit catalogPositionChanged(); }
    void setDrawMode(int v) { if (assign(m_drawMode, v)) emit drawModeChanged(); }
    void setMemberIndex(int v) { m_questions->setMemberIndex(v); }
    void setQuestionIndex(int v) { m_questions->setQuestionIndex(v); }
    void setQuestionCount(int v) { m_questions->setQuestionCount(v); }
    void setTimeLimit(int v) { m_questions->setTimeLimit(v); }
    void setCountdown(int v) { m_questions->setCountdown(v); }
    void setAnswerElapsed(int v) { m_questions->setAnswerElapsed(v); }
    void setShowAnswerResult(bool v) { m_questions->setShowAnswerResult(v); }

    // LessonGestureTarget; once the lesson has closed, gestures change nothing.
    bool gestureStep(int direction) override;
    bool gestureIsPlaying() const override { return m_playback->playerIsPlaying(); }
    void gesturePlay() override { m_playback->play(); }
    void gesturePause() override { m_playback->pause(); }
    qint64 gesturePositionMs() const override { return m_playback->playerPositionMs(); }
    qint64 gestureDurationMs() const override { return m_playback->playerDurationMs(); }
    void gestureSeekMs(qint64 positionMs) override { m_playback->seek(positionMs); }
    bool gestureShowsVideo() const override;
    void gestureSetShowPlayButton(bool show) override;
    void gestureHideTools() override;
    void gestureOpenTimer(int seconds, bool closable) override;
    void gestureShowRing(QPointF at) override;
    void gestureShowCatalog(QPointF topLeft) override;

    // LessonToolTarget
    void toolShowRing(bool visible) override { showTool(visible); }
    void toolShowCatalog(bool visible) override { showToolVideoList(visible); }
    bool toolRingVisible() const override { return m_toolVisible; }
    bool toolCatalogVisible() const override { return m_catalogVisible; }
    void toolRestartAutoHide(bool closeCatalog) override { closeToolCountDown(closeCatalog); }
    void toolKeepShown() override;
    QPointF toolRingPosition() const override { return m_toolPosition; }
    void toolSetRingPosition(QPointF centre) override { setToolPosition(centre); }
    QPointF toolCatalogPosition() const override { return m_catalogPosition; }
    void toolSetCatalogPosition(QPointF topLeft) override { setCatalogPosition(topLeft); }
    int toolVideoStaus() const override { return int(videoStaus()); }
    bool toolIsPPT() const override { return isPPT(); }
    QString toolSegmentName() const override { return currentSegmentName(); }
    Json toolCurrentSegment() const override { return currentSegmentJson(); }
    Json toolCatalog() const override { return catalogJson(); }
    int toolDrawMode() const override { return m_drawMode; }
    void toolSetDrawMode(int mode) override { setDrawMode(mode); }
    bool toolStep(int direction, const QString &noneMessage, bool compact) override;
    void toolChooseSegment(const Json &segment) override;
    void toolCloseAnswerResult() override { setShowAnswerResult(false); }
    void toolPlayOrPause() override;
    void toolPause() override;
    void toolChangeQuality() override;
    void toolChangeSpeed() override;
    void toolShowSlide() override;
    void toolShowVideo() override;
    void toolOpenTimer(int seconds, bool closable) override;
    bool toolTimerVisible() const override { return m_timerVisible; }
    bool toolTimerClosable() const override { return m_timerClosable; }
    void toolCloseTimer() override;
    void toolLeaveLesson() override;
    void toolSetDrawingBoard(DrawingController *board) override { m_drawingController = board; }

signals:
    void catalogListChanged();
    void segmentsChanged();
    void membersChanged();
    void loadStateChanged();
    void seekIndexChanged();
    void dirextChanged();
    void videoStausChanged();
    void isPPTChanged();
    void imageUrlChanged();
    void showFinishChanged();
    void showLogoChanged();
    void showTitleIconChanged();
    void titleIconChanged();
    void showTitleIconPptChanged();
    void titleIconPptChanged();
    void currentSegmentChanged();
    void contentViewChanged();
    void videoUrlsChanged();
    void sdVideoUrlsChanged();
    void isHDChanged();
    void speedChanged();
    void isPlayingChanged();
    void showPlayButtonChanged();
    void positionChanged();
    void durationChanged();
    void playbackProgressChanged();
    void toolVisibleChanged();
    void toolPositionChanged();
    void catalogVisibleChanged();
    void catalogPositionChanged();
    void drawModeChanged();
    void timerVisibleChanged();
    void timerClosableChanged();
    void countdownSecondsChanged();
    void memberIndexChanged();
    void questionListChanged();
    void questionIndexChanged();
    void questionCountChanged();
    void timeLimitChanged();
    void countdownChanged();
    void answerElapsedChanged();
    void awswerListChanged();
    void showAnswerResultChanged();

private:
    template<typename T>
    static bool assign(T &field, const T &value)
    {
        if (field == value)
            return false;
        field = value;
        return true;
    }
    void forwardMemberSignals();
    void connectCountdown();
    void connectVideoRecovery();
    void connectQuestions();
    // The lesson's media, as the read-ahead needs them, once the lesson is loaded.
    void startReadAhead();

    // SegmentEffects
    void leaveSegment() override;
    void closeAnswerResult() override { setShowAnswerResult(false); }
    void hideTimerPanel() override { setTimerVisible(false); }
    void openExerciseTimer(int seconds) override;
    void hideTools(bool ring, bool catalog) override;
    void enterActivity(const Json &data) override;

    // QuestionLesson
    const Json &quizMembers() const override { return membersJson(); }
    Json quizLessonId() const override;
    bool quizHasNextSegment() const override;
    void quizNextSegment() override { nextVideo(); }
    std::optional<int> quizSecondsOf(const Json &question) const override
    {
        return countdownSecondsOf(question, "timi_limit");
    }

    LessonContent *m_content;
    LessonPlayback *m_playback;
    LessonNavigation *m_navigation;
    bool m_closed = false;
    QString m_loadingCaption;

    // Tool ring and catalog panel.
    bool m_toolVisible = false;
    QPointF m_toolPosition;
    bool m_catalogVisible = false;
    QPointF m_catalogPosition;
    Scheduler::TimerId m_toolHideTimer = 0;
    // What the running auto-hide hides besides the ring.
    bool m_autoHideCatalog = true;
    int m_drawMode = 0;
    QPointer<DrawingController> m_drawingController;

    // Countdown panel.
    bool m_timerVisible = false;
    bool m_timerClosable = false;
    int m_countdownSeconds = 0;
    ExerciseCountdown *m_exerciseCountdown = nullptr;
    VideoEntryRecovery *m_videoRecovery = nullptr;
    LessonReadAhead *m_readAhead = nullptr;

    // Question activity.
    QuestionActivity *m_questions = nullptr;
    JsonListCache m_questionListVariant;
    JsonListCache m_awswerListVariant;
};

// The lesson controller's factory for the registry and its QML types (with the enums of its members).
void registerVideoTypes();
