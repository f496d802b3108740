#pragma once

// Makes the platform's QML types known: `import Quorin.Platform 1.0` gives `MpvVideoItem` (and the uncreatable
// `Player` type its `player` property holds). Call once before QML is loaded; later calls do nothing.
void registerPlatformTypes();
