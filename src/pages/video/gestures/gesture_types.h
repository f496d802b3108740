#pragma once

// Registers the lesson gesture objects, the keys and the LevelFormat helpers under "import Quorin 1.0".
void registerVideoGestureTypes();
