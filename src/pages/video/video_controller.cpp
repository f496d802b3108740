#include "pages/video/video_controller.h"

#include "app/loading_overlay.h"
#include "app/navigator.h"
#include "components/solution_html/html_fragment.h"
#include "components/solution_html/picture_store.h"
#include "entity/json_convert_content.h"
#include "entity/lesson_route.h"
#include "platform/allocator_arenas.h"
#include "utils/config.h"

#include <QDebug>
#include <QQmlEngine>
#include <QThreadPool>

VideoPageController::VideoPageController(PlayerFactory playerFactory, QObject *parent)
    : Controller(parent),
      m_content(new LessonContent(this)),
      m_playback(new LessonPlayback(std::move(playerFactory), this)),
      m_navigation(new LessonNavigation(*m_content, *m_playback, *this, this))
{
    // A failed or empty load takes the indicator away before the screen offers its way out.
    connect(m_content, &LessonContent::loadStateChanged, this, [this] {
        if (m_content->loadState() == LoadFailed || m_content->loadState() == NoContent)
            LoadingOverlay::instance()->dismiss();
    });
    forwardMemberSignals();
    connectCountdown();
    connectVideoRecovery();
    connectQuestions();
}

void VideoPageController::connectQuestions()
{
    m_questions = new QuestionActivity(*this, this);
    using Q = QuestionActivity;
    using C = VideoPageController;
    connect(m_questions, &Q::questionListChanged, this, [this] {
        m_questionListVariant.invalidate();
        emit questionListChanged();
    });
    connect(m_questions, &Q::awswerListChanged, this, [this] {
        m_awswerListVariant.invalidate();
        emit awswerListChanged();
    });
    connect(m_questions, &Q::memberIndexChanged, this, &C::memberIndexChanged);
    connect(m_questions, &Q::questionIndexChanged, this, &C::questionIndexChanged);
    connect(m_questions, &Q::questionCountChanged, this, &C::questionCountChanged);
    connect(m_questions, &Q::timeLimitChanged, this, &C::timeLimitChanged);
    connect(m_questions, &Q::countdownChanged, this, &C::countdownChanged);
    connect(m_questions, &Q::answerElapsedChanged, this, &C::answerElapsedChanged);
    connect(m_questions, &Q::showAnswerResultChanged, this, &C::showAnswerResultChanged);
    connect(m_content, &LessonContent::membersChanged, m_questions, &Q::membersChanged);
}

void VideoPageController::connectVideoRecovery()
{
    m_videoRecovery = new VideoEntryRecovery(
        {[this] { return seekIndex(); },
         [this](qint64 fromMs) {
             m_playback->jump(seekIndex());
             if (fromMs > 0)
                 m_playback->seek(fromMs);
         },
         [this] {
             const int index = seekIndex();
             const QStringList &inUse = m_playback->isHD() ? m_playback->videoUrls() : m_playback->sdVideoUrls();
             const QStringList &other = m_playback->isHD() ? m_playback->sdVideoUrls() : m_playback->videoUrls();
             return index >= 0 && index < inUse.size() && index < other.size() && other.at(index) != inUse.at(index);
         },
         [this] { changeQuality(); },
         [this] { return m_playback->position(); }},
        this);
    connect(m_navigation, &LessonNavigation::seekIndexChanged, m_videoRecovery, &VideoEntryRecovery::entryChanged);
    // A failed entry will not buffer: the indicator goes with the failure, which the screen now tells.
    connect(m_videoRecovery, &VideoEntryRecovery::failedChanged, this, [this] {
        if (m_videoRecovery->failed())
            LoadingOverlay::instance()->dismiss();
    });
}

std::optional<int> VideoPageController::countdownSecondsOf(const Json &record, const char *key)
{
    return LessonContent::countdownSecondsOf(record, key);
}

void VideoPageController::connectCountdown()
{
    m_exerciseCountdown = new ExerciseCountdown(this);
    connect(this, &VideoPageController::countdownSecondsChanged, m_exerciseCountdown,
            [this] { m_exerciseCountdown->setInitialSeconds(m_countdownSeconds); });
    connect(this, &VideoPageController::timerVisibleChanged, m_exerciseCountdown, [this] {
        if (m_timerVisible)
            m_exerciseCountdown->openWhenStepEnds();
        else
            m_exerciseCountdown->close();
    });
    connect(m_exerciseCountdown, &ExerciseCountdown::closed, this, [this] { setTimerVisible(false); });
}

