// Moving through the lesson's segments, slide mode, the tool ring / catalog / timer panels and the step rules the
// views share.
#include "app/navigator.h"
#include "components/toast.h"
#include "pages/video/video_controller.h"
#include "platform/player.h"

#include <QDebug>

namespace {
const QString kLecture = QStringLiteral("知识精讲");
} // namespace

const VideoPageController::Json &VideoPageController::currentSegmentJson() const
{
    static const Json none = Json::object();
    if (m_seekIndex < 0 || size_t(m_seekIndex) >= m_segments.size())
        return none;
    return m_segments[size_t(m_seekIndex)];
}

QVariantMap VideoPageController::currentSegment() const
{
    return jsonToVariant(currentSegmentJson()).toMap();
}

QString VideoPageController::contentViewKey(qint64 nowMs) const
{
    const QString t = QString::number(nowMs);
    if (m_videoStaus == 1)
        return QStringLiteral("answer_") + t;
    if (m_videoStaus == 3)
        return QStringLiteral("exercise_") + t;
    if (m_isPPT)
        return QStringLiteral("ppt_") + t;
    return QStringLiteral("video_%1_").arg(m_seekIndex) + t;
}

bool VideoPageController::isLectureSegment(int index) const
{
    if (index < 0 || size_t(index) >= m_segments.size())
        return false;
    const Json &segment = m_segments[size_t(index)];
    if (!segment.contains("name") || !segment["name"].is_string())
        return false;
    return QString::fromStdString(segment["name"].get<std::string>()).contains(kLecture);
}

void VideoPageController::cancelQuestionTimer()
{
    if (questionTimer && Scheduler::instance()->isActive(questionTimer))
        Scheduler::instance()->cancel(questionTimer);
    questionTimer = 0;
}

void VideoPageController::applyDecorations(const Json &segment)
{
    const QString icon = dataString(segment, "title_icon");
    if (assign(m_showTitleIcon, !icon.isEmpty()))
        emit showTitleIconChanged();
    if (assign(m_titleIcon, icon))
        emit titleIconChanged();
    const QString iconPpt = dataString(segment, "title_icon_ppt");
    if (assign(m_showTitleIconPpt, !iconPpt.isEmpty()))
        emit showTitleIconPptChanged();
    if (assign(m_titleIconPpt, iconPpt))
        emit titleIconPptChanged();
    if (assign(m_showLogo, !dataString(segment, "logo").isEmpty()))
        emit showLogoChanged();
}

void VideoPageController::enterSegment(bool fromCatalog)
{
    const Json &segment = currentSegmentJson();
    const QString type = segmentType(segment);
    auto pause = [this] { withPlayer([](Player *p) { p->pause(); }); };
    if (type == QLatin1String("video")) {
        setTimerVisible(false);
        setVideoStaus(0);
        applyDecorations(segment);
        if (m_isPPT) {
            if (fromCatalog)
                pause();
            setImageUrl(dataString(segment, "cover"));
        } else {
            const int index = m_seekIndex;
            withPlayer([index](Player *p) { p->jump(index); });
        }
    } else if (type == QLatin1String("exercise")) {
        pause();
        setVideoStaus(3);
        setTimerVisible(true);
        setTimerClosable(false);
        setCountdownSeconds(countdownSecondsOf(segment, "duration").value_or(180));
        showTool(false);
        showToolVideoList(false);
    } else if (type == QLatin1String("activity")) {
        pause();
        setVideoStaus(1);
        showToolVideoList(false);
        setMemberIndex(0);
        setQuestionIndex(0);
        setTimerVisible(false);
        prepareQuestionActivity(segment.contains("data") ? segment["data"] : Json());
    } else if (fromCatalog) {
        pause();
    } else {
        setTimerVisible(false);
        setVideoStaus(1);
        pause();
    }
}

void VideoPageController::nextVideo()
{
    int index = m_seekIndex + 1;
    if (m_isPPT && isLectureSegment(index))
        ++index;
    // Callers check the bounds; a step past the end (slide mode skipping a last lecture segment) is dropped.
    if (index >= int(m_segments.size()))
        return;
    setDirext(1);
    setSeekIndex(index);
    associateCatalog(currentSegmentJson());
    cancelQuestionTimer();
    m_drawingController->clear();
    setShowAnswerResult(false);
    enterSegment(false);
}

