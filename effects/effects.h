// Frame-buffer effects: work buffers, scale tables and fades, blits, blurs, feedback zoom, deformation.
#pragma once
#include <cstdint>

#include "core/core.h"

// ---- Loop builds ----
// The whole-picture loops are compiled for three builds of x86-64: the baseline (plain: SSE2,
// every x86-64), x86-64-v2 (v2: SSSE3, SSE4.1, SSE4.2) and AVX2 (wide). Each loop slot below
// points at one build's compilation; every build gives the same bytes (the tests run each
// against the same oracles). selectLoopBuild fills the slots: start-up takes the fastest build
// that runs, the tests take each in turn.
enum class LoopBuild : uint8_t { plain, v2, wide };
constexpr int kLoopBuildCount = 3;

extern LoopBuild loopBuild;                  // the build the slots point at; plain at start
bool loopBuildRuns(LoopBuild build);         // this processor and platform run it (plain always does)
LoopBuild fastestLoopBuild();                // the last of plain, v2, wide that runs
const char* loopBuildName(LoopBuild build);  // "plain", "v2" or "wide"
// Points every loop slot at the build's compilation; a build that cannot run here ends the
// program with a message.
void selectLoopBuild(LoopBuild build);

// The loop slots. Picture loops work on the WorkBuffer's 256,000 picture bytes.
using PicturePass = void (*)(uint8_t* picture);
using SubtractPass = void (*)(uint8_t* picture, uint8_t level);
using BoxBlurPass = void (*)(int level);
using ZoomPass = void (*)();
using ExpandPass = void (*)(const int32_t* layer, uint8_t* table);
using RenderPass = void (*)(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset);
using RenderShiftPass = void (*)(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset, int shift);
using AddImagePass = void (*)(const uint8_t* image, int32_t x, int32_t y, int rowStep);
using AddImageShiftPass = void (*)(const uint8_t* image, int32_t x, int32_t y, int rowStep, int shift);
using GridPass = void (*)();
extern PicturePass scale75Loop;             // v = floor(3v / 4) over the picture
extern PicturePass scale60Loop;             // v = floor(3v / 5) over the picture
extern SubtractPass subtractLoop;           // v = max(0, v - level) over the picture
extern BoxBlurPass boxBlurLoop;             // boxBlur of level 0..7: the copy, then the blurred line
extern ZoomPass zoomLoop;                   // applyZoomFeedback: the dimmed copy, then each byte through zoomMap
extern ExpandPass expandLoop;               // expandGridLayer: grid layer to gridRows and its table
extern RenderPass renderAddLoop;            // renderDeformAdd's pass
extern RenderPass renderLitLoop;            // renderDeformLit's pass
extern RenderPass renderFogLoop;            // renderDeformFog's pass
extern RenderShiftPass renderFogShiftLoop;  // renderDeformFogShift's pass, shift 0..8
extern AddImagePass addImageLoop;           // d = min(63, d + s) on every rowStep-th row from y
extern AddImageShiftPass addImageShlLoop;   // d = min(63, d + (s << shift)), shift 0..8
extern AddImageShiftPass addImageShrLoop;   // d = min(63, d + (s >> shift)), shift 0..8
extern GridPass tunnelGridLoop;             // buildTunnelGrid's 1,066 points, the rotation loaded
extern GridPass planeGridLoop;              // buildPlaneGrid's 1,066 points, the rotation loaded

// ---- Work buffers and fades ----

extern uint8_t scaleTable75[256];  // floor(3i / 4)
extern uint8_t scaleTable60[256];  // floor(3i / 5)
extern uint8_t scaleTable90[256];  // floor(9i / 10)
extern int8_t fadeLevel;           // 0..63, subtracted by subtractFadeLevel; 63 at start-up

void allocateWorkBuffers();  // both buffers, 320,000 bytes each (and the scratch zeros), zero-filled; once at start-up
void buildScaleTables();     // fills the three scale tables
void scaleWork75();          // v = scaleTable75[v] over the picture
void scaleWork60();          // v = scaleTable60[v] over the picture
void subtractFadeLevel();    // v = max(0, v - fadeLevel) over the picture (a negative level counts 0)

