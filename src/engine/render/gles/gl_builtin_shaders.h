// The renderer's own programs: the unlit fallback for unknown shaders, the
// shadow-map depth pass, the UI pass, the post-processing passes and the
// background of a frame drawn straight to the screen.
#pragma once

namespace engine::render::gles {

// Drawn for a material whose shader is unknown or does not build:
// _BaseMap times _BaseColor, no lighting. Uses the shader library.
inline constexpr const char* kUnlitVertex = R"(out vec2 v_uv;
void main() {
  TavoVertexData v = TavoWorldVertex();
  v_uv = v.uv;
  gl_Position = tavo_ViewProj * vec4(v.position, 1.0);
}
)";
inline constexpr const char* kUnlitFragment = R"(in vec2 v_uv;
uniform sampler2D _BaseMap;
uniform vec4 _BaseColor;
void main() {
  vec4 t = texture(_BaseMap, v_uv);
  tavo_FragColor = vec4(TavoSrgbToLinear(t.rgb) * _BaseColor.rgb, t.a * _BaseColor.a);
}
)";

// Depth from the light. Uses the shader library.
inline constexpr const char* kDepthVertex = R"(void main() {
  TavoVertexData v = TavoWorldVertex();
  gl_Position = tavo_LightViewProj * vec4(v.position, 1.0);
}
)";
inline constexpr const char* kDepthFragment = R"(void main() { tavo_FragColor = vec4(1.0); }
)";

// UI quads in screen pixels. u_mode 0: colour only; 1: texture; 2: font
// atlas coverage in the red channel.
inline constexpr const char* kUiVertex = R"(in vec2 a_position;
in vec2 a_uv;
in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";
inline constexpr const char* kUiFragment = R"(in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform int u_mode;
layout(location = 0) out vec4 o_color;
void main() {
  vec4 c = v_color;
  if (u_mode == 1) c *= texture(u_texture, v_uv);
  if (u_mode == 2) c.a *= texture(u_texture, v_uv).r;
  o_color = c;
}
)";

// A full-screen triangle: v_uv covers the source, u_uvRect.xy + uv * u_uvRect.zw.
inline constexpr const char* kFullscreenVertex = R"(out vec2 v_uv;
uniform vec4 u_uvRect;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_uv = u_uvRect.xy + p * u_uvRect.zw;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Downsample (4 taps). u_mode 0: a plain copy; 1: keep the light above
// u_threshold (bloom); 2: depth of field, colour weighted by its circle of
// confusion with the weight in alpha, so sharp surfaces do not bleed into the
// blurred background.
inline constexpr const char* kPrefilterFragment = R"(in vec2 v_uv;
uniform sampler2D u_source;
uniform sampler2D u_depth;
uniform vec2 u_texel;
uniform int u_mode;
uniform float u_threshold;
uniform vec2 u_clip;
uniform float u_focusDistance;
uniform float u_focusRange;
layout(location = 0) out vec4 o_color;
float LinearDepth(float d) {
  float z = d * 2.0 - 1.0;
  return 2.0 * u_clip.x * u_clip.y / (u_clip.y + u_clip.x - z * (u_clip.y - u_clip.x));
}
void main() {
  vec4 acc = vec4(0.0);
  for (int i = 0; i < 4; ++i) {
    vec2 uv = v_uv + u_texel * vec2(i == 0 || i == 2 ? -0.5 : 0.5, i < 2 ? -0.5 : 0.5);
    vec3 c = texture(u_source, uv).rgb;
    float w = 1.0;
    if (u_mode == 2) {
      float z = LinearDepth(texture(u_depth, uv).r);
      w = clamp((abs(z - u_focusDistance) - u_focusRange) / max(u_focusRange, 0.01), 0.0, 1.0);
    }
    acc += vec4(c * w, w);
  }
  vec3 c = acc.a > 0.0 ? acc.rgb / acc.a : vec3(0.0);
  if (u_mode == 1) {
    float bright = max(c.r, max(c.g, c.b));
    float knee = u_threshold * 0.5;
    float soft = clamp(bright - u_threshold + knee, 0.0, 2.0 * knee);
    soft = soft * soft / (4.0 * knee + 1e-4);
    c *= max(soft, bright - u_threshold) / max(bright, 1e-4);
  }
  o_color = u_mode == 2 ? vec4(c * acc.a * 0.25, acc.a * 0.25) : vec4(c, 1.0);
}
)";

