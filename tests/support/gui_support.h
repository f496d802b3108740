#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

class QQuickWindow;

namespace GuiSupport {
// Grabs what the window shows now.
QImage grab(QQuickWindow *window);
// Saves a screenshot under <build>/screenshots/<name>.png so a person can look at it;
// returns the path.
QString saveScreenshot(const QImage &image, const QString &name);
// How many distinct colours a region holds (a drawn page has many, an empty one few).
int distinctColours(const QImage &image, const QRect &region, int step = 4);
QColor averageColour(const QImage &image, const QRect &region);
} // namespace GuiSupport