// ---- Image blits ----
// Every blit walks the whole ImageRecord (assets/assets.h) and clips pixel by pixel: a pixel
// outside the target is skipped, never wrapped into a neighbouring row. x, y: target position of
// the image's top-left pixel, any value. Shift counts are capped at 8, where a non-zero source
// byte shifts out (right) or far past 63 (left).
// The screen members draw on screenPixels (core/core.h), 640 x 480 at screenPitch bytes a row.
constexpr int kScreenBandFirstRow = 438;    // first screen row that clearScreenBand clears
constexpr int kScreenBandRows = 40;         // rows cleared: 438..477
constexpr uint8_t kSpritePaletteBase = 64;  // added to sprite pixels: palette entries 64..255
constexpr int kTextShadowStep = 15;         // a text pixel of 0 darkens the WorkBuffer by this

void blitKeyed(const uint8_t* image, int32_t x, int32_t y, uint8_t key);         // s != key: d = s
void blitKeyedScreen(const uint8_t* image, int32_t x, int32_t y, uint8_t key);   // same, onto the screen
void blitSpriteScreen(const uint8_t* image, int32_t x, int32_t y, uint8_t key);  // s != key: d = s + 64
void addImageInterleaved(const uint8_t* image, int32_t x, int32_t y);            // rows y + 2r: d = min(63, d + s)
void addImageInterleavedShl(const uint8_t* image, int32_t x, int32_t y,
                            uint8_t shift);  // rows y + 2r: d + (s << shift)
void addImageInterleavedShr(const uint8_t* image, int32_t x, int32_t y,
                            uint8_t shift);                                   // rows y + 2r: d + (s >> shift)
void addImageShl(const uint8_t* image, int32_t x, int32_t y, uint8_t shift);  // d = min(63, d + (s << shift))
// s == key: unchanged; s == 0: d = max(0, d - 15); otherwise d = min(63, d + (s >> shift)).
void addTextImage(const uint8_t* image, int32_t x, int32_t y, uint8_t key, uint8_t shift);
void clearScreenBand();  // screen rows 438..477 set to 0, row by row at screenPitch

// ---- Blurs ----
struct BlurLevel {
    int32_t radius;  // R: the window is s[p - R] .. s[p + R - 1]
    int32_t shift;   // log2(2R): the window sum shifted by this is its mean
};
constexpr int kBlurLevelCount = 8;  // levels 0..7
constexpr BlurLevel blurLevels[kBlurLevelCount] = {
    {1, 1}, {2, 2}, {4, 3}, {8, 4}, {16, 5}, {32, 6}, {64, 7}, {128, 8},
};

// Horizontal box blur of the rows laid end to end: byte p = min(63, window sum >> shift) for
// p = 0..254,719; samples before the picture count 0; rows 398 and 399 are left alone.
// A level outside 0..7 ends the program with a message.
void boxBlur(int level);
void verticalBlur16();  // rows 5..394: mean of rows y - 8 .. y + 7 of the column; rows off the picture count 0

// ---- Feedback zoom ----
constexpr int kZoomMapEntries = 288000;  // room allocated for zoomMap: 640 x 450; 256,000 used
constexpr double kZoomAngle = 64000.0;   // turn of the zoom map, 1/65536 turn: 351.5625 degrees
constexpr double kZoomScale = 0.9;       // a picture pixel takes the source at 0.9 of its distance

// Source byte of every WorkBuffer pixel, row-major: an address inside the ScratchBuffer's
// picture, or of zoomZeroByte for sources outside the picture.
extern const uint8_t** zoomMap;
extern const uint8_t zoomZeroByte;  // 0: delivered by the out-of-picture entries of zoomMap

void allocateZoomMap();  // kZoomMapEntries entries; run by a static initialiser, later calls do nothing
void buildZoomMap();     // fills zoomMap from the scale and a turn by kZoomAngle; sets deformAngleZ; planZoomTiles
// The v2 and wide loops of applyZoomFeedback read zoomMap planned as tiles of 16 columns (blocks
// of 16 pixels for v2, pairs of blocks on two rows for wide), each fetched from a few row windows
// by a shuffle pattern; this plans the map as it stands (any entries into the picture or the zero
// byte; an entry anywhere else ends the program with a message).
void planZoomTiles();
// Byte i = scaleTable90[*zoomMap[i]] of a copy of the picture; the ScratchBuffer is left
// holding the copy dimmed (scaleTable90 of every byte), which is what zoomMap addresses
// (CONVENTIONS.md says why).
void applyZoomFeedback();

