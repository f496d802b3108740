#version 440
// One pass of a separable Gaussian blur over `src`, along `texelStep` (one texel in the pass's
// direction), with weights exp(-i² / 2σ²) out to `reach` texels on either side. When
// `cornerRadius` is above zero the result is also cut to a rounded rectangle of `itemSize`
// (the second pass of a frosted card), with a soft edge one screen pixel wide (`pixelSize`,
// in the item's units: under a scaled-up item one unit spans several pixels).

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 texelStep;
    float deviation;
    float reach;
    vec2 itemSize;
    float cornerRadius;
    float pixelSize;
};

layout(binding = 1) uniform sampler2D src;

// Enough for the widest blur the screens use (a reach of 32 texels).
const int kMaxReach = 64;

void main()
{
    float sigma = max(deviation, 0.001);
    float twoSigmaSquared = 2.0 * sigma * sigma;
    vec4 sum = texture(src, qt_TexCoord0);
    float total = 1.0;
    for (int i = 1; i <= kMaxReach; ++i) {
        if (float(i) > reach)
            break;
        float w = exp(-float(i * i) / twoSigmaSquared);
        vec2 offset = float(i) * texelStep;
        sum += w * (texture(src, qt_TexCoord0 + offset) + texture(src, qt_TexCoord0 - offset));
        total += 2.0 * w;
    }
    vec4 colour = sum / total;

    if (cornerRadius > 0.0) {
        vec2 halfSize = 0.5 * itemSize;
        vec2 q = abs(qt_TexCoord0 * itemSize - halfSize) - (halfSize - vec2(cornerRadius));
        float outside = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - cornerRadius;
        colour *= clamp(0.5 - outside / pixelSize, 0.0, 1.0);
    }
    fragColor = colour * qt_Opacity;
}
