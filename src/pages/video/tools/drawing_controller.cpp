#include "pages/video/tools/drawing_controller.h"

#include <QLineF>

DrawingController::DrawingController(QObject *parent)
    : QObject(parent)
{}

void DrawingController::setStyle(qreal width, std::optional<QColor> color)
{
    bool changed = false;
    if (!qFuzzyCompare(width + 1, m_width + 1)) {
        m_width = width;
        changed = true;
    }
    if (color && *color != m_color) {
        m_color = *color;
        changed = true;
    }
    if (changed)
        emit penChanged();
}

void DrawingController::setPaintContent(Content content)
{
    if (content == m_content)
        return;
    m_content = content;
    emit penChanged();
}

void DrawingController::clear()
{
    const bool had = !m_strokes.isEmpty() || m_drawing;
    m_strokes.clear();
    m_current = Stroke();
    m_drawing = false;
    emit cleared();
    if (had)
        emit strokesChanged();
}

void DrawingController::dispose()
{
    clear();
    m_disposed = true;
}

void DrawingController::beginStroke(QPointF at)
{
    if (m_drawing)
        endStroke();
    if (m_disposed || m_width <= 0 || (m_content == SimpleLine && m_color.alpha() == 0))
        return;
    m_current = Stroke{{at}, m_color, m_width, m_content == Eraser};
    m_drawing = true;
    emit strokeBegun();
}

void DrawingController::extendStroke(QPointF to)
{
    if (!m_drawing || QLineF(m_current.points.last(), to).length() < kMinSampleDistance)
        return;
    m_current.points.append(to);
    emit strokeExtended();
}

void DrawingController::endStroke()
{
    if (!m_drawing)
        return;
    m_drawing = false;
    m_strokes.append(m_current);
    emit strokeEnded();
    m_current = Stroke();
    emit strokesChanged();
}

void DrawingController::cancelStroke()
{
    if (!m_drawing)
        return;
    m_drawing = false;
    emit strokeCancelled();
    m_current = Stroke();
}

void DrawingController::takeContact()
{
    cancelStroke();
    emit contactTaken();
}

void DrawingController::addStroke(const Stroke &stroke)
{
    if (m_disposed || stroke.points.isEmpty())
        return;
    m_strokes.append(stroke);
    emit strokeAdded();
    emit strokesChanged();
}

QPainterPath DrawingController::segmentPath(const QList<QPointF> &points, int i)
{
    QPainterPath path;
    const int n = int(points.size());
    if (i < 0 || i + 1 >= n)
        return path;
    const QPointF p1 = points[i];
    const QPointF p2 = points[i + 1];
    const QPointF p0 = i > 0 ? points[i - 1] : p1;
    const QPointF p3 = i + 2 < n ? points[i + 2] : p2;
    path.moveTo(p1);
    path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
    return path;
}

QPainterPath DrawingController::smoothPath(const QList<QPointF> &points)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.first());
    const int n = int(points.size());
    for (int i = 0; i + 1 < n; ++i) {
        const QPointF p1 = points[i];
        const QPointF p2 = points[i + 1];
        const QPointF p0 = i > 0 ? points[i - 1] : p1;
        const QPointF p3 = i + 2 < n ? points[i + 2] : p2;
        path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
    }
    return path;
}
