#include "pages/video/tools/stroke_canvas.h"

#include "pages/video/tools/drawing_controller.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>

#include <cmath>

StrokeCanvas::StrokeCanvas(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    setAcceptTouchEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

StrokeCanvas::~StrokeCanvas() = default;

DrawingController *StrokeCanvas::controller() const
{
    return m_controller.data();
}

void StrokeCanvas::setController(DrawingController *controller)
{
    if (m_controller == controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller) {
        connect(controller, &DrawingController::strokeBegun, this, &StrokeCanvas::onStrokeBegun);
        connect(controller, &DrawingController::strokeExtended, this, &StrokeCanvas::onStrokeExtended);
        connect(controller, &DrawingController::strokeEnded, this, &StrokeCanvas::onStrokeEnded);
        connect(controller, &DrawingController::strokeCancelled, this, &StrokeCanvas::onStrokeCancelled);
        connect(controller, &DrawingController::strokeAdded, this, &StrokeCanvas::onStrokeAdded);
        connect(controller, &DrawingController::cleared, this, &StrokeCanvas::onCleared);
    }
    resizeLayer();
    replay();
    emit controllerChanged();
}

// A board handed over with ink on it (the canvas was made anew over it) shows that ink.
void StrokeCanvas::replay()
{
    if (!m_controller || m_layer.isNull())
        return;
    m_layer.fill(Qt::transparent);
    for (const DrawingController::Stroke &s : m_controller->strokes()) {
        const QPainterPath path = DrawingController::smoothPath(s.points);
        paint(path, s.points.first(), s.points.size() == 1, s.color, s.width, s.eraser);
    }
    markAllDirty();
}

// ---- input ----

void StrokeCanvas::touchEvent(QTouchEvent *event)
{
    for (const QEventPoint &point : event->points()) {
        switch (point.state()) {
        case QEventPoint::Pressed:
            press(point.id(), point.position());
            break;
        case QEventPoint::Updated:
            move(point.id(), point.position());
            break;
        case QEventPoint::Released:
            release(point.id(), point.position());
            break;
        default:
            break;
        }
    }
    if (event->type() == QEvent::TouchCancel)
        lose();
    event->accept();
}

void StrokeCanvas::touchUngrabEvent()
{
    lose();
}

void StrokeCanvas::mousePressEvent(QMouseEvent *event)
{
    press(kMouse, event->position());
    event->accept();
}

void StrokeCanvas::mouseMoveEvent(QMouseEvent *event)
{
    move(kMouse, event->position());
}

void StrokeCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    release(kMouse, event->position());
}

void StrokeCanvas::mouseUngrabEvent()
{
    if (m_pointer == kMouse)
        lose();
}

void StrokeCanvas::press(int id, QPointF at)
{
    if (m_pointer != kNoPointer) {
        // More than one pointer: a gesture, not a stroke.
        if (id != m_pointer && !m_gesture) {
            m_gesture = true;
            if (m_controller)
                m_controller->cancelStroke();
        }
        return;
    }
    if (m_gesture)
        return;
    m_pointer = id;
    emit pointerDown(at.x(), at.y());
    if (m_controller)
        m_controller->beginStroke(at);
}

void StrokeCanvas::move(int id, QPointF at)
{
    if (id != m_pointer || m_gesture)
        return;
    emit pointerMove(at.x(), at.y());
    if (m_controller)
        m_controller->extendStroke(at);
}

void StrokeCanvas::release(int id, QPointF at)
{
    if (id != m_pointer)
        return;
    m_pointer = kNoPointer;
    if (m_gesture) {
        // The gesture is over once its first pointer has gone.
        m_gesture = false;
        return;
    }
    if (m_controller)
        m_controller->extendStroke(at);
    emit pointerUp(at.x(), at.y());
    if (m_controller)
        m_controller->endStroke();
}

void StrokeCanvas::lose()
{
    if (m_pointer == kNoPointer)
        return;
    m_pointer = kNoPointer;
    m_gesture = false;
    if (m_controller)
        m_controller->endStroke();
}

