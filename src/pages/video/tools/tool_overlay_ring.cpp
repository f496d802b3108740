// The tool ring: its pictures and labels, the tap-up dispatch through the hit test, and what each function, colour
// and more function does.
#include "components/toast.h"
#include "pages/video/tools/drawing_controller.h"
#include "pages/video/tools/lesson_tool_target.h"
#include "pages/video/tools/ring_hit_test.h"
#include "pages/video/tools/tool_overlay.h"

#include <QDebug>
#include <QLocale>

namespace {
void plainToast(const QString &message)
{
    Toast::show(message, false, 50, 200);
}
} // namespace

QColor ToolOverlay::penColor(int index)
{
    static const QRgb colours[] = {0xFFFF3838, 0xFFFFF838, 0xFF47FF38, 0xFF00D3FF};
    return index >= 0 && index < 4 ? QColor::fromRgba(colours[index]) : QColor(Qt::transparent);
}

QString ToolOverlay::brushIconFor(int index)
{
    static const char *names[] = {"brush_red", "brush_yellow", "brush_green", "brush_blue"};
    if (index < 0 || index >= 4)
        return QStringLiteral("assets/images/brush_unselected.png");
    return QStringLiteral("assets/images/%1.png").arg(QLatin1String(names[index]));
}

QString ToolOverlay::brushIcon() const
{
    return brushIconFor(m_selectedColor);
}

QString ToolOverlay::brushLabel() const
{
    return m_selectedColor == -1 ? QStringLiteral("画笔") : QStringLiteral("取消画笔");
}

