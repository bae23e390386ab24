// The engine's shader library: text placed before every shader stage.
//
// Both stages: the view's values, one uniform block (TavoView, std140, its
// layout mirrored by ViewBlock in gl_view_block.h) set once per view: the
// view and light transforms, the camera position, the light and the ambient
// colour. Its members are read by their own names (tavo_ViewProj).
// Vertex stage: the vertex inputs (a_position, a_normal, a_tangent, a_uv,
// a_joints, a_weights), the per-draw transform uniforms and TavoWorldVertex(), which
// applies skinning (bone matrices in a float texture, a row a bone: 2 texels,
// a rotation quaternion and the translation with one scale, or 3, the
// matrix's top three rows; a draw without bones binds a 1 x 1 texture there,
// which is how the shader tells it apart without a uniform of its own).
// Blend shapes are applied to a_position / a_normal by the renderer on the
// CPU, or here from sparse delta textures (BlendShapeMode::Gpu): each
// vertex adds its own deltas of up to 64 frames in use, their factors packed
// four to a vector.
// Fragment stage: tavo_FragColor and TavoShadow() (3x3 PCF on the light's
// shadow map, where the draw receives shadows; a draw that receives none has
// a 1 x 1 map bound, and is lit without a tap).
// A shader's main() writes tavo_FragColor in linear light; the output stage
// (kFragmentEpilogue, after the shader's text) passes it on unchanged into a
// target, or for a pass drawn straight to the screen adds the bloom, applies
// the tone mapping and colour grading and encodes sRGB (the TavoOutput block,
// set by the post chain once a view).
// Material properties reach a shader as uniforms of the same name
// (float _Glossiness; vec4 _Color; sampler2D _MainTex).
#pragma once

#include <GLES3/gl3.h>

namespace engine::render::gles {

// The uniform-buffer binding of the output stage's block (TavoOutput), kept
// apart from the low bindings other blocks take.
inline constexpr GLuint kOutputBlockBinding = 6;

// Placed first, before either stage's library.
inline constexpr const char* kViewBlockLibrary = R"(precision highp float;
precision highp int;
layout(std140) uniform TavoView {
  mat4 tavo_ViewProj;
  mat4 tavo_LightViewProj;
  vec3 tavo_CameraPos;
  float tavo_ShadowStrength;
  vec3 tavo_LightDir;
  vec3 tavo_LightColor;
  vec3 tavo_Ambient;
};
)";

inline constexpr const char* kVertexLibrary = R"(in vec3 a_position;
in vec3 a_normal;
in vec4 a_tangent;
in vec2 a_uv;
in vec4 a_joints;
in vec4 a_weights;
uniform mat4 tavo_Model;
uniform highp sampler2D tavo_Bones;
// GPU blend shapes: for each vertex, its run of deltas (first, count) in
// tavo_MorphRanges; each delta two texels of tavo_Morphs (position and the
// texture slot of its frame, normal); tavo_MorphFactors the factor of each
// slot (0 for frames not in use). tavo_MorphCount 0: no blend shapes here.
uniform int tavo_MorphCount;
uniform vec4 tavo_MorphFactors[16];
uniform highp isampler2D tavo_MorphRanges;
uniform highp sampler2D tavo_Morphs;
vec4 TavoMorphTexel(int i) { return texelFetch(tavo_Morphs, ivec2(i % 2048, i / 2048), 0); }
struct TavoVertexData { vec3 position; vec3 normal; vec4 tangent; vec2 uv; };
mat4 TavoBone(int i) {
  if (textureSize(tavo_Bones, 0).x == 2) {
    vec4 q = texelFetch(tavo_Bones, ivec2(0, i), 0);
    vec4 t = texelFetch(tavo_Bones, ivec2(1, i), 0);
    vec3 q2 = q.xyz * 2.0;
    vec3 qq = q.xyz * q2;
    vec3 qw = q2 * q.w;
    float xy = q.x * q2.y, xz = q.x * q2.z, yz = q.y * q2.z;
    mat3 r = mat3(1.0 - qq.y - qq.z, xy + qw.z, xz - qw.y,
                  xy - qw.z, 1.0 - qq.x - qq.z, yz + qw.x,
                  xz + qw.y, yz - qw.x, 1.0 - qq.x - qq.y) * t.w;
    return mat4(vec4(r[0], 0.0), vec4(r[1], 0.0), vec4(r[2], 0.0), vec4(t.xyz, 1.0));
  }
  vec4 r0 = texelFetch(tavo_Bones, ivec2(0, i), 0);
  vec4 r1 = texelFetch(tavo_Bones, ivec2(1, i), 0);
  vec4 r2 = texelFetch(tavo_Bones, ivec2(2, i), 0);
  return mat4(r0.x, r1.x, r2.x, 0.0, r0.y, r1.y, r2.y, 0.0, r0.z, r1.z, r2.z, 0.0, r0.w, r1.w, r2.w, 1.0);
}
// The vertex in world space: skinned by its bones (whose matrices already hold
// the renderer's world transform), else moved by tavo_Model.
TavoVertexData TavoWorldVertex() {
  mat4 m = tavo_Model;
  if (textureSize(tavo_Bones, 0).x >= 2) {
    ivec4 j = ivec4(a_joints);
    m = TavoBone(j.x) * a_weights.x + TavoBone(j.y) * a_weights.y +
        TavoBone(j.z) * a_weights.z + TavoBone(j.w) * a_weights.w;
  }
  vec3 pos = a_position;
  vec3 nrm = a_normal;
  if (tavo_MorphCount > 0) {
    ivec2 run = texelFetch(tavo_MorphRanges, ivec2(gl_VertexID % 2048, gl_VertexID / 2048), 0).xy;
    for (int k = 0; k < run.y; ++k) {
      int i = (run.x + k) * 2;
      vec4 d = TavoMorphTexel(i);
      int slot = int(d.w);
      float f = tavo_MorphFactors[slot / 4][slot % 4];
      pos += d.xyz * f;
      nrm += TavoMorphTexel(i + 1).xyz * f;
    }
  }
  TavoVertexData v;
  v.position = (m * vec4(pos, 1.0)).xyz;
  mat3 n = mat3(m);
  v.normal = normalize(n * nrm);
  v.tangent = vec4(normalize(n * a_tangent.xyz + vec3(1e-6)), a_tangent.w);
  v.uv = a_uv;
  return v;
}
)";

