// glTF images as engine textures.
//
// PNG and JPEG bytes are decoded by the engine (Texture2D::LoadImage, which
// checks the image size before decoding). KTX2 / Basis Universal images
// (KHR_texture_basisu) cannot be decoded here: they are refused with a reason
// that says so, and the caller imports everything else.
#pragma once

#include <memory>
#include <string>

#include "engine/assets/texture2d.h"
#include "engine/status.h"
#include "gltf/gltf_document.h"
#include "gltf/material_builder.h"

namespace content::gltf {

enum class ImageFormat { Png, Jpeg, Ktx2, Basis, Unknown };

// The format of an image, by its bytes first, then its MIME type and uri.
ImageFormat DetectImageFormat(const EncodedImage& image);

// The texture for an image, sampled as `use` says and named `name`; the
// reason ("KTX2 / Basis Universal images cannot be decoded", the decoder's
// message, "the image file was not found") otherwise.
engine::Result<std::shared_ptr<engine::Texture2D>> BuildTexture(const EncodedImage& image, const ImageUse& use,
                                                                const std::string& name);

}  // namespace content::gltf
