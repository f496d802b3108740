/*
 * Fills the Quorin 1.0 module with three types QML may create and one it can only receive from
 * C++, so the call must come before QML that uses them is loaded.
 */
#include "pages/video/tools/tool_types.h"

#include "pages/video/tools/course_catalog.h"
#include "pages/video/tools/drawing_controller.h"
#include "pages/video/tools/stroke_canvas.h"
#include "pages/video/tools/tool_overlay.h"

#include <QQmlEngine>

void registerLessonToolTypes()
{
    qmlRegisterType<ToolOverlay>("Quorin", 1, 0, "ToolOverlay");
    qmlRegisterType<CourseCatalog>("Quorin", 1, 0, "CourseCatalog");
    qmlRegisterType<StrokeCanvas>("Quorin", 1, 0, "StrokeCanvas");
    qmlRegisterUncreatableType<DrawingController>("Quorin", 1, 0, "DrawingController",
                                                  QStringLiteral("made by ToolOverlay"));
}
