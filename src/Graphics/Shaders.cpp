// Positions are world positions with y up. Per-instance model matrices arrive as
// four column vectors, i_data0 to i_data3.

#include "Graphics/Shaders.h"

#include <array>

namespace velmorand::graphics
{
namespace
{

// The matrix carries the whole path from model to clip space, unlike the instanced variant, whose
// u_viewProj starts at world space. The colour output must keep the name v_color0, which fs_line
// reads from both line vertex shaders.
constexpr const char* kVsLine = R"(#version 330 core
in vec4 a_position;
in vec4 a_color0;
uniform mat4 u_modelViewProj;
out vec4 v_color0;
void main()
{
	gl_Position = u_modelViewProj * a_position;
	v_color0 = a_color0;
}
)";

// The model matrix is built per instance from its columns, so i_data3 holds the translation. With
// unit axes in the first three and i_data3 at (10, 0, 5, 1), the vertex (1, 2, 3, 1) lands at (11,
// 2, 8).
constexpr const char* kVsLineInstanced = R"(#version 330 core
in vec4 a_position;
in vec4 a_color0;
in vec4 i_data0;
in vec4 i_data1;
in vec4 i_data2;
in vec4 i_data3;
uniform mat4 u_viewProj;
out vec4 v_color0;
void main()
{
	mat4 model = mat4(i_data0, i_data1, i_data2, i_data3);
	gl_Position = u_viewProj * (model * a_position);
	v_color0 = a_color0;
}
)";

// Lines are unlit: the interpolated vertex colour goes out as it is, alpha included.
constexpr const char* kFsLine = R"(#version 330 core
in vec4 v_color0;
out vec4 fragColor;
void main()
{
	fragColor = v_color0;
}
)";

// The first bone index picks the model matrix; a negative one counts as 0.
constexpr const char* kVsObject = R"(#version 330 core
in vec3 a_position;
in vec3 a_normal;
in vec2 a_texcoord0;
in vec2 a_indices;
uniform mat4 u_viewProj;
uniform mat4 u_model[128];
out vec3 v_normal;
out vec3 v_worldPos;
out vec2 v_texcoord0;
void main()
{
	int bone = clamp(int(a_indices.x), 0, 127);
	vec4 world = u_model[bone] * vec4(a_position, 1.0);
	gl_Position = u_viewProj * world;
	v_normal = a_normal;
	v_worldPos = world.xyz;
	v_texcoord0 = a_texcoord0;
}
)";

// The bone matrix applies first and places the part within its model; the instance matrix then
// places the model in the world. Swapping them would turn and scale the instance's offset by the
// bone. The three outputs must match the inputs of fs_object, which is also paired with vs_object
// and vs_object_hm_instanced.
constexpr const char* kVsObjectInstanced = R"(#version 330 core
in vec3 a_position;
in vec3 a_normal;
in vec2 a_texcoord0;
in vec2 a_indices;
in vec4 i_data0;
in vec4 i_data1;
in vec4 i_data2;
in vec4 i_data3;
uniform mat4 u_viewProj;
uniform mat4 u_model[128];
out vec3 v_normal;
out vec3 v_worldPos;
out vec2 v_texcoord0;
void main()
{
	int bone = clamp(int(a_indices.x), 0, 127);
	mat4 instance = mat4(i_data0, i_data1, i_data2, i_data3);
	vec4 world = instance * (u_model[bone] * vec4(a_position, 1.0));
	gl_Position = u_viewProj * world;
	v_normal = a_normal;
	v_worldPos = world.xyz;
	v_texcoord0 = a_texcoord0;
}
)";