void VideoPageController::forwardMemberSignals()
{
    using C = VideoPageController;
    connect(m_content, &LessonContent::catalogListChanged, this, &C::catalogListChanged);
    connect(m_content, &LessonContent::segmentsChanged, this, &C::segmentsChanged);
    connect(m_content, &LessonContent::membersChanged, this, &C::membersChanged);
    connect(m_content, &LessonContent::loadStateChanged, this, &C::loadStateChanged);

    using N = LessonNavigation;
    connect(m_navigation, &N::seekIndexChanged, this, &C::seekIndexChanged);
    connect(m_navigation, &N::dirextChanged, this, &C::dirextChanged);
    connect(m_navigation, &N::videoStausChanged, this, &C::videoStausChanged);
    connect(m_navigation, &N::isPPTChanged, this, &C::isPPTChanged);
    connect(m_navigation, &N::imageUrlChanged, this, &C::imageUrlChanged);
    connect(m_navigation, &N::showFinishChanged, this, &C::showFinishChanged);
    connect(m_navigation, &N::showLogoChanged, this, &C::showLogoChanged);
    connect(m_navigation, &N::showTitleIconChanged, this, &C::showTitleIconChanged);
    connect(m_navigation, &N::titleIconChanged, this, &C::titleIconChanged);
    connect(m_navigation, &N::showTitleIconPptChanged, this, &C::showTitleIconPptChanged);
    connect(m_navigation, &N::titleIconPptChanged, this, &C::titleIconPptChanged);
    connect(m_navigation, &N::contentViewChanged, this, &C::contentViewChanged);
    connect(m_navigation, &N::seekIndexChanged, this, &C::currentSegmentChanged);
    connect(m_content, &LessonContent::segmentsChanged, this, &C::currentSegmentChanged);

    using P = LessonPlayback;
    connect(m_playback, &P::videoUrlsChanged, this, &C::videoUrlsChanged);
    connect(m_playback, &P::sdVideoUrlsChanged, this, &C::sdVideoUrlsChanged);
    connect(m_playback, &P::isHDChanged, this, &C::isHDChanged);
    connect(m_playback, &P::speedChanged, this, &C::speedChanged);
    connect(m_playback, &P::isPlayingChanged, this, &C::isPlayingChanged);
    connect(m_playback, &P::showPlayButtonChanged, this, &C::showPlayButtonChanged);
    connect(m_playback, &P::positionChanged, this, &C::positionChanged);
    connect(m_playback, &P::durationChanged, this, &C::durationChanged);
    connect(m_playback, &P::playbackProgressChanged, this, &C::playbackProgressChanged);
}

VideoPageController::~VideoPageController()
{
    if (!m_closed)
        onClose();
}

void VideoPageController::onStart()
{
    // The lesson's name the indicator was raised with, for the indicator of a reload.
    m_loadingCaption = LoadingOverlay::instance()->caption();
    initData();
}

void VideoPageController::onClose()
{
    if (m_closed)
        return;
    qDebug().noquote() << "VideoPageController onclose 被调用";
    m_playback->close();
    m_content->close();
    if (m_readAhead)
        m_readAhead->stop();
    m_closed = true;
    cancelQuestionTimer();
    // The count stops with the lesson; the closing lesson's own fields stay as they are.
    disconnect(m_exerciseCountdown, nullptr, this, nullptr);
    m_exerciseCountdown->close();
    if (m_toolHideTimer)
        Scheduler::instance()->cancel(m_toolHideTimer);
    m_toolHideTimer = 0;
}

// ---- loading ----

void VideoPageController::initData()
{
    getLessonList([this](const Json &) { onLessonLoaded(); });
    m_playback->watchBuffering();
}

void VideoPageController::onLessonLoaded()
{
    // The reply and its envelope are gone now; a long one left megabytes free between blocks still in use.
    QThreadPool::globalInstance()->start([] { returnFreedMemory(); });
    // A lesson without a single segment has nothing to show; the teacher is better served by the way out than by
    // a black screen under the loading indicator. Asking again would bring the same empty lesson.
    if (segmentsJson().empty()) {
        m_content->setLoadState(NoContent);
        return;
    }
    addVideoUrls();
    addSDVideoUrls();
    startReadAhead();
    // Every formula of the lesson's questions is typeset now, in the background, so none waits on screen.
    QuestionActivity::prepareFormulas(segmentsJson());
    m_content->setLoadState(Loaded);
    // A lesson that starts with an exercise or an activity is entered by that type; the player stays paused on
    // entry 0 and no buffering will dismiss the indicator.
    if (LessonContent::segmentType(segmentsJson()[0]) != QLatin1String("video")) {
        m_navigation->enterSegment(false);
        LoadingOverlay::instance()->dismiss();
    }
}

void VideoPageController::reload()
{
    if (m_closed || loadState() != LoadFailed)
        return;
    m_content->setLoadState(Loading);
    LoadingOverlay::instance()->show(m_loadingCaption);
    getLessonList([this](const Json &) { onLessonLoaded(); });
}

