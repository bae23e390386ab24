// Skin_SSS: the avatar skin shader. Vertex stage.
// The engine places its shader library before this text (TavoWorldVertex()
// applies the bone matrices; blend shapes are already in the inputs).
out vec3 v_worldPos;
out vec3 v_normal;
out vec4 v_tangent;
out vec2 v_uv;

void main() {
  TavoVertexData v = TavoWorldVertex();
  v_worldPos = v.position;
  v_normal = v.normal;
  v_tangent = v.tangent;
  v_uv = v.uv;
  gl_Position = tavo_ViewProj * vec4(v.position, 1.0);
}
