#pragma once

// Default element styles given to litehtml (it ships none).
extern const char *const kSolutionUserAgentCss;
