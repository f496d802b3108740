#pragma once

// Registers the classroom tools' QML types under "import Quorin 1.0": ToolOverlay, CourseCatalog, StrokeCanvas and
// DrawingController (made by the overlay).
void registerLessonToolTypes();