void VideoPageController::previousVideo(bool backFirst)
{
    int index = 0;
    if (!backFirst) {
        index = m_seekIndex - 1;
        if (m_isPPT && isLectureSegment(index))
            --index;
    }
    if (index < 0 || index >= int(m_segments.size()))
        return;
    cancelQuestionTimer();
    setDirext(-1);
    setSeekIndex(index);
    setShowAnswerResult(false);
    associateCatalog(currentSegmentJson());
    m_drawingController->clear();
    enterSegment(false);
}

void VideoPageController::changeCatalogSubItemJson(const Json &item)
{
    cancelQuestionTimer();
    m_drawingController->clear();
    associateCatalog(item);
    const Json id = item.is_object() && item.contains("id") ? item["id"] : Json();
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const Json &segment = m_segments[i];
        if (segment.is_object() && segment.contains("id") && segment["id"] == id) {
            setSeekIndex(int(i));
            break;
        }
    }
    enterSegment(true);
}

void VideoPageController::associateCatalog(const Json &segment)
{
    const Json id = segment.is_object() && segment.contains("id") ? segment["id"] : Json();
    bool changed = false;
    for (Json &section : m_catalogList) {
        if (!section.contains("knowledges"))
            continue;
        for (Json &entry : section["knowledges"]) {
            const bool selected = entry.contains("id") && entry["id"] == id;
            if (!entry.contains("selected") || entry["selected"] != selected) {
                entry["selected"] = selected;
                changed = true;
            }
        }
    }
    if (changed)
        emit catalogListChanged();
}

void VideoPageController::changeToImage()
{
    imageModeIndex = m_seekIndex;
    withPlayer([](Player *p) { p->pause(); });
    setImageUrl(dataString(currentSegmentJson(), "cover"));
    setIsPPT(true);
}

void VideoPageController::changeToVideo()
{
    setVideoStaus(0);
    setIsPPT(false);
    if (imageModeIndex == m_seekIndex) {
        withPlayer([](Player *p) { p->play(); });
    } else {
        const int index = m_seekIndex;
        withPlayer([index](Player *p) { p->jump(index); });
    }
}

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
    if (toolHideTimer)
        Scheduler::instance()->cancel(toolHideTimer);
    toolHideTimer = Scheduler::instance()->periodic(10000, this, [this, closeVideoList] {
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

bool VideoPageController::hasNextSegment() const
{
    if (m_seekIndex >= m_videoUrls.size() - 1)
        return false;
    // In slide mode a last lecture segment is skipped, which leaves nothing to step to.
    return !(m_isPPT && isLectureSegment(m_seekIndex + 1) && m_seekIndex + 2 >= int(m_segments.size()));
}

bool VideoPageController::hasPreviousSegment() const
{
    if (m_seekIndex <= 0)
        return false;
    return !(m_isPPT && isLectureSegment(m_seekIndex - 1) && m_seekIndex - 2 < 0);
}

bool VideoPageController::stepNext(const QString &noneMessage)
{
    if (!hasNextSegment()) {
        if (!noneMessage.isEmpty())
            Toast::show(noneMessage, false, 50, 200);
        return false;
    }
    nextVideo();
    Toast::show(gestureSegmentName(), false, 50, 200);
    return true;
}

bool VideoPageController::stepPrevious()
{
    if (!hasPreviousSegment())
        return false;
    previousVideo();
    Toast::show(gestureSegmentName(), false, 50, 200);
    return true;
}

// ---- LessonGestureTarget ----

QString VideoPageController::gestureSegmentName() const
{
    const Json &segment = currentSegmentJson();
    if (!segment.contains("name") || !segment["name"].is_string())
        return {};
    return QString::fromStdString(segment["name"].get<std::string>());
}

bool VideoPageController::gestureIsPlaying() const
{
    return m_player && !m_closed ? m_player->isPlaying() : false;
}

void VideoPageController::gesturePlay()
{
    withPlayer([](Player *p) { p->play(); });
}

void VideoPageController::gesturePause()
{
    withPlayer([](Player *p) { p->pause(); });
}

qint64 VideoPageController::gesturePositionMs() const
{
    return m_player && !m_closed ? m_player->positionMs() : 0;
}

qint64 VideoPageController::gestureDurationMs() const
{
    return m_player && !m_closed ? m_player->durationMs() : 0;
}

void VideoPageController::gestureSeekMs(qint64 positionMs)
{
    withPlayer([positionMs](Player *p) { p->seek(positionMs); });
}

void VideoPageController::gestureHideTools()
{
    showTool(false);
    showToolVideoList(false);
}

void VideoPageController::gestureOpenTimer(int seconds, bool closable)
{
    setCountdownSeconds(seconds);
    setTimerClosable(closable);
    openTimerSwitch();
}