// Follows the terrain: the height map's red channel times 170.85 replaces the
// instance's own height.
constexpr const char* kVsObjectHmInstanced = R"(#version 330 core
in vec3 a_position;
in vec3 a_normal;
in vec2 a_texcoord0;
in vec2 a_indices;
in vec4 i_data0;
in vec4 i_data1;
in vec4 i_data2;
in vec4 i_data3;
uniform mat4 u_viewProj;
uniform mat4 u_model[128];
uniform sampler2D s_heightmap;
uniform vec4 u_islandExtent;
out vec3 v_normal;
out vec3 v_worldPos;
out vec2 v_texcoord0;
void main()
{
	int bone = clamp(int(a_indices.x), 0, 127);
	mat4 instance = mat4(i_data0, i_data1, i_data2, i_data3);
	vec4 world = instance * (u_model[bone] * vec4(a_position, 1.0));
	vec2 uv = (world.xz - u_islandExtent.xy) / (u_islandExtent.zw - u_islandExtent.xy);
	float height = textureLod(s_heightmap, uv, 0.0).r * 170.85;
	world.y += height - i_data3.y;
	gl_Position = u_viewProj * world;
	v_normal = a_normal;
	v_worldPos = world.xyz;
	v_texcoord0 = a_texcoord0;
}
)";

constexpr const char* kFsObject = R"(#version 330 core
in vec3 v_normal;
in vec3 v_worldPos;
in vec2 v_texcoord0;
uniform sampler2D s_diffuse;
uniform vec4 u_skyAlphaThreshold;
out vec4 fragColor;
void main()
{
	vec4 texel = texture(s_diffuse, v_texcoord0);
	if (texel.a <= u_skyAlphaThreshold.y)
	{
		discard;
	}
	float t = u_skyAlphaThreshold.x / 2.0;
	vec3 lightPosition = vec3(-4000.0, 1300.0, -1435.0);
	float diffuse = max(0.0, dot(v_normal, normalize(lightPosition - v_worldPos)));
	float light = 0.25 + 0.25 * t + 0.75 * t * diffuse;
	fragColor = vec4(texel.rgb * light, texel.a);
}
)";

// Nine layers: layer 3 * alignment + sky type, blended in both.
constexpr const char* kFsSky = R"(#version 330 core
in vec3 v_normal;
in vec3 v_worldPos;
in vec2 v_texcoord0;
uniform sampler2DArray s_diffuse;
uniform vec4 u_typeAlignment;
out vec4 fragColor;
vec4 Layer(float alignment, float skyType)
{
	return texture(s_diffuse, vec3(v_texcoord0, 3.0 * alignment + skyType));
}
void main()
{
	float s = clamp(u_typeAlignment.x, 0.0, 2.0);
	float a = clamp(u_typeAlignment.y, 0.0, 2.0);
	float s0 = floor(s);
	float a0 = floor(a);
	float s1 = min(s0 + 1.0, 2.0);
	float a1 = min(a0 + 1.0, 2.0);
	float fs = s - s0;
	float fa = a - a0;
	vec4 first = mix(Layer(a0, s0), Layer(a1, s0), fa);
	vec4 second = mix(Layer(a0, s1), Layer(a1, s1), fa);
	fragColor = vec4(mix(first, second, fs).rgb, 1.0);
}
)";

