// SceneLitLux: the scene shader (rooms, capsules, props). Vertex stage.
// The engine places its shader library before this text: vertex inputs,
// TavoWorldVertex() (skinning) and the transform uniforms.
out vec3 v_worldPos;
out vec3 v_normal;
out vec2 v_uv;

void main() {
  TavoVertexData v = TavoWorldVertex();
  v_worldPos = v.position;
  v_normal = v.normal;
  v_uv = v.uv;
  gl_Position = tavo_ViewProj * vec4(v.position, 1.0);
}
