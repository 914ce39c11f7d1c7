#pragma once
// The one shader program of the renderer, GLSL ES 1.00 so every GL ES 2 context runs it.
namespace qe {
namespace shaders {

// Points to clip space with u_proj = (scaleX, scaleY, offsetX, offsetY).
constexpr const char* kSpriteVertex = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform vec4 u_proj;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_Position = vec4(a_position * u_proj.xy + u_proj.zw, 0.0, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

// Texture and vertex colour are both premultiplied, so a plain product is right.
constexpr const char* kSpriteFragment = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
}
)";

}  // namespace shaders
}  // namespace qe