// Vertices are local to their block, and the block's x and z offset is added to place them.
// Material coordinates use the local position with z first and advance by 1 every 160 units, while
// island coordinates use the world position and run from 0 to 1 across the extent. The material
// ids are flat because they select texture array layers: interpolating between 2 and 6 would pick
// unrelated layers on the way. The distance is depth along the view axis, not the straight line to
// the camera.
constexpr const char* kVsTerrain = R"(#version 330 core
in vec3 a_position;
in vec3 a_texcoord1;
in vec3 a_color1;
in vec3 a_color2;
in vec3 a_texcoord2;
in vec4 a_color0;
in float a_color3;
uniform mat4 u_view;
uniform mat4 u_proj;
uniform vec4 u_blockPositionAndSize;
uniform vec4 u_islandExtent;
out vec2 v_materialCoord;
out vec2 v_islandCoord;
out float v_distanceToCamera;
flat out vec3 v_materialId0;
flat out vec3 v_materialId1;
out vec3 v_weight;
out vec3 v_blend;
out float v_light;
out float v_waterAlpha;
void main()
{
	vec3 world = vec3(a_position.x + u_blockPositionAndSize.x, a_position.y, a_position.z + u_blockPositionAndSize.y);
	v_materialCoord = vec2(a_position.z / 160.0, a_position.x / 160.0);
	v_islandCoord = (u_blockPositionAndSize.xy + a_position.xz - u_islandExtent.xy) /
	                (u_islandExtent.zw - u_islandExtent.xy);
	vec4 viewPosition = u_view * vec4(world, 1.0);
	v_distanceToCamera = abs(viewPosition.z);
	gl_Position = u_proj * viewPosition;
	v_materialId0 = a_color1;
	v_materialId1 = a_color2;
	v_weight = a_texcoord1;
	v_blend = a_texcoord2;
	v_light = a_color0.x;
	v_waterAlpha = a_color3;
}
)";

// Blends three pairs of material layers, each pair mixed by v_blend and then scaled by its weight;
// the weights are not normalised, so a sum other than 1 changes the brightness. The large bump is
// doubled so that 0.5 leaves the colour alone. The small bump only darkens and fades out by depth
// 200: at depth 100, a sample of 0.4 at full strength gives 1 - 0.4 * 0.5 = 0.8. Footprints go in
// before the light so that they darken with the ground. Sky value 0 gives a flat 0.25, and 2 gives
// the vertex light alone.
constexpr const char* kFsTerrain = R"(#version 330 core
in vec2 v_materialCoord;
in vec2 v_islandCoord;
in float v_distanceToCamera;
flat in vec3 v_materialId0;
flat in vec3 v_materialId1;
in vec3 v_weight;
in vec3 v_blend;
in float v_light;
in float v_waterAlpha;
uniform sampler2DArray s0_materials;
uniform sampler2D s1_bump;
uniform sampler2D s2_smallBump;
uniform sampler2D s3_footprints;
uniform vec4 u_skyAndBump;
out vec4 fragColor;
void main()
{
	if (v_waterAlpha == 0.0)
	{
		discard;
	}
	vec4 colour = vec4(0.0);
	for (int i = 0; i < 3; ++i)
	{
		vec4 first = texture(s0_materials, vec3(v_materialCoord, v_materialId0[i]));
		vec4 second = texture(s0_materials, vec3(v_materialCoord, v_materialId1[i]));
		colour += mix(first, second, v_blend[i]) * v_weight[i];
	}
	float bump = texture(s1_bump, v_materialCoord).r;
	colour *= mix(1.0, 2.0 * bump, u_skyAndBump.y);
	if (v_distanceToCamera < 200.0)
	{
		float smallBump = texture(s2_smallBump, v_materialCoord * 10.0).r;
		colour *= 1.0 - smallBump * (1.0 - v_distanceToCamera / 200.0) * u_skyAndBump.z;
	}
	vec4 footprint = texture(s3_footprints, v_islandCoord);
	colour.rgb = mix(colour.rgb, footprint.rgb, footprint.a);
	colour *= mix(0.25, clamp(2.0 * v_light, 0.5, 1.0), u_skyAndBump.x / 2.0);
	fragColor = vec4(colour.rgb, v_waterAlpha);
}
)";

// The water is a flat plane at height 0, with the second position component used as z. The
// reflection coordinate is prepared for a later divide by w, which maps the screen to 0 to 1: clip
// x 5 with w 10 becomes 7.5, and 7.5 / 10 = 0.75. Dividing here instead would make the
// interpolation wrong across the surface.
constexpr const char* kVsWater = R"(#version 330 core
in vec2 a_position;
uniform mat4 u_viewProj;
out vec2 v_waterCoord;
out vec4 v_reflectionCoord;
void main()
{
	vec4 world = vec4(a_position.x, 0.0, a_position.y, 1.0);
	vec4 clip = u_viewProj * world;
	gl_Position = clip;
	v_waterCoord = vec2(a_position.y / 200.0, a_position.x / 200.0);
	v_reflectionCoord = vec4((clip.xy + clip.w) / 2.0, clip.z, clip.w);
}
)";

