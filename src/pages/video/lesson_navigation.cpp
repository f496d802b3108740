#include "pages/video/lesson_navigation.h"

#include "pages/video/lesson_content.h"
#include "pages/video/lesson_playback.h"
#include "utils/scheduler.h"

// Content and playback are used by reference and not owned, so both must outlive this object.
LessonNavigation::LessonNavigation(LessonContent &content, LessonPlayback &playback, SegmentEffects &effects,
                                   QObject *parent)
    : QObject(parent), m_content(content), m_playback(playback), m_effects(effects)
{
    connect(&m_playback, &LessonPlayback::entryCompleted, this, &LessonNavigation::entryCompleted);
}

// ---- state ----

void LessonNavigation::setSeekIndex(int index)
{
    if (m_seekIndex == index)
        return;
    m_seekIndex = index;
    emit seekIndexChanged();
    // A new index counts as a content change even if the kind of view stays the same, as between
    // two videos.
    contentStateChanged();
}

void LessonNavigation::setDirext(int direction)
{
    if (m_dirext == direction)
        return;
    m_dirext = direction;
    emit dirextChanged();
}

void LessonNavigation::setVideoStaus(VideoStaus status)
{
    if (m_videoStaus == status)
        return;
    m_videoStaus = status;
    emit videoStausChanged();
    contentStateChanged();
}

void LessonNavigation::setIsPPT(bool on)
{
    if (m_isPPT == on)
        return;
    m_isPPT = on;
    emit isPPTChanged();
    contentStateChanged();
}

void LessonNavigation::setImageUrl(const QString &url)
{
    if (m_imageUrl == url)
        return;
    m_imageUrl = url;
    emit imageUrlChanged();
}

void LessonNavigation::setShowFinish(bool show)
{
    if (m_showFinish == show)
        return;
    m_showFinish = show;
    emit showFinishChanged();
}

// The serial counts state changes, not view changes. A step from an exercise to a video raises it
// twice, once for the index and once for the status.
void LessonNavigation::contentStateChanged()
{
    ++m_contentSerial;
    emit contentViewChanged();
}

LessonNavigation::ContentView LessonNavigation::contentView() const
{
    const QString type = LessonContent::segmentType(currentSegment());
    if (m_content.segmentCount() > 0 && type != QLatin1String("video") && type != QLatin1String("exercise") &&
        type != QLatin1String("activity"))
        return UnsupportedView;
    if (m_videoStaus == QuestionActivity)
        return QuestionView;
    if (m_videoStaus == Exercise)
        return ExerciseView;
    return m_isPPT ? SlideView : VideoSurface;
}

QString LessonNavigation::contentViewKey(qint64 nowMs) const
{
    const QString t = QString::number(nowMs);
    switch (contentView()) {
    case QuestionView:
        return QStringLiteral("answer_") + t;
    case ExerciseView:
        return QStringLiteral("exercise_") + t;
    case SlideView:
        return QStringLiteral("ppt_") + t;
    case UnsupportedView:
        return QStringLiteral("unsupported_") + t;
    case VideoSurface:
        break;
    }
    return QStringLiteral("video_%1_").arg(m_seekIndex) + t;
}

const LessonNavigation::Json &LessonNavigation::currentSegment() const
{
    return m_content.segmentAt(m_seekIndex);
}

QString LessonNavigation::currentSegmentName() const
{
    return LessonContent::segmentName(currentSegment());
}

// ---- entering a segment ----

