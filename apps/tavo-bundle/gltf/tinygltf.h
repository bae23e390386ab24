// tinygltf as this importer uses it. Every file includes tinygltf through
// here, so that all of them see the same configuration: images are never
// decoded or written by tinygltf (see tinygltf_impl.cpp).
#pragma once

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#include <tiny_gltf.h>
