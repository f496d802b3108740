#include "pages/video/tools/stroke_canvas.h"

#include "pages/video/tools/drawing_controller.h"

#include <QLineF>
#include <QPainter>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>

#include <cmath>
#include <utility>

StrokeCanvas::StrokeCanvas(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    setAcceptTouchEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
}

StrokeCanvas::~StrokeCanvas()
{
    stopInkTimer();
}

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
        connect(controller, &DrawingController::contactTaken, this, &StrokeCanvas::onContactTaken);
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

void StrokeCanvas::setInkDistance(qreal distance)
{
    if (qFuzzyCompare(distance + 1, m_inkDistance + 1))
        return;
    m_inkDistance = distance;
    emit inkRuleChanged();
}

void StrokeCanvas::setInkDelayMs(int ms)
{
    if (ms == m_inkDelayMs)
        return;
    m_inkDelayMs = ms;
    emit inkRuleChanged();
}

void StrokeCanvas::setHideSystemCursor(bool hide)
{
    if (hide == m_hideCursor)
        return;
    m_hideCursor = hide;
#if QT_CONFIG(cursor)
    if (hide)
        setCursor(Qt::BlankCursor);
    else
        unsetCursor();
#endif
    emit hideSystemCursorChanged();
}

void StrokeCanvas::setInside(bool inside)
{
    if (inside == m_inside)
        return;
    m_inside = inside;
    emit pointerInsideChanged();
}

void StrokeCanvas::touchEvent(QTouchEvent *event)
{
    for (const QEventPoint &point : event->points()) {
        switch (point.state()) {
        case QEventPoint::Pressed:
            pressPointer(point.id(), point.position());
            break;
        case QEventPoint::Updated:
            movePointer(point.id(), point.position());
            break;
        case QEventPoint::Released:
            releasePointer(point.id(), point.position());
            break;
        default:
            break;
        }
    }
    if (event->type() == QEvent::TouchCancel)
        losePointer();
    event->accept();
}

void StrokeCanvas::touchUngrabEvent()
{
    losePointer();
}

void StrokeCanvas::mousePressEvent(QMouseEvent *event)
{
    pressPointer(kMouse, event->position());
    event->accept();
}

void StrokeCanvas::mouseMoveEvent(QMouseEvent *event)
{
    movePointer(kMouse, event->position());
}

void StrokeCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    releasePointer(kMouse, event->position());
}

void StrokeCanvas::mouseUngrabEvent()
{
    if (m_pointer == kMouse)
        losePointer();
}

void StrokeCanvas::hoverEnterEvent(QHoverEvent *event)
{
    setInside(true);
    emit pointerAt(event->position().x(), event->position().y());
}

void StrokeCanvas::hoverMoveEvent(QHoverEvent *event)
{
    setInside(true);
    // While a button is down the press's own moves place the picture.
    if (m_pointer == kNoPointer)
        emit pointerAt(event->position().x(), event->position().y());
}

void StrokeCanvas::hoverLeaveEvent(QHoverEvent *)
{
    if (m_pointer == kNoPointer)
        setInside(false);
}

void StrokeCanvas::pressPointer(int id, QPointF at)
{
    if (m_pointer != kNoPointer) {
        // More than one pointer: a gesture, not a stroke.
        if (id != m_pointer && m_contact != Contact::Gesture) {
            stopInkTimer();
            if (m_contact == Contact::Ink)
                endInk(false);
            m_contact = Contact::Gesture;
        }
        return;
    }
    m_pointer = id;
    m_pressAt = at;
    m_lastAt = at;
    m_pendingSamples = {at};
    m_contact = Contact::Pending;
    setInside(true);
    emit pointerAt(at.x(), at.y());
    if (m_inkDistance <= 0 || m_inkDelayMs <= 0) {
        beginInk();
        return;
    }
    m_inkTimer = Scheduler::instance()->singleShot(m_inkDelayMs, this, [this] {
        m_inkTimer = 0;
        if (m_contact == Contact::Pending)
            beginInk();
    });
}

void StrokeCanvas::movePointer(int id, QPointF at)
{
    if (id != m_pointer || m_contact == Contact::Gesture)
        return;
    m_lastAt = at;
    emit pointerMove(at.x(), at.y());
    if (m_contact == Contact::Pending) {
        m_pendingSamples.append(at);
        if (QLineF(m_pressAt, at).length() > m_inkDistance)
            beginInk();
        return;
    }
    if (m_controller)
        m_controller->extendStroke(at);
}

void StrokeCanvas::releasePointer(int id, QPointF at)
{
    if (id != m_pointer)
        return;
    const Contact contact = m_contact;
    m_pointer = kNoPointer;
    m_contact = Contact::None;
    stopInkTimer();
    m_pendingSamples.clear();
    // A tap (still pending) and a gesture leave no ink.
    if (contact != Contact::Ink)
        return;
    m_lastAt = at;
    if (m_controller)
        m_controller->extendStroke(at);
    emit pointerUp(at.x(), at.y());
    endOwnStroke();
}

void StrokeCanvas::losePointer()
{
    if (m_pointer == kNoPointer)
        return;
    const Contact contact = m_contact;
    m_pointer = kNoPointer;
    m_contact = Contact::None;
    stopInkTimer();
    m_pendingSamples.clear();
    if (contact == Contact::Ink)
        endInk(true);
}

void StrokeCanvas::beginInk()
{
    stopInkTimer();
    m_contact = Contact::Ink;
    const QList<QPointF> samples = std::exchange(m_pendingSamples, {});
    emit pointerDown(m_pressAt.x(), m_pressAt.y());
    if (!m_controller)
        return;
    m_controller->beginStroke(m_pressAt);
    for (int i = 1; i < samples.size(); ++i)
        m_controller->extendStroke(samples[i]);
}

void StrokeCanvas::endInk(bool keep)
{
    emit pointerUp(m_lastAt.x(), m_lastAt.y());
    if (keep)
        endOwnStroke();
    else if (m_controller)
        m_controller->cancelStroke();
}

void StrokeCanvas::endOwnStroke()
{
    if (!m_controller)
        return;
    m_endingOwnStroke = true;
    m_controller->endStroke();
    m_endingOwnStroke = false;
}

// Someone else took the contact (a long press opened the ring): what it drew goes, and it draws nothing more.
void StrokeCanvas::onContactTaken()
{
    if (m_pointer == kNoPointer || m_contact == Contact::Gesture)
        return;
    stopInkTimer();
    m_pendingSamples.clear();
    if (m_contact == Contact::Ink)
        emit pointerUp(m_lastAt.x(), m_lastAt.y());
    m_contact = Contact::Gesture;
}

void StrokeCanvas::stopInkTimer()
{
    if (m_inkTimer)
        Scheduler::instance()->cancel(m_inkTimer);
    m_inkTimer = 0;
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
    // Ended by someone else (the board was put away under the pen): this contact has had its ink.
    if (!m_endingOwnStroke && m_contact == Contact::Ink)
        m_contact = Contact::Gesture;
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
