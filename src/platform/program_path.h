#pragma once

#include <filesystem>

// The folder of the running program's executable, known before any application object exists
// (the configuration file beside it is read first thing). Empty when the system does not say.
std::filesystem::path programDirectory();
// The running program's executable itself (empty when the system does not say).
std::filesystem::path programFile();
