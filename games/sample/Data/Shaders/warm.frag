#version 300 es
// The room's warm light: a sepia tint that grows with the effect's time to 60 %.
precision mediump float;
uniform sampler2D texture_original;
uniform float time_passed_fraction;
in highp vec4 v_texCoords;
in mediump vec4 v_colour;
out vec4 FragColor;

void main()
{
    vec4 c = v_colour * texture(texture_original, v_texCoords.xy);
    vec3 sepia = vec3(dot(c.rgb, vec3(0.393, 0.769, 0.189)),
                      dot(c.rgb, vec3(0.349, 0.686, 0.168)),
                      dot(c.rgb, vec3(0.272, 0.534, 0.131)));
    FragColor = vec4(mix(c.rgb, min(sepia, vec3(1.0)), 0.6 * time_passed_fraction), c.a);
}
