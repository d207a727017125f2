#version 440
// The grade stage: the ASC CDL of a grade (per channel clamp(in * slope + offset) ^ power, then
// saturation around the Rec. 709 luma) and then its 3D LUT, packed as grade_lut_images.h says,
// interpolated trilinearly. The picture arrives premultiplied and leaves premultiplied.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec3 slope;
    vec3 offset;
    vec3 power;
    float saturation;
    vec3 domainMin;
    vec3 domainMax;
    float lutSize;
};

layout(binding = 1) uniform sampler2D source;
layout(binding = 2) uniform sampler2D lut;

// The LUT's value at grid position p (red, green in texels of one slice) of slice `slice`.
vec3 slice(vec2 p, float sliceIndex)
{
    float n = lutSize;
    float u = (sliceIndex * n + p.x + 0.5) / (n * n);
    vec3 high = texture(lut, vec2(u, (p.y + 0.5) / (2.0 * n))).rgb;
    vec3 low = texture(lut, vec2(u, (n + p.y + 0.5) / (2.0 * n))).rgb;
    return (high * 65280.0 + low * 255.0) / 65535.0;
}

vec3 lookup(vec3 c)
{
    vec3 t = clamp((c - domainMin) / (domainMax - domainMin), 0.0, 1.0);
    vec3 p = t * (lutSize - 1.0);
    float b0 = min(floor(p.b), lutSize - 2.0);
    float fb = p.b - b0;
    return mix(slice(p.rg, b0), slice(p.rg, b0 + 1.0), fb);
}

void main()
{
    vec4 pixel = texture(source, qt_TexCoord0);
    if (pixel.a <= 0.0) {
        fragColor = vec4(0.0);
        return;
    }
    vec3 c = clamp(pixel.rgb / pixel.a * slope + offset, 0.0, 1.0);
    c = pow(c, power);
    float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = clamp(vec3(luma) + saturation * (c - vec3(luma)), 0.0, 1.0);
    if (lutSize >= 2.0)
        c = lookup(c);
    fragColor = vec4(c * pixel.a, pixel.a) * qt_Opacity;
}