void LessonNavigation::applyDecorations()
{
    const Json &segment = currentSegment();
    // Updates one icon's flag and name, each signalled only if it changed. The flag goes first, so
    // a slot on its signal still reads the old name. An empty value hides the icon and clears the
    // name.
    auto apply = [this](bool &shown, QString &name, const QString &value, void (LessonNavigation::*shownChanged)(),
                        void (LessonNavigation::*nameChanged)()) {
        if (shown != !value.isEmpty()) {
            shown = !value.isEmpty();
            emit(this->*shownChanged)();
        }
        if (name != value) {
            name = value;
            emit(this->*nameChanged)();
        }
    };
    apply(m_showTitleIcon, m_titleIcon, LessonContent::dataString(segment, "title_icon"),
          &LessonNavigation::showTitleIconChanged, &LessonNavigation::titleIconChanged);
    apply(m_showTitleIconPpt, m_titleIconPpt, LessonContent::dataString(segment, "title_icon_ppt"),
          &LessonNavigation::showTitleIconPptChanged, &LessonNavigation::titleIconPptChanged);
    const bool logo = !LessonContent::dataString(segment, "logo").isEmpty();
    if (m_showLogo != logo) {
        m_showLogo = logo;
        emit showLogoChanged();
    }
}

// A video segment plays (or shows its slide in slide mode); an exercise pauses the player and opens its countdown;
// a question activity pauses and starts the activity. A segment of any other kind pauses the player and is shown
// as a segment the program cannot play, with the ways on, however it was reached (stepped into or chosen in the
// catalog: left as it was, the catalog's choice kept the last segment's view under the new segment's name).
void LessonNavigation::enterSegment(bool fromCatalog)
{
    ++m_entered;
    const Json &segment = currentSegment();
    const QString type = LessonContent::segmentType(segment);
    if (type == QLatin1String("video")) {
        m_effects.hideTimerPanel();
        setVideoStaus(VideoOrSlide);
        applyDecorations();
        if (m_isPPT) {
            if (fromCatalog)
                m_playback.pause();
            setImageUrl(LessonContent::dataString(segment, "cover"));
        } else {
            m_playback.jump(m_seekIndex);
        }
    } else if (type == QLatin1String("exercise")) {
        m_playback.pause();
        setVideoStaus(Exercise);
        m_effects.openExerciseTimer(
            LessonContent::countdownSecondsOf(segment, "duration").value_or(kExerciseSecondsDefault));
        m_effects.hideTools(true, true);
    } else if (type == QLatin1String("activity")) {
        m_playback.pause();
        setVideoStaus(QuestionActivity);
        m_effects.hideTools(false, true);
        m_effects.hideTimerPanel();
        m_effects.enterActivity(segment.contains("data") ? segment["data"] : Json());
    } else {
        m_effects.hideTimerPanel();
        setVideoStaus(QuestionActivity);
        m_playback.pause();
    }
}

// ---- steps ----

void LessonNavigation::leaveSegment()
{
    // A definition switch still waiting to seek would land the old entry's position on the new one.
    m_playback.cancelQualitySeek();
    m_effects.leaveSegment();
}

void LessonNavigation::nextVideo()
{
    int index = m_seekIndex + 1;
    // In slide mode at index 4, a lecture segment at 5 is stepped over and 6 is entered.
    if (m_isPPT && m_content.isLectureSegment(index))
        ++index;
    // Callers check the bounds; a step past the end (slide mode skipping a last lecture segment) is dropped.
    if (index >= m_content.segmentCount())
        return;
    // Set before the index, so that slots on seekIndexChanged already read the new direction.
    setDirext(1);
    setSeekIndex(index);
    m_content.selectInCatalog(currentSegment());
    // The index has already moved here, whereas previousVideo() and changeCatalogSubItem() leave
    // the segment while the old index is still set.
    leaveSegment();
    m_effects.closeAnswerResult();
    enterSegment(false);
}

// With backFirst the target is index 0, with no skipping of a lecture segment even in slide mode.
void LessonNavigation::previousVideo(bool backFirst)
{
    int index = 0;
    if (!backFirst) {
        index = m_seekIndex - 1;
        if (m_isPPT && m_content.isLectureSegment(index))
            --index;
    }
    // In slide mode at index 1 with a lecture at 0, the target becomes -1 and the step is dropped.
    // The upper check matters for backFirst in an empty lesson, where 0 is already out of range.
    if (index < 0 || index >= m_content.segmentCount())
        return;
    leaveSegment();
    setDirext(-1);
    // Restarting while already at index 0 sends no index signal, but enterSegment() below still
    // starts the segment again.
    setSeekIndex(index);
    m_effects.closeAnswerResult();
    m_content.selectInCatalog(currentSegment());
    enterSegment(false);
}

