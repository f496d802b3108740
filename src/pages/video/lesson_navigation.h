#pragma once

#include "pages/video/segment_step_rule.h"

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

class LessonContent;
class LessonPlayback;

// What moving between segments asks of the parts of the lesson that navigation does not own: the tool ring and
// catalog panel, the countdown panel, the question activity and the drawing board. The lesson controller answers;
// each of these becomes a class of its own as it lands, and only the controller's answer changes.
class SegmentEffects
{
public:
    virtual ~SegmentEffects() = default;
    // The current segment is being left: the question timer stops and the drawing board is wiped.
    virtual void leaveSegment() = 0;
    // The answer ranking closes (a step does this; a catalog choice leaves it to the catalog panel).
    virtual void closeAnswerResult() = 0;
    virtual void hideTimerPanel() = 0;
    // An exercise segment: the countdown panel opens with `seconds` and no close button.
    virtual void openExerciseTimer(int seconds) = 0;
    virtual void hideTools(bool ring, bool catalog) = 0;
    // A question activity segment with its "data": the first student's turn on the first question.
    virtual void enterActivity(const nlohmann::ordered_json &data) = 0;
};

// Which segment is current and how the lesson screen shows it: stepping (next, previous, restart, a catalog
// choice), what entering each kind of segment does, slide mode, the end of a video, the decorations of a video
// segment, and the step rule's bounds.
class LessonNavigation : public QObject, public SegmentStepper
{
    Q_OBJECT

public:
    using Json = nlohmann::ordered_json;

    // The service's codes for what the screen shows (the field keeps the service's spelling).
    enum VideoStaus { VideoOrSlide = 0, QuestionActivity = 1, Exercise = 3 };
    Q_ENUM(VideoStaus)
    // The view the lesson screen shows for the current state: question activity and exercise win over slide mode. A
    // segment of a kind the program does not know shows UnsupportedView, whatever the state.
    enum ContentView { VideoSurface, SlideView, QuestionView, ExerciseView, UnsupportedView };
    Q_ENUM(ContentView)

    // The player reports the end of an entry before it has settled on it; the next entry is started a moment later.
    static constexpr qint64 kNextAfterCompletionMs = 100;
    // Countdown of an exercise segment without a "duration".
    static constexpr int kExerciseSecondsDefault = 180;

    LessonNavigation(LessonContent &content, LessonPlayback &playback, SegmentEffects &effects,
                     QObject *parent = nullptr);

    int seekIndex() const { return m_seekIndex; }
    int dirext() const { return m_dirext; }
    VideoStaus videoStaus() const { return m_videoStaus; }
    bool isPPT() const { return m_isPPT; }
    QString imageUrl() const { return m_imageUrl; }
    int imageModeIndex() const { return m_imageModeIndex; }
    bool showFinish() const { return m_showFinish; }
    bool showLogo() const { return m_showLogo; }
    bool showTitleIcon() const { return m_showTitleIcon; }
    QString titleIcon() const { return m_titleIcon; }
    bool showTitleIconPpt() const { return m_showTitleIconPpt; }
    QString titleIconPpt() const { return m_titleIconPpt; }

    void setSeekIndex(int index);
    void setDirext(int direction);
    void setVideoStaus(VideoStaus status);
    void setIsPPT(bool on);
    void setImageUrl(const QString &url);
    void setShowFinish(bool show);

    // The view for the current state, and a serial that rises with every change of the segment, `videoStaus` or
    // `isPPT`: each rise asks the screen for a fresh view.
    ContentView contentView() const;
    int contentSerial() const { return m_contentSerial; }
    // A name for the view now due, unique per rebuild time `nowMs`: "answer_", "exercise_", "ppt_", "unsupported_"
    // or "video_" + seekIndex + "_", followed by `nowMs`.
    QString contentViewKey(qint64 nowMs) const;

    const Json &currentSegment() const;
    QString currentSegmentName() const override;

    // Steps; the callers' step rule keeps them inside the lesson (a step past either end is dropped).
    void nextVideo();
    void previousVideo(bool backFirst);
    void changeCatalogSubItem(const Json &item);
    // The lesson-finished overlay's "重新学习": back to segment 0.
    void restartLesson();
    // Applies the current segment's type to the screen's state (see the .cpp).
    void enterSegment(bool fromCatalog);
    // Logo and title icons from the current segment's "data".
    void applyDecorations();
    void changeToImage();
    void changeToVideo();
    // The other definition, at the current segment: played when its video is on screen, only made ready behind
    // its slide, not loaded at all for a segment that is no video.
    void changeQuality();
    // The player has played the current entry to its end.
    void entryCompleted();

    // The step rule's bounds.
    bool hasNextSegment() const;
    bool hasPreviousSegment() const;
    bool step(int direction, const StepNotice &none);

    // SegmentStepper
    bool canStep(int direction) const override;
    void stepBy(int direction) override;

signals:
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
    void contentViewChanged();

private:
    void contentStateChanged();
    // The current segment is being left for another (or for itself again from the start).
    void leaveSegment();

    LessonContent &m_content;
    LessonPlayback &m_playback;
    SegmentEffects &m_effects;

    int m_seekIndex = 0;
    // Rises with every segment entered: a delayed step knows whether the lesson has moved on since it was due.
    quint64 m_entered = 0;
    int m_dirext = 0;
    VideoStaus m_videoStaus = VideoOrSlide;
    bool m_isPPT = false;
    QString m_imageUrl;
    int m_imageModeIndex = 0;
    bool m_showFinish = false;
    bool m_showLogo = false;
    bool m_showTitleIcon = false;
    QString m_titleIcon;
    bool m_showTitleIconPpt = false;
    QString m_titleIconPpt;
    int m_contentSerial = 0;
};
