#pragma once

// Registers the lesson gesture objects and the LevelFormat helpers under "import Quorin 1.0".
void registerVideoGestureTypes();
