// SceneLitLux: the scene shader. Fragment stage.
// Lambert diffuse with a wrapped terminator, Blinn-Phong highlights scaled by
// _Smoothness, the directional light's shadow, ambient light and emission.
// SHADER_LEVEL below 300 leaves the highlight out.
// Properties: _BaseMap, _BaseColor, _Smoothness, _EmissionColor.
// Keyword _RECEIVE_SHADOWS_OFF: no shadow on this surface.
// Keyword _IDTEXTURE_ON: the surface shows _IDTexture in place of _BaseMap
// (the creator's capsule plate, where the host's barcode goes).
// Keyword _BASEMAP_ST: _BaseMap takes the uv scaled by _BaseMap_ST.xy and
// shifted by _BaseMap_ST.zw.
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;

#ifdef _IDTEXTURE_ON
uniform sampler2D _IDTexture;
#else
uniform sampler2D _BaseMap;
#endif
#ifdef _BASEMAP_ST
uniform vec4 _BaseMap_ST;
#endif
uniform vec4 _BaseColor;
uniform float _Smoothness;
uniform vec4 _EmissionColor;

void main() {
#ifdef _IDTEXTURE_ON
  vec4 tex = texture(_IDTexture, v_uv);
#elif defined(_BASEMAP_ST)
  vec4 tex = texture(_BaseMap, v_uv * _BaseMap_ST.xy + _BaseMap_ST.zw);
#else
  vec4 tex = texture(_BaseMap, v_uv);
#endif
  vec3 albedo = TavoSrgbToLinear(tex.rgb) * _BaseColor.rgb;
  vec3 n = normalize(v_normal);
  vec3 l = TavoLightVector();
  float ndl = dot(n, l);
  float diffuse = clamp((ndl + 0.15) / 1.15, 0.0, 1.0);
#ifdef _RECEIVE_SHADOWS_OFF
  float shadow = 1.0;
#else
  float shadow = TavoShadow(v_worldPos, n);
#endif
  vec3 color = albedo * (tavo_Ambient + tavo_LightColor * diffuse * shadow);
#if SHADER_LEVEL >= 300
  vec3 v = normalize(tavo_CameraPos - v_worldPos);
  vec3 h = normalize(l + v);
  float gloss = clamp(_Smoothness, 0.0, 1.0);
  float specular = pow(max(dot(n, h), 0.0), mix(8.0, 256.0, gloss)) * gloss * step(0.0, ndl);
  color += tavo_LightColor * specular * shadow * 0.5;
#endif
  color += _EmissionColor.rgb;
  tavo_FragColor = vec4(color, tex.a * _BaseColor.a);
}