// textureProj divides by the third component, so z is left out of the swizzle and w takes its
// place. The sky value dims only the water texture, from 0.25 at 0 through 0.625 at 1 to full at
// 2; the reflection is taken as rendered and makes up a fifth of the colour. Opacity comes from
// the red channel of s_alpha alone.
constexpr const char* kFsWater = R"(#version 330 core
in vec2 v_waterCoord;
in vec4 v_reflectionCoord;
uniform sampler2D s_diffuse;
uniform sampler2D s_alpha;
uniform sampler2D s_reflection;
uniform vec4 u_sky;
out vec4 fragColor;
void main()
{
	vec3 reflection = textureProj(s_reflection, v_reflectionCoord.xyw).rgb;
	vec3 diffuse = mix(0.25, 1.0, u_sky.x / 2.0) * texture(s_diffuse, v_waterCoord).rgb;
	fragColor = vec4(mix(reflection, diffuse, 0.8), texture(s_alpha, v_waterCoord).r);
}
)";

// A camera-facing quad: the corner is turned and scaled by the model matrix, then
// by the inverse view's rotation, and placed at the model's translation.
constexpr const char* kVsSprite = R"(#version 330 core
in vec2 a_position;
uniform mat4 u_invView;
uniform mat4 u_viewProj;
uniform mat4 u_model[128];
uniform vec4 u_sampleRect;
out vec2 v_texcoord0;
void main()
{
	v_texcoord0 = vec2(a_position.x / 2.0 + 0.5, 0.5 - a_position.y / 2.0) * u_sampleRect.xy + u_sampleRect.zw;
	vec3 corner = mat3(u_invView) * (mat3(u_model[0]) * vec3(a_position, 0.0));
	vec3 world = corner + u_model[0][3].xyz;
	gl_Position = u_viewProj * vec4(world, 1.0);
}
)";

// Only the texture's red channel counts, and it scales all four parts of the tint. Red 0.5 with
// the tint (1, 0.8, 0, 1) gives (0.5, 0.4, 0, 0.5), so the colour is already multiplied by the
// mask and the blend state has to suit that.
constexpr const char* kFsSprite = R"(#version 330 core
in vec2 v_texcoord0;
uniform sampler2D s_diffuse;
uniform vec4 u_tint;
out vec4 fragColor;
void main()
{
	fragColor = vec4(texture(s_diffuse, v_texcoord0).r) * u_tint;
}
)";

// Lays the quad flat in the xz plane, then applies the shared model matrix before the instance's
// own. Clip z is set to 0 so that a footprint's height cannot push it past the near or far plane;
// only its position across the target matters.
constexpr const char* kVsFootprintInstanced = R"(#version 330 core
in vec2 a_position;
in vec2 a_texcoord0;
in vec4 i_data0;
in vec4 i_data1;
in vec4 i_data2;
in vec4 i_data3;
uniform mat4 u_model[128];
uniform mat4 u_modelViewProj;
out vec2 v_texcoord0;
void main()
{
	mat4 instance = mat4(i_data0, i_data1, i_data2, i_data3);
	vec4 clip = u_modelViewProj * (instance * (u_model[0] * vec4(a_position.x, 0.0, a_position.y, 1.0)));
	clip.z = 0.0;
	gl_Position = clip;
	v_texcoord0 = a_texcoord0;
}
)";

// Alpha is passed through untouched; there is no light or tint here, as fs_terrain lights the
// footprints it samples along with the ground.
constexpr const char* kFsFootprint = R"(#version 330 core
in vec2 v_texcoord0;
uniform sampler2D s_footprint;
out vec4 fragColor;
void main()
{
	fragColor = texture(s_footprint, v_texcoord0);
}
)";