bool VideoPageController::applyLessonReply(const Json &result)
{
    const bool applied = applyLessonRecord(result, [this](const Json &) { onLessonLoaded(); });
    if (!applied)
        m_content->setLoadState(LoadFailed);
    return applied;
}

// ---- playlists ----

void VideoPageController::addVideoUrls()
{
    m_playback->setVideoUrls(LessonPlayback::playlistFor(AppConfig::current().hdVideoHost, segmentsJson()));
    m_navigation->applyDecorations();
    // A whole copy on the disk is what the player is handed, from the first entry on.
    if (m_readAhead && m_playback->player())
        m_playback->player()->setSourceResolver([this](const QString &address) { return mediaSource(address); });
    m_playback->open();
    m_videoRecovery->watch(m_playback->player());
}

void VideoPageController::setMediaCache(MediaCache *cache)
{
    if (!cache || m_readAhead)
        return;
    m_readAhead = new LessonReadAhead(cache, this);
    connect(m_navigation, &LessonNavigation::seekIndexChanged, m_readAhead,
            [this] { m_readAhead->setCurrent(seekIndex(), isHD()); });
    connect(m_playback, &LessonPlayback::isHDChanged, m_readAhead,
            [this] { m_readAhead->setCurrent(seekIndex(), isHD()); });
    connect(m_playback, &LessonPlayback::positionChanged, m_readAhead,
            [this] { m_readAhead->setPlayback(position(), duration()); });
}