inline constexpr const char* kFragmentLibrary = R"(precision highp sampler2DShadow;
layout(location = 0) out vec4 tavo_Target;
vec4 tavo_FragColor;
layout(std140) uniform TavoOutput {
  vec4 tavo_OutputRect;  // the viewport's corner (pixels); 1 / its width and height
  vec4 tavo_Grade;       // exposure, saturation, contrast, bloom intensity
  vec4 tavo_OutputMode;  // x: to the screen; y: tone mapping; z: bloom added here
};
uniform sampler2D tavo_BloomMap;
uniform highp sampler2DShadow tavo_ShadowMap;
// Colour textures hold sRGB values; lighting works in linear light.
vec3 TavoSrgbToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
// The direction towards the light.
vec3 TavoLightVector() { return -normalize(tavo_LightDir); }
// 1 where lit, down to 1 - tavo_ShadowStrength in full shadow.
float TavoShadow(vec3 worldPos, vec3 normal) {
  if (textureSize(tavo_ShadowMap, 0).x < 2) return 1.0;
  vec3 offsetPos = worldPos + normal * 0.01;
  vec4 p = tavo_LightViewProj * vec4(offsetPos, 1.0);
  vec3 c = p.xyz / p.w * 0.5 + 0.5;
  if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
  vec2 texel = 1.0 / vec2(textureSize(tavo_ShadowMap, 0));
  float lit = 0.0;
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      lit += texture(tavo_ShadowMap, vec3(c.xy + vec2(x, y) * texel, c.z - 0.0015));
    }
  }
  return mix(1.0, lit / 9.0, tavo_ShadowStrength);
}
#define main tavo_SurfaceMain
)";

// After a fragment shader's own text: the real main(), through the output stage.
inline constexpr const char* kFragmentEpilogue = R"(
#undef main
// Filmic curve with a toe and a soft shoulder; white point 11.2.
vec3 TavoFilmic(vec3 x) {
  const float A = 0.22, B = 0.30, C = 0.10, D = 0.20, E = 0.01, F = 0.30;
  return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}
void main() {
  tavo_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
  tavo_SurfaceMain();
  vec4 c = tavo_FragColor;
  if (tavo_OutputMode.x > 0.5) {
    vec3 rgb = c.rgb;
    if (tavo_OutputMode.z > 0.5) {
      vec2 uv = (gl_FragCoord.xy - tavo_OutputRect.xy) * tavo_OutputRect.zw;
      rgb += texture(tavo_BloomMap, uv).rgb * tavo_Grade.w;
    }
    if (tavo_OutputMode.y > 0.5) {
      rgb *= tavo_Grade.x * 2.0;
      rgb = TavoFilmic(rgb) / TavoFilmic(vec3(11.2));
      float luma = dot(rgb, vec3(0.2126, 0.7152, 0.0722));
      rgb = mix(vec3(luma), rgb, tavo_Grade.y);
      rgb = (rgb - 0.18) * tavo_Grade.z + 0.18;
    }
    rgb = clamp(rgb, 0.0, 1.0);
    // Linear light to sRGB.
    vec3 lo = rgb * 12.92;
    vec3 hi = 1.055 * pow(rgb, vec3(1.0 / 2.4)) - 0.055;
    c.rgb = mix(lo, hi, step(vec3(0.0031308), rgb));
  }
  tavo_Target = c;
}
)";

}  // namespace engine::render::gles
