// Skin_SSS: the avatar skin shader. Fragment stage.
//
// A subsurface approximation in three parts, cheapest first:
//  - wrapped diffuse: light bleeds past the terminator by _Curvature, and the
//    bled part takes _SubsurfaceColor (the red of blood under skin), masked by
//    the red channel of _SSSMap;
//  - (SHADER_LEVEL >= 300) a soft highlight from _Roughness and _SpecularColor,
//    darkened by the occlusion in _MRAMap's green channel;
//  - (SHADER_LEVEL >= 400, keyword _BACKSCATTER) light through thin parts (ears,
//    nose): the view against the light bent by _Distortion, raised to
//    _TranslucencyPower, scaled by _TranslucencyStrength and _Backscatter.
// Keyword _NORMALMAP: _BumpMap (tangent space, scaled by _BumpScale).
// Keyword _RECEIVE_SHADOWS_OFF: no shadow on the skin.
// Keyword _BASEMAP_ST: _BaseMap (and _ShadeMap) take the uv scaled by
// _BaseMap_ST.xy and shifted by _BaseMap_ST.zw.
// Keyword _MTOON: toon shading in place of all of the above (materials of
// VRM models): the lit side takes the albedo, the shaded side _ShadeColor
// times _ShadeMap, with the step between them where n.l + _ShadingShift
// crosses -1 + _ShadingToony .. 1 - _ShadingToony (a toony value of 1 is a
// hard step); a fresnel rim, (1 - n.v + _RimLift) ^ _RimFresnelPower times
// _RimColor, lit by the scene's light as far as _RimLightingMix says.
in vec3 v_worldPos;
in vec3 v_normal;
in vec4 v_tangent;
in vec2 v_uv;

uniform sampler2D _BaseMap;
uniform vec4 _BaseColor;
uniform sampler2D _MRAMap;
uniform float _Roughness;
uniform float _OcclusionStrength;
uniform vec4 _SpecularColor;
uniform sampler2D _BumpMap;
uniform float _BumpScale;
uniform sampler2D _SSSMap;
uniform float _Curvature;
uniform vec4 _SubsurfaceColor;
uniform float _TranslucencyPower;
uniform float _TranslucencyStrength;
uniform float _Distortion;
uniform float _Backscatter;
uniform float _AmbientReflectionStrength;
#ifdef _BASEMAP_ST
uniform vec4 _BaseMap_ST;
#endif
#ifdef _MTOON
uniform sampler2D _ShadeMap;
uniform vec4 _ShadeColor;
uniform float _ShadingShift;
uniform float _ShadingToony;
uniform vec4 _RimColor;
uniform float _RimFresnelPower;
uniform float _RimLift;
uniform float _RimLightingMix;
#endif

void main() {
#ifdef _BASEMAP_ST
  vec2 baseUv = v_uv * _BaseMap_ST.xy + _BaseMap_ST.zw;
#else
  vec2 baseUv = v_uv;
#endif
  vec4 tex = texture(_BaseMap, baseUv);
  vec3 albedo = TavoSrgbToLinear(tex.rgb) * _BaseColor.rgb;
  vec3 n = normalize(v_normal);
#ifdef _NORMALMAP
  vec3 t = normalize(v_tangent.xyz - n * dot(n, v_tangent.xyz));
  vec3 b = cross(n, t) * v_tangent.w;
  vec3 tn = texture(_BumpMap, v_uv).xyz * 2.0 - 1.0;
  tn.xy *= _BumpScale;
  n = normalize(mat3(t, b, n) * tn);
#endif
  vec3 l = TavoLightVector();
  float ndl = dot(n, l);
#ifdef _RECEIVE_SHADOWS_OFF
  float shadow = 1.0;
#else
  float shadow = TavoShadow(v_worldPos, n);
#endif
#ifdef _MTOON
  float toony = clamp(_ShadingToony, 0.0, 1.0);
  float lit = clamp((ndl + _ShadingShift + 1.0 - toony) / max(2.0 - 2.0 * toony, 1e-4), 0.0, 1.0) * shadow;
  vec3 shade = _ShadeColor.rgb * TavoSrgbToLinear(texture(_ShadeMap, baseUv).rgb);
  vec3 toon = mix(shade, albedo, lit) * tavo_LightColor + albedo * tavo_Ambient;
  float facing = dot(n, normalize(tavo_CameraPos - v_worldPos));
  float rim = pow(clamp(1.0 - facing + _RimLift, 0.0, 1.0), max(_RimFresnelPower, 1e-3));
  toon += _RimColor.rgb * rim * mix(vec3(1.0), tavo_LightColor * lit + tavo_Ambient, clamp(_RimLightingMix, 0.0, 1.0));
  tavo_FragColor = vec4(toon, tex.a * _BaseColor.a);
#else
  float wrap = clamp(_Curvature, 0.0, 1.0) * 0.6 * texture(_SSSMap, v_uv).r;
  float direct = clamp(ndl, 0.0, 1.0);
  float wrapped = clamp((ndl + wrap) / (1.0 + wrap), 0.0, 1.0);
  // The light that reaches past the plain Lambert term is the scattered part.
  vec3 scatter = _SubsurfaceColor.rgb * (wrapped - direct);
  vec3 diffuse = tavo_LightColor * (vec3(direct) + scatter) * mix(1.0, shadow, 0.85);
  vec3 color = albedo * (tavo_Ambient + diffuse);
#if SHADER_LEVEL >= 300
  vec3 mra = texture(_MRAMap, v_uv).rgb;
  float occlusion = mix(1.0, mra.g, clamp(_OcclusionStrength, 0.0, 1.0));
  vec3 v = normalize(tavo_CameraPos - v_worldPos);
  vec3 h = normalize(l + v);
  float rough = clamp(_Roughness, 0.05, 1.0);
  float shininess = 2.0 / (rough * rough * rough * rough) - 2.0;
  float specular = pow(max(dot(n, h), 0.0), max(shininess, 1.0)) * (shininess + 8.0) / 25.13;
  color += tavo_LightColor * _SpecularColor.rgb * specular * direct * shadow * occlusion * 0.25;
  color += tavo_Ambient * _SpecularColor.rgb * _AmbientReflectionStrength * occlusion * 0.1;
#endif
#if SHADER_LEVEL >= 400 && defined(_BACKSCATTER)
  vec3 bent = normalize(l + n * _Distortion);
  float through = pow(clamp(dot(normalize(tavo_CameraPos - v_worldPos), -bent), 0.0, 1.0),
                      max(_TranslucencyPower, 1.0));
  color += albedo * _SubsurfaceColor.rgb * tavo_LightColor * through * _TranslucencyStrength * _Backscatter;
#endif
  tavo_FragColor = vec4(color, tex.a * _BaseColor.a);
#endif
}
