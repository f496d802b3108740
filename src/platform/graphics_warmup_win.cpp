#include "platform/graphics_warmup.h"

// Windows loads the OpenGL driver (the vendor's ICD) from opengl32 when the first context is made, and the program
// links nothing that would let a thread load it sooner without making a context of its own: nothing ahead.
namespace GraphicsWarmUp {

void start() {}
void wait() {}
void release() {}

} // namespace GraphicsWarmUp