// ---- ink ----

void StrokeCanvas::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        resizeLayer();
}

void StrokeCanvas::resizeLayer()
{
    m_dpr = window() ? window()->effectiveDevicePixelRatio() : 1;
    const QSize size(qMax(0, int(std::ceil(width() * m_dpr))), qMax(0, int(std::ceil(height() * m_dpr))));
    if (size == m_layer.size())
        return;
    // The ink stays where it is on the board; what falls outside a smaller board is cut off.
    const bool first = m_layer.isNull() || m_layer.size().isEmpty();
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    if (!m_layer.isNull() && !size.isEmpty()) {
        QPainter p(&layer);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, m_layer);
    }
    m_layer = layer;
    m_beforeStroke = QImage();
    m_tailRect = QRect();
    m_tileColumns = (size.width() + kTile - 1) / kTile;
    m_tileRows = (size.height() + kTile - 1) / kTile;
    m_rebuildNodes = true;
    markAllDirty();
    // The first real size: the board's strokes so far are drawn in.
    if (first)
        replay();
}

void StrokeCanvas::paint(const QPainterPath &path, const QPointF &dot, bool isDot, const QColor &color, qreal width,
                         bool eraser)
{
    if (m_layer.isNull())
        return;
    QPainter p(&m_layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(m_dpr, m_dpr);
    if (eraser)
        p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QRectF bounds;
    if (isDot) {
        p.drawPoint(dot);
        bounds = QRectF(dot, QSizeF(0, 0));
    } else {
        p.drawPath(path);
        bounds = path.controlPointRect();
    }
    const qreal margin = width / 2 + 2;
    const QRectF device = bounds.adjusted(-margin, -margin, margin, margin);
    markDirty(QRectF(device.topLeft() * m_dpr, device.bottomRight() * m_dpr).toAlignedRect());
}

void StrokeCanvas::restoreTail()
{
    if (m_tailRect.isNull())
        return;
    QPainter p(&m_layer);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(m_tailRect.topLeft(), m_tailPatch);
    markDirty(m_tailRect);
    m_tailRect = QRect();
    m_tailPatch = QImage();
}

// The newest piece of the stroke under way, from its last sample but one to its last, is drawn as if the stroke ended
// there; the pixels under it are kept so that the next move can put them back and draw the piece as it turns out.
void StrokeCanvas::drawTail()
{
    if (!m_controller || m_layer.isNull())
        return;
    const DrawingController::Stroke &s = m_controller->current();
    const int n = int(s.points.size());
    QPainterPath path;
    QRectF bounds;
    if (n == 1) {
        bounds = QRectF(s.points.first(), QSizeF(0, 0));
    } else {
        path = DrawingController::segmentPath(s.points, n - 2);
        bounds = path.controlPointRect();
    }
    const qreal margin = s.width / 2 + 2;
    const QRectF area = bounds.adjusted(-margin, -margin, margin, margin);
    m_tailRect = QRectF(area.topLeft() * m_dpr, area.bottomRight() * m_dpr).toAlignedRect() & m_layer.rect();
    m_tailPatch = m_tailRect.isEmpty() ? QImage() : m_layer.copy(m_tailRect);
    if (m_tailRect.isEmpty())
        m_tailRect = QRect();
    paint(path, s.points.first(), n == 1, s.color, s.width, s.eraser);
}

void StrokeCanvas::onStrokeBegun()
{
    m_beforeStroke = m_layer;
    m_drawnSegments = 0;
    m_tailRect = QRect();
    drawTail();
}

void StrokeCanvas::onStrokeExtended()
{
    restoreTail();
    const DrawingController::Stroke &s = m_controller->current();
    const int n = int(s.points.size());
    // A piece is final once the sample after its end is known.
    for (; m_drawnSegments <= n - 3; ++m_drawnSegments)
        paint(DrawingController::segmentPath(s.points, m_drawnSegments), {}, false, s.color, s.width, s.eraser);
    drawTail();
}

void StrokeCanvas::onStrokeEnded()
{
    restoreTail();
    const DrawingController::Stroke &s = m_controller->current();
    const int n = int(s.points.size());
    if (n == 1)
        paint({}, s.points.first(), true, s.color, s.width, s.eraser);
    for (; m_drawnSegments <= n - 2; ++m_drawnSegments)
        paint(DrawingController::segmentPath(s.points, m_drawnSegments), {}, false, s.color, s.width, s.eraser);
    m_beforeStroke = QImage();
}

void StrokeCanvas::onStrokeCancelled()
{
    m_tailRect = QRect();
    m_tailPatch = QImage();
    if (!m_beforeStroke.isNull() && m_beforeStroke.size() == m_layer.size())
        m_layer = m_beforeStroke;
    m_beforeStroke = QImage();
    markAllDirty();
}

void StrokeCanvas::onStrokeAdded()
{
    const DrawingController::Stroke &s = m_controller->strokes().last();
    paint(DrawingController::smoothPath(s.points), s.points.first(), s.points.size() == 1, s.color, s.width,
          s.eraser);
}

void StrokeCanvas::onCleared()
{
    m_tailRect = QRect();
    m_tailPatch = QImage();
    m_beforeStroke = QImage();
    if (!m_layer.isNull())
        m_layer.fill(Qt::transparent);
    markAllDirty();
}

void StrokeCanvas::markDirty(const QRect &deviceRect)
{
    const QRect r = deviceRect & m_layer.rect();
    if (r.isEmpty() || m_tileColumns == 0)
        return;
    if (m_dirtyTiles.size() != m_tileColumns * m_tileRows)
        m_dirtyTiles.fill(true, m_tileColumns * m_tileRows);
    for (int row = r.top() / kTile; row <= r.bottom() / kTile; ++row)
        for (int col = r.left() / kTile; col <= r.right() / kTile; ++col)
            m_dirtyTiles[row * m_tileColumns + col] = true;
    ++m_inkUpdates;
    emit inkUpdatesChanged();
    update();
}

void StrokeCanvas::markAllDirty()
{
    m_dirtyTiles.fill(true, m_tileColumns * m_tileRows);
    ++m_inkUpdates;
    emit inkUpdatesChanged();
    update();
}

// One texture node per tile, in rows; a frame replaces the textures of the tiles that changed and nothing else.
QSGNode *StrokeCanvas::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    QSGNode *root = old;
    if (!window() || m_layer.isNull() || m_tileColumns == 0) {
        delete root;
        return nullptr;
    }
    if (!root || m_rebuildNodes) {
        delete root;
        root = new QSGNode;
        for (int i = 0; i < m_tileColumns * m_tileRows; ++i)
            root->appendChildNode(new QSGSimpleTextureNode);
        m_rebuildNodes = false;
        m_dirtyTiles.fill(true, m_tileColumns * m_tileRows);
    }
    QSGNode *child = root->firstChild();
    for (int i = 0; i < m_tileColumns * m_tileRows && child; ++i, child = child->nextSibling()) {
        if (!m_dirtyTiles.value(i))
            continue;
        m_dirtyTiles[i] = false;
        auto *node = static_cast<QSGSimpleTextureNode *>(child);
        const QRect tile = QRect((i % m_tileColumns) * kTile, (i / m_tileColumns) * kTile, kTile, kTile)
                           & m_layer.rect();
        QSGTexture *texture = window()->createTextureFromImage(m_layer.copy(tile), QQuickWindow::TextureHasAlphaChannel);
        node->setOwnsTexture(true);
        node->setTexture(texture);
        node->setRect(QRectF(QPointF(tile.topLeft()) / m_dpr, QSizeF(tile.size()) / m_dpr));
        node->setFiltering(QSGTexture::Linear);
        node->markDirty(QSGNode::DirtyMaterial);
    }
    return root;
}

void StrokeCanvas::releaseResources()
{
    m_rebuildNodes = true;
}
