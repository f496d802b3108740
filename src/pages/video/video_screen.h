#pragma once

// The lesson screen's route ("video") and every QML type its views use (controller,
// gestures, painters, segment icon); the program calls it once at start-up.
void registerVideoScreen();
