/*
 * Makes the painter classes available to QML; the function has to run before a QML document that
 * uses these types is loaded.
 */
#include "pages/video/painters/painter_types.h"

#include "pages/video/painters/custom_cursor_overlay.h"
#include "pages/video/painters/level_icon_painter.h"
#include "pages/video/painters/progress_painters.h"
#include "pages/video/painters/ring_background_painter.h"

#include <QQmlEngine>

void registerVideoPainterTypes()
{
    // QML creates these items without arguments, which works because their constructors default
    // the parent to null.
    qmlRegisterType<OuterFunctionRingBackgroundPainter>("Quorin", 1, 0, "OuterFunctionRingBackgroundPainter");
    qmlRegisterType<ProgressPainter>("Quorin", 1, 0, "ProgressPainter");
    qmlRegisterType<GradientProgressPainter>("Quorin", 1, 0, "GradientProgressPainter");
    qmlRegisterType<DashedLinePainter>("Quorin", 1, 0, "DashedLinePainter");
    qmlRegisterType<CustomCursorOverlay>("Quorin", 1, 0, "CustomCursorOverlay");
    qmlRegisterType<LevelIconPainter>("Quorin", 1, 0, "LevelIconPainter");
}