void LessonNavigation::changeCatalogSubItem(const Json &item)
{
    leaveSegment();
    m_content.selectInCatalog(item);
    // An id that is not in the lesson keeps the current segment.
    const int index = m_content.indexOfId(LessonContent::segmentId(item));
    // Choosing the segment that is already current changes no index, yet it is still left and
    // entered again.
    if (index >= 0)
        setSeekIndex(index);
    enterSegment(true);
}

void LessonNavigation::restartLesson()
{
    setShowFinish(false);
    previousVideo(true);
}

void LessonNavigation::entryCompleted()
{
    if (m_seekIndex < m_playback.entryCount() - 1) {
        // Only while the lesson is still on the segment whose video ended: a step taken meanwhile has moved on, and
        // a second step would skip the segment it landed on.
        const quint64 entered = m_entered;
        Scheduler::instance()->singleShot(kNextAfterCompletionMs, this, [this, entered] {
            if (!m_playback.isClosed() && m_entered == entered)
                nextVideo();
        });
    } else {
        setShowFinish(true);
        m_playback.pause();
    }
}

// ---- slide mode ----

void LessonNavigation::changeToImage()
{
    // Remembered so that changeToVideo() can tell whether the player still stands at this segment.
    m_imageModeIndex = m_seekIndex;
    m_playback.pause();
    // The cover is set before the mode flips, so the slide view does not appear with the previous
    // picture.
    setImageUrl(LessonContent::dataString(currentSegment(), "cover"));
    setIsPPT(true);
}

void LessonNavigation::changeToVideo()
{
    // Needed because an exercise or question status would outrank the cleared slide mode and keep
    // its own view on screen.
    setVideoStaus(VideoOrSlide);
    setIsPPT(false);
    // Back where slide mode began the video is still there, paused; elsewhere the segment's entry starts.
    if (m_imageModeIndex == m_seekIndex)
        m_playback.play();
    else
        m_playback.jump(m_seekIndex);
}

void LessonNavigation::changeQuality()
{
    using Use = LessonPlayback::EntryUse;
    // Tells the player how the current segment uses its entry: not at all for a non-video segment,
    // and hidden for a video covered by its slide.
    Use use = Use::None;
    if (LessonContent::segmentType(currentSegment()) == QLatin1String("video"))
        use = m_isPPT ? Use::Hidden : Use::Shown;
    m_playback.changeQuality(m_seekIndex, use);
}

// ---- step rule ----

bool LessonNavigation::hasNextSegment() const
{
    // The limit comes from the player's entries, the skip below from the segments. With 5 of each
    // in slide mode, index 3 has no next if 4 is a lecture, but index 2 can pass a lecture at 3 to
    // reach 4.
    if (m_seekIndex >= m_playback.entryCount() - 1)
        return false;
    // In slide mode a last lecture segment is skipped, which leaves nothing to step to.
    return !(m_isPPT && m_content.isLectureSegment(m_seekIndex + 1) && m_seekIndex + 2 >= m_content.segmentCount());
}

bool LessonNavigation::hasPreviousSegment() const
{
    if (m_seekIndex <= 0)
        return false;
    // Since the index is above 0 here, the last test holds only at index 1, when the lecture at 0
    // is the sole segment before it.
    return !(m_isPPT && m_content.isLectureSegment(m_seekIndex - 1) && m_seekIndex - 2 < 0);
}

bool LessonNavigation::step(int direction, const StepNotice &none)
{
    return SegmentStepRule::step(*this, direction, none);
}

// Only the sign of the direction counts, and 0 is no step at all.
bool LessonNavigation::canStep(int direction) const
{
    if (direction > 0)
        return hasNextSegment();
    if (direction < 0)
        return hasPreviousSegment();
    return false;
}

// Does not consult canStep(); a target outside the lesson is dropped by nextVideo() and
// previousVideo() themselves.
void LessonNavigation::stepBy(int direction)
{
    if (direction > 0)
        nextVideo();
    else if (direction < 0)
        previousVideo(false);
}
