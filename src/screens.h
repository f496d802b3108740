#pragma once

// Registers every screen of the program (its route and QML types) and the page-stack observer
// that reports usage. Called once before the root view loads: by main() and by tests and
// benchmarks that start the whole program. Safe to call again.
void registerScreens();
