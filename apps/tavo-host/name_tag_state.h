#pragma once

namespace tavo_host {
// Adds to the dump's object of each name tag (the one carrying PlayerTitle)
// "rect" ([x, y, width, height] in pixels of the surface, from the top-left
// corner) and "visible" (true when the tag is drawn this frame).
void RegisterNameTagState();
}  // namespace tavo_host