void VideoPageController::startReadAhead()
{
    if (!m_readAhead)
        return;
    QList<LessonReadAhead::Segment> media;
    const QStringList &hd = m_playback->videoUrls();
    const QStringList &sd = m_playback->sdVideoUrls();
    for (int i = 0; i < int(segmentsJson().size()); ++i) {
        const Json &segment = segmentsJson()[size_t(i)];
        LessonReadAhead::Segment entry;
        if (LessonContent::segmentType(segment) == QLatin1String("video")) {
            entry.hd = QUrl(hd.value(i));
            entry.sd = QUrl(sd.value(i));
            const QString cover = LessonContent::dataString(segment, "cover");
            if (cover.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
                entry.cover = QUrl(cover);
            entry.durationMs = 1000LL * LessonContent::countdownSecondsOf(segment, "duration").value_or(0);
        }
        media << entry;
    }
    QStringList pictures;
    for (const QString &fragment : QuestionActivity::fragmentsOf(segmentsJson()))
        pictures << html_fragment::pictures(fragment);
    m_readAhead->setLesson(media, pictures);
    m_readAhead->setCurrent(seekIndex(), isHD());
    if (Player *p = m_playback->player())
        connect(p, &Player::buffering, m_readAhead, [this](bool waiting) { m_readAhead->setPlayerWaiting(waiting); });
}

void VideoPageController::addSDVideoUrls()
{
    m_playback->setSdVideoUrls(LessonPlayback::playlistFor(AppConfig::current().sdVideoHost, segmentsJson()));
}

// ---- tool ring, catalog panel, countdown panel ----

void VideoPageController::showTool(bool visible)
{
    qDebug().noquote() << "showTool";
    if (assign(m_toolVisible, visible))
        emit toolVisibleChanged();
}

void VideoPageController::showToolVideoList(bool visible)
{
    if (assign(m_catalogVisible, visible))
        emit catalogVisibleChanged();
}

void VideoPageController::closeToolCountDown(bool closeVideoList)
{
    qDebug().noquote() << "closeToolCountDown";
    if (m_toolHideTimer)
        Scheduler::instance()->cancel(m_toolHideTimer);
    m_autoHideCatalog = closeVideoList;
    m_toolHideTimer = Scheduler::instance()->periodic(10000, this, [this, closeVideoList] {
        showTool(false);
        if (closeVideoList)
            showToolVideoList(false);
    });
}

void VideoPageController::openTimerSwitch()
{
    if (!m_timerVisible)
        setTimerVisible(true);
}

void VideoPageController::openTeacherTimer(int seconds, bool closable)
{
    if (videoStaus() != LessonNavigation::Exercise) {
        setCountdownSeconds(seconds);
        setTimerClosable(closable);
    }
    openTimerSwitch();
}

// ---- question activity ----

nlohmann::ordered_json VideoPageController::quizLessonId() const
{
    const Json &arguments = routeArguments();
    return arguments.is_object() && arguments.contains("lesson_id") ? arguments["lesson_id"] : Json();
}

// The ranking has somewhere to go on to (the catalog's last segment ends the lesson instead).
bool VideoPageController::quizHasNextSegment() const
{
    return seekIndex() < int(videoUrls().size()) - 1;
}

// ---- SegmentEffects ----

void VideoPageController::leaveSegment()
{
    m_questions->leave();
    if (m_drawingController)
        m_drawingController->clear();
}

void VideoPageController::openExerciseTimer(int seconds)
{
    setTimerVisible(true);
    setTimerClosable(false);
    setCountdownSeconds(seconds);
}

void VideoPageController::hideTools(bool ring, bool catalog)
{
    if (ring)
        showTool(false);
    if (catalog)
        showToolVideoList(false);
}

void VideoPageController::enterActivity(const Json &data)
{
    m_questions->enter(data);
}

// ---- LessonGestureTarget ----

bool VideoPageController::gestureStep(int direction)
{
    return !m_closed && SegmentStepRule::swipe(*m_navigation, direction);
}

bool VideoPageController::gestureShowsVideo() const
{
    return videoStaus() == LessonNavigation::VideoOrSlide && !isPPT();
}

void VideoPageController::gestureSetShowPlayButton(bool show)
{
    if (!m_closed)
        setShowPlayButton(show);
}

void VideoPageController::gestureHideTools()
{
    if (!m_closed)
        hideTools(true, true);
}

void VideoPageController::gestureOpenTimer(int seconds, bool closable)
{
    if (m_closed)
        return;
    openTeacherTimer(seconds, closable);
    // Paused once more after the panel has opened, so that nothing its opening set off leaves the lesson playing.
    gesturePause();
}

void VideoPageController::gestureShowRing(QPointF at)
{
    if (m_closed)
        return;
    setToolPosition(at);
    closeToolCountDown(true);
    showTool(true);
}

void VideoPageController::gestureShowCatalog(QPointF topLeft)
{
    if (m_closed)
        return;
    setCatalogPosition(topLeft);
    showTool(false);
    showToolVideoList(true);
}

// ---- LessonToolTarget ----
// The tools act only on an open lesson.

bool VideoPageController::toolStep(int direction, const QString &noneMessage, bool compact)
{
    return !m_closed && m_navigation->step(direction, StepNotice{noneMessage, compact});
}

void VideoPageController::toolChooseSegment(const Json &segment)
{
    if (!m_closed)
        changeCatalogSubItemJson(segment);
}

void VideoPageController::toolPlayOrPause()
{
    if (!m_closed)
        playOrPause();
}

void VideoPageController::toolPause()
{
    if (!m_closed)
        m_playback->pause();
}

void VideoPageController::toolChangeQuality()
{
    if (!m_closed)
        changeQuality();
}

void VideoPageController::toolChangeSpeed()
{
    if (!m_closed)
        changeVideoSpeed();
}

void VideoPageController::toolShowSlide()
{
    if (!m_closed)
        changeToImage();
}

void VideoPageController::toolShowVideo()
{
    if (!m_closed)
        changeToVideo();
}

void VideoPageController::toolOpenTimer(int seconds, bool closable)
{
    if (!m_closed)
        openTeacherTimer(seconds, closable);
}

void VideoPageController::toolCloseTimer()
{
    if (!m_closed)
        setTimerVisible(false);
}

void VideoPageController::toolKeepShown()
{
    if (!m_closed)
        keepToolsShown();
}

void VideoPageController::toolLeaveLesson()
{
    // After the tap that asked for it has been handled: the page goes with the ring that took the tap.
    if (!m_closed)
        QMetaObject::invokeMethod(Navigator::instance(), &Navigator::pop, Qt::QueuedConnection);
}

void registerVideoTypes()
{
    InstanceRegistry::registerFactory(QStringLiteral("VideoPageController"), [] {
        auto *lesson = new VideoPageController;
        lesson->setMediaCache(MediaCache::shared());
        return lesson;
    });
    // Question pictures fetched ahead are read from the disk.
    PictureStore::setLocalCopies([](const QString &address) {
        MediaCache *cache = MediaCache::shared();
        return cache ? cache->completeFile(QUrl(address)) : QString();
    });
    registerTimerTypes();
    registerQuestionTypes();
    qmlRegisterUncreatableType<VideoPageController>("Quorin", 1, 0, "VideoPageController",
                                                    QStringLiteral("from Registry"));
    qmlRegisterUncreatableType<VideoEntryRecovery>("Quorin", 1, 0, "VideoEntryRecovery",
                                                   QStringLiteral("from VideoPageController"));
    qmlRegisterUncreatableType<LessonNavigation>("Quorin", 1, 0, "LessonNavigation",
                                                 QStringLiteral("owned by VideoPageController"));
    qmlRegisterUncreatableType<LessonContent>("Quorin", 1, 0, "LessonContent",
                                              QStringLiteral("owned by VideoPageController"));
}