// ---- Deformation tables and renderers ----
// Grid values are 8.8 fixed point taken modulo 65,536: texel = (value >> 8) & 255.
constexpr int kGridColumns = 41;                       // grid points per row, one per 16 pixels and one beyond
constexpr int kGridRows = 26;                          // grid rows, one per 16 picture rows and one beyond
constexpr int kGridPoints = kGridColumns * kGridRows;  // 1,066 values per layer, point (n, j) at 41j + n
constexpr int kGridCell = 16;                          // pixels per cell side
constexpr int kDeformLayers = 3;                       // U, V, Shade
constexpr int kLayerU = 0;                             // texture column
constexpr int kLayerV = 1;                             // texture row
constexpr int kLayerShade = 2;                         // shade, 0..15 (tunnel) or 0..63 (planes)
constexpr int kTextureSize = 256;                      // texels per texture row and column

using DeformGrid = int32_t[kDeformLayers][kGridPoints];
extern DeformGrid deformGrid;                               // written by a grid builder every frame
extern int32_t gridRows[kGridRows][kPictureWidth];          // grid rows of one layer expanded horizontally
extern uint8_t deformTables[kDeformLayers][kPictureBytes];  // integer part mod 256 of each expanded layer

// Bilinear expansion of one layer, the short way round the 65,536 circle, floor after each pass.
// A layer outside 0..2 ends the program with a message.
void expandGridLayer(int layer);
// U = round(sqrt(x^2 + y^2)) & 255, V = round(256 atan2(x, y) / pi) & 255, x = px - 320, y = py - 200.
void buildPolarTables();
// texel t = texture[((V + vOffset) & 255) * 256 + ((U + uOffset) & 255)], shade s = Shade, d the picture byte:
void renderDeformAdd(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset);  // d = min(63, d + t)
void renderDeformLit(const uint8_t* texture, uint8_t uOffset,
                     uint8_t vOffset);  // d = min(63, d + (min(63, t + s) >> 2))
void renderDeformFog(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset);  // d = min(63, d + max(0, t - s))
// d = min(63, d + (max(0, t - s) >> shift)); shift counts are capped at 8
void renderDeformFogShift(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset, uint8_t shift);

// ---- Deformation grid builders ----
constexpr int32_t kTunnelShadeMax = 3840;  // 15.0 in 8.8: the tunnel's shade scale and largest shade
constexpr int32_t kPlaneShadeMax = 16128;  // 63.0 in 8.8: the planes' shade ceiling

extern double deformAngleX;    // turn of the rays about x, 1/65536 turn
extern double deformAngleY;    // turn of the rays about y, 1/65536 turn
extern double deformAngleZ;    // turn of the rays about z, 1/65536 turn; kZoomAngle after buildZoomMap
extern int32_t deformScrollU;  // added to every grid U, 8.8 (256 = one texel)
extern int32_t deformScrollV;  // added to every grid V, 8.8
extern int32_t gridCursor;     // index of the next grid point, 0..1,066

void loadDeformRotation();  // setRotation(deformAngleX, deformAngleY, deformAngleZ)
// round(value), ties to even, modulo 2^32 (only the low 16 bits of a grid value are read);
// 0 for a value that is not finite.
int32_t roundGridValue(double value);
// Grid point gridCursor: U = u + deformScrollU, V = v + deformScrollV (both mod 2^32), Shade = shade;
// then gridCursor + 1. A full grid ends the program with a message.
void pushGridPoint(int32_t u, int32_t v, int32_t shade);
void pushGridPointClamped(int32_t u, int32_t v, int32_t shade);  // as pushGridPoint, shade clamped to 0..16128
// Rays onto the cylinder X^2 + Z^2 = 1, every value through roundGridValue: a ray with Z = 0
// has no finite height and gets V = 0 before the scroll.
void buildTunnelGrid();
// Rays onto two planes across the z axis, one on each side of the viewer (z' = 0.045 Z); a ray
// with z' = 0 has no finite coordinates and gets U = V = 0 before the scroll.
void buildPlaneGrid();

// ---- Start state ----
// fadeLevel, the deformation angles, scrolls and grid cursor to 0; the loop slots to the plain
// build; the grid, its expanded rows and tables and both picture buffers (when allocated)
// cleared. The start-up tables (scale tables, zoom map, polar tables) are rebuilt by
// initEffectsAndEngine and kept, and initEffectsAndEngine selects the fastest loop build.
void resetEffectsState();
