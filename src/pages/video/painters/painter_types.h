#pragma once

// Registers the ring, progress, dotted-line, cursor and level-icon painters under
// "import Quorin 1.0".
void registerVideoPainterTypes();