// The debug GUI: ImGui's vertices in screen pixels, vertex colour times the
// texture; the image variant can show one chosen mip level.
constexpr const char* kVsImgui = R"(#version 330 core
in vec2 a_position;
in vec2 a_texcoord0;
in vec4 a_color0;
uniform mat4 u_modelViewProj;
out vec2 v_texcoord0;
out vec4 v_color0;
void main()
{
	gl_Position = u_modelViewProj * vec4(a_position, 0.0, 1.0);
	v_texcoord0 = a_texcoord0;
	v_color0 = a_color0;
}
)";

// The multiply lets one shader serve text and solid shapes: ImGui points solid shapes at a white
// texel, which leaves the vertex colour unchanged.
constexpr const char* kFsImgui = R"(#version 330 core
in vec2 v_texcoord0;
in vec4 v_color0;
uniform sampler2D s_tex;
out vec4 fragColor;
void main()
{
	fragColor = v_color0 * texture(s_tex, v_texcoord0);
}
)";

// u_imageLodEnabled: x the level, y 1 to sample that level only.
constexpr const char* kFsImguiImage = R"(#version 330 core
in vec2 v_texcoord0;
in vec4 v_color0;
uniform sampler2D s_tex;
uniform vec4 u_imageLodEnabled;
out vec4 fragColor;
void main()
{
	vec4 texel = u_imageLodEnabled.y == 1.0 ? textureLod(s_tex, v_texcoord0, u_imageLodEnabled.x)
	                                        : texture(s_tex, v_texcoord0);
	fragColor = v_color0 * texel;
}
)";

using rhi::ShaderStage;
// Shaders are looked up by the first string, so renaming one means changing kPrograms in
// ShaderManager.cpp as well. The four imgui entries are not used by that table. kVsImgui is listed
// twice, under a vertex name for each of the two GUI fragment shaders. The array size is fixed, so
// an added entry does not compile until the 20 is raised.
constexpr std::array<rhi::EmbeddedShader, 20> kShaders = { {
	{ "vs_line", ShaderStage::Vertex, kVsLine },
	{ "vs_line_instanced", ShaderStage::Vertex, kVsLineInstanced },
	{ "fs_line", ShaderStage::Fragment, kFsLine },
	{ "vs_object", ShaderStage::Vertex, kVsObject },
	{ "vs_object_instanced", ShaderStage::Vertex, kVsObjectInstanced },
	{ "vs_object_hm_instanced", ShaderStage::Vertex, kVsObjectHmInstanced },
	{ "fs_object", ShaderStage::Fragment, kFsObject },
	{ "fs_sky", ShaderStage::Fragment, kFsSky },
	{ "vs_terrain", ShaderStage::Vertex, kVsTerrain },
	{ "fs_terrain", ShaderStage::Fragment, kFsTerrain },
	{ "vs_water", ShaderStage::Vertex, kVsWater },
	{ "fs_water", ShaderStage::Fragment, kFsWater },
	{ "vs_sprite", ShaderStage::Vertex, kVsSprite },
	{ "fs_sprite", ShaderStage::Fragment, kFsSprite },
	{ "vs_footprint_instanced", ShaderStage::Vertex, kVsFootprintInstanced },
	{ "fs_footprint", ShaderStage::Fragment, kFsFootprint },
	{ "vs_palimar_imgui", ShaderStage::Vertex, kVsImgui },
	{ "fs_palimar_imgui", ShaderStage::Fragment, kFsImgui },
	{ "vs_imgui_image", ShaderStage::Vertex, kVsImgui },
	{ "fs_imgui_image", ShaderStage::Fragment, kFsImguiImage },
} };

} // namespace

// The span refers to a constant array with static storage, so it stays valid for the whole run and
// callers need not copy it.
std::span<const rhi::EmbeddedShader> GetEmbeddedShaders()
{
	return kShaders;
}

} // namespace velmorand::graphics