QString ToolOverlay::speedText(double speed)
{
    QString text = QString::number(speed, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return QStringLiteral("x") + text;
}

int ToolOverlay::functionIndexAt(qreal x, qreal y)
{
    if (m_selectedFunction == RingHitTest::kClear)
        clearBoard();
    else if (m_selectedFunction == RingHitTest::kEraser)
        setUpEraser();
    // Those two have done their part: the tap is read against the main ring.
    const int selected = (m_selectedFunction == RingHitTest::kClear || m_selectedFunction == RingHitTest::kEraser)
                             ? -1
                             : m_selectedFunction;
    const RingHitTest::Result hit = RingHitTest::locate(QPointF(x, y), selected);
    for (const QString &line : hit.log)
        qDebug().noquote() << line;
    if (!hit.code)
        return -1;
    if (*hit.code >= RingHitTest::kColorBase && *hit.code < RingHitTest::kMoreBase)
        applyColor(*hit.code - RingHitTest::kColorBase);
    return *hit.code;
}

void ToolOverlay::tapRing(qreal x, qreal y)
{
    LessonToolTarget *l = lesson();
    if (!l)
        return;
    l->toolRestartAutoHide(true);
    const int code = functionIndexAt(x, y);
    if (code < 0) {
        qDebug().noquote() << QStringLiteral("其他功能: null");
        l->toolShowRing(false);
        l->toolShowCatalog(false);
    } else if (code < RingHitTest::kColorBase) {
        qDebug().noquote() << QStringLiteral("=======点击主功能索引: ") + QString::number(code);
        selectFunction(code);
    } else if (code < RingHitTest::kMoreBase) {
        qDebug().noquote() << QStringLiteral("====点击颜色索引: ") + QString::number(code);
        selectColor(code - RingHitTest::kColorBase);
    } else {
        qDebug().noquote() << QStringLiteral("====点击更多功能索引: ") + QString::number(code);
        selectMoreFunction(code - RingHitTest::kMoreBase);
    }
}

void ToolOverlay::tapCentre()
{
    LessonToolTarget *l = lesson();
    if (!l)
        return;
    l->toolRestartAutoHide(true);
    if (l->toolVideoStaus() == 0 && !l->toolIsPPT())
        l->toolPlayOrPause();
    else
        plainToast(QStringLiteral("当前不是视频模式"));
}

void ToolOverlay::closeMoreFunction()
{
    if (LessonToolTarget *l = lesson())
        l->toolShowCatalog(false);
}

// A later choice takes over the highlight; its own delay, not an earlier one's, takes it away.
void ToolOverlay::deselectLater()
{
    if (m_deselectTimer)
        Scheduler::instance()->cancel(m_deselectTimer);
    m_deselectTimer = Scheduler::instance()->singleShot(kDeselectMs, this, [this] {
        m_deselectTimer = 0;
        if (!m_disposed)
            setSelectedFunction(-1);
    });
}

void ToolOverlay::endEraser()
{
    LessonToolTarget *l = lesson();
    if (l && l->toolDrawMode() == 1)
        l->toolSetDrawMode(2);
}

void ToolOverlay::selectFunction(int index)
{
    LessonToolTarget *l = lesson();
    if (!l || index < 0 || index >= RingHitTest::kFunctionCount)
        return;
    l->toolRestartAutoHide(true);
    // Only the functions that deselect themselves later leave a pending deselect running.
    if (m_deselectTimer) {
        Scheduler::instance()->cancel(m_deselectTimer);
        m_deselectTimer = 0;
    }
    switch (index) {
    case RingHitTest::kClear:
        clearBoard();
        endEraser();
        closeMoreFunction();
        l->toolShowRing(false);
        l->toolShowCatalog(false);
        deselectLater();
        break;
    case RingHitTest::kBrush:
        closeMoreFunction();
        // "取消画笔" puts the board away, so that the video's own gestures and buttons are back.
        if (m_selectedColor != -1) {
            cancelBrush();
            l->toolShowRing(false);
            l->toolShowCatalog(false);
        }
        break;
    case RingHitTest::kNext:
    case RingHitTest::kPrevious: {
        // A step closes the board and ends eraser mode (onSeekIndexChanged).
        const bool next = index == RingHitTest::kNext;
        l->toolStep(next ? 1 : -1, next ? QStringLiteral("当前课程已结束") : QString(), false);
        closeMoreFunction();
        deselectLater();
        break;
    }
    case RingHitTest::kCatalog:
        l->toolShowCatalog(true);
        l->toolShowRing(false);
        l->toolRestartAutoHide(false);
        l->toolSetCatalogPosition(catalogPlacement());
        deselectLater();
        break;
    case RingHitTest::kMore:
        l->toolShowCatalog(false);
        break;
    case RingHitTest::kTimer:
        l->toolOpenTimer(kTimerSeconds, true);
        closeMoreFunction();
        l->toolShowRing(false);
        l->toolShowCatalog(false);
        deselectLater();
        break;
    case RingHitTest::kEraser:
        if (l->toolDrawMode() != 1)
            l->toolSetDrawMode(1);
        setUpEraser();
        l->toolShowRing(false);
        setSelectedColor(-1);
        closeMoreFunction();
        deselectLater();
        break;
    }
    setSelectedFunction(index);
}

void ToolOverlay::selectColor(int index)
{
    LessonToolTarget *l = lesson();
    if (!l || index < 0 || index >= 4 || inQuestionOrExercise())
        return;
    l->toolRestartAutoHide(true);
    // The colour already chosen, chosen again: the brush is put away and the ring stays for another choice.
    if (index == m_selectedColor) {
        cancelBrush();
        return;
    }
    setSelectedColor(index);
    l->toolSetDrawMode(0);
    openDrawboard();
    l->toolShowRing(false);
    l->toolShowCatalog(false);
    l->toolPause();
}

void ToolOverlay::selectMoreFunction(int index)
{
    LessonToolTarget *l = lesson();
    if (!l)
        return;
    // Cycling the speed or the definition is using the ring: it stays.
    l->toolRestartAutoHide(true);
    switch (index) {
    case 0:
        l->toolLeaveLesson();
        break;
    case 1:
        if (l->toolVideoStaus() != 0)
            Toast::show(QStringLiteral("当前模式暂不支持切换清晰度"));
        else
            l->toolChangeQuality();
        break;
    case 2:
        if (l->toolVideoStaus() != 0)
            Toast::show(QStringLiteral("当前模式暂不支持倍速切换"));
        else
            l->toolChangeSpeed();
        break;
    case 3:
        // A question or an exercise has no slide to switch to; its label stays with the lesson's side.
        if (l->toolVideoStaus() != 0) {
            Toast::show(QStringLiteral("当前模式暂不支持PPT切换"));
            break;
        }
        if (l->toolSegmentName().contains(kLecture)) {
            Toast::show(QStringLiteral("当前环节不支持PPT模式"));
            break;
        }
        clearBoard();
        if (l->toolIsPPT())
            l->toolShowVideo();
        else
            l->toolShowSlide();
        break;
    default:
        break;
    }
}