// One direction of a separable Gaussian of radius u_radius texels (all four
// channels: depth of field carries its weight in alpha). With u_threshold
// above 0, each tap keeps only its light above that (the bloom's first pass
// over the bright pass).
inline constexpr const char* kBlurFragment = R"(in vec2 v_uv;
uniform sampler2D u_source;
uniform vec2 u_direction;
uniform float u_radius;
uniform float u_threshold;
layout(location = 0) out vec4 o_color;
vec4 Tap(vec2 uv) {
  vec4 t = texture(u_source, uv);
  if (u_threshold > 0.0) {
    float bright = max(t.r, max(t.g, t.b));
    float knee = u_threshold * 0.5;
    float soft = clamp(bright - u_threshold + knee, 0.0, 2.0 * knee);
    soft = soft * soft / (4.0 * knee + 1e-4);
    t.rgb *= max(soft, bright - u_threshold) / max(bright, 1e-4);
  }
  return t;
}
void main() {
  float sigma = max(u_radius, 0.5) * 0.5;
  int taps = int(min(ceil(u_radius), 24.0));
  vec4 sum = Tap(v_uv);
  float total = 1.0;
  for (int i = 1; i <= taps; ++i) {
    float w = exp(-0.5 * float(i * i) / (sigma * sigma));
    vec2 o = u_direction * float(i);
    sum += (Tap(v_uv + o) + Tap(v_uv - o)) * w;
    total += 2.0 * w;
  }
  o_color = sum / total;
}
)";

// The blit pass: depth of field (or the full blur) and bloom in linear light;
// the fragment library's output stage then tone-maps and encodes for the
// screen. Uses the shader library.
inline constexpr const char* kCompositeFragment = R"(in vec2 v_uv;
uniform sampler2D u_scene;
uniform sampler2D u_blurred;
uniform sampler2D u_depth;
uniform sampler2D u_bloom;
uniform int u_dof;
uniform int u_blur;
uniform int u_bloomOn;
uniform float u_focusDistance;
uniform float u_focusRange;
uniform vec2 u_clip;

float LinearDepth(float d) {
  float z = d * 2.0 - 1.0;
  return 2.0 * u_clip.x * u_clip.y / (u_clip.y + u_clip.x - z * (u_clip.y - u_clip.x));
}

void main() {
  vec3 c = texture(u_scene, v_uv).rgb;
  if (u_blur == 1) {
    c = texture(u_blurred, v_uv).rgb;
  } else if (u_dof == 1) {
    float z = LinearDepth(texture(u_depth, v_uv).r);
    float coc = clamp((abs(z - u_focusDistance) - u_focusRange) / max(u_focusRange, 0.01), 0.0, 1.0);
    vec4 b = texture(u_blurred, v_uv);
    // Blurred colour of the out-of-focus surfaces only; where none is near, keep the pixel.
    vec3 blurred = b.a > 1e-3 ? b.rgb / b.a : c;
    c = mix(c, blurred, coc * clamp(b.a * 4.0, 0.0, 1.0));
  }
  if (u_bloomOn == 1) c += texture(u_bloom, v_uv).rgb * tavo_Grade.w;
  tavo_FragColor = vec4(c, 1.0);
}
)";

// What the main pass leaves empty when it draws straight to the screen: the
// camera's background (linear), at the far plane, through the output stage.
// Uses the shader library.
inline constexpr const char* kBackgroundVertex = R"(void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";
inline constexpr const char* kBackgroundFragment = R"(uniform vec3 u_background;
void main() { tavo_FragColor = vec4(u_background, 1.0); }
)";

}  // namespace engine::render::gles
