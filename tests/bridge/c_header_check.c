/* The C API compiles as C, with no C++ in it. */
#include "tavo/tavo.h"

int tavo_c_header_renderer_none(void) { return (int)TAVO_RENDERER_NONE; }
