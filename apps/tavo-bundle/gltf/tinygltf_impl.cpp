// The one translation unit that compiles tinygltf's implementation.
//
// Images are never decoded by tinygltf: the importer installs its own image
// callback that keeps the encoded bytes, and PNG / JPEG go through the
// engine's decoder, which checks image sizes before decoding. Nothing is ever
// written, so the writer half stays out.
#define TINYGLTF_IMPLEMENTATION
#include "gltf/tinygltf.h"
