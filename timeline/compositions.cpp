// Draw and overlay routines: the ordered effect operations and object passes that compose each picture.
#include "assets/assets.h"
#include "effects/effects.h"
#include "engine3d/engine3d.h"
#include "timeline/timeline.h"

// ---- Object passes ----
// Where a pass puts the object. The writes persist: later passes and frames start from them.
struct Placement {
    double x;      // projection centre column, WorkBuffer pixels
    double y;      // projection centre row, WorkBuffer pixels
    double depth;  // depthOffset, world units added to rotated z (+z away from the viewer)
};

static void placeObject(const Placement& at)
{
    params3D.screenCentreX = at.x;
    params3D.screenCentreY = at.y;
    params3D.depthOffset = at.depth;
}

static void spikePass(uint8_t colour)
{
    params3D.lineColour = colour;
    drawSpikeObject();
}

static void flatTentaclePass(uint8_t colour)
{
    params3D.lineColour = colour;
    drawTentaclesFlat();
}

static void flatTentaclesAt(const Placement& at, uint8_t colour)
{
    placeObject(at);
    flatTentaclePass(colour);
}

static void shadedTentaclesAt(const Placement& at)
{
    placeObject(at);
    drawTentaclesShaded();
}

// A black spike pass, then a pass of colour 255, each at its own placement.
static void spikePairAt(const Placement& black, const Placement& bright)
{
    placeObject(black);
    spikePass(0);
    placeObject(bright);
    spikePass(255);
}

// A black pass moved in depth by blackShift (positive: further away), then a pass of colour 255
// ten pixels to the right; both changes are taken back, so the updater's placement stays.
static void spikePairBeside(double blackShift)
{
    params3D.depthOffset += blackShift;
    spikePass(0);
    params3D.depthOffset -= blackShift;
    params3D.screenCentreX += 10.0;
    spikePass(255);
    params3D.screenCentreX -= 10.0;
}

// Row 220 for good, keeping the column that earlier frames left; the black pass 20 nearer than
// set, the bright pass (colour 255) 10 further, and depthOffset left 10 higher.
static void spikePairLow()
{
    params3D.screenCentreY = 220.0;
    params3D.depthOffset -= 20.0;
    spikePass(0);
    params3D.depthOffset += 30.0;
    spikePass(255);
}

// As spikePairLow with the centre moved to (480, 220) for good, where the later low pairs keep it.
static void spikePairLowRight()
{
    params3D.screenCentreX = 480.0;
    spikePairLow();
}

// ---- Opening and captions ----
static void drawOpeningLayers()
{
    scaleWork75();
    boxBlur(5);
    drawTentaclesShaded();
    addImageShl(imgLogo, 160, 50, 0);
}

void drawLogoFadeIn()
{
    drawOpeningLayers();
    subtractFadeLevel();
}

void drawLogoStripOne()
{
    drawOpeningLayers();
    addTextImage(imgTextStrip1, 0, 255, 32, 1);
}

void drawLogoStripTwo()
{
    drawOpeningLayers();
    addTextImage(imgTextStrip2, 5, 255, 32, 1);
}

static void drawCaptionLayers(const uint8_t* caption)
{
    addImageShl(caption, 0, 0, 1);
    addImageInterleaved(imgBackdropA, 0, 0);
    flatTentaclePass(0);
    params3D.depthOffset += 40.0;
    flatTentaclePass(255);
}

void drawCaptionOne()
{
    applyZoomFeedback();
    scaleWork75();
    boxBlur(4);
    drawCaptionLayers(imgCaption01);
}

void drawCaptionTwo()
{
    applyZoomFeedback();
    boxBlur(4);
    scaleWork75();
    drawCaptionLayers(imgCaption02);
}

// ---- Deformation scenes ----
// The deformation scenes' common start, after the zoom: the grid of this frame and its three
// per-pixel tables (U, V, Shade).
static void buildDeformTables(void (*buildGrid)())
{
    buildGrid();
    expandGridLayer(0);
    expandGridLayer(1);
    expandGridLayer(2);
}

static void renderBlocksFogged() { renderDeformFogShift(texBlocks, 0, 0, 1); }

static void renderBlocksLit() { renderDeformLit(texBlocks, 0, 0); }

// The start shared by the block-tunnel routines: zoom, tunnel, fade, blur. The blocks are
// rendered fogged for entries 7 and 8 and lit for entries 9 to 15.
static void drawBlockTunnel(void (*renderBlocks)())
{
    applyZoomFeedback();
    buildDeformTables(buildTunnelGrid);
    renderBlocks();
    scaleWork75();
    boxBlur(5);
}

void drawTunnelCaptionThree()
{
    drawBlockTunnel(renderBlocksFogged);
    addImageInterleaved(imgBackdropA, 0, 0);
    addImageShl(imgCaption03, 0, 0, 1);
    spikePairBeside(20.0);
}

void drawTunnelObjects()
{
    drawBlockTunnel(renderBlocksFogged);
    addImageInterleaved(imgBackdropA, 0, 0);
    spikePairBeside(-20.0);
}

static void drawTunnelPanel(const uint8_t* panel)
{
    drawBlockTunnel(renderBlocksLit);
    addImageInterleaved(imgBackdropA, 0, 0);
    addTextImage(panel, 50, 80, 32, 0);
    spikePairLowRight();
}

void drawTunnelPanelOne() { drawTunnelPanel(imgTextPanel1); }

void drawTunnelPanelTwo() { drawTunnelPanel(imgTextPanel2); }

void drawTunnelPanelThree() { drawTunnelPanel(imgTextPanel3); }

void drawTunnelPlain()
{
    drawBlockTunnel(renderBlocksLit);
    addImageInterleaved(imgBackdropA, 0, 0);
    spikePairLow();
}

void drawTunnelBright()
{
    drawBlockTunnel(renderBlocksLit);
    addImageInterleavedShl(imgBackdropA, 0, 0, 1);
    spikePairLow();
}

// Zoom and fogged planes: the start of every plane routine.
static void drawPlanes()
{
    applyZoomFeedback();
    buildDeformTables(buildPlaneGrid);
    renderDeformFog(texMottled, 0, 0);
}

// The planes with the decay fade and the blur that every plane routine but drawPlaneLogo runs.
static void drawFadedPlanes(int blurLevel)
{
    drawPlanes();
    scaleWork75();
    boxBlur(blurLevel);
}

static void drawPlaneCaptionLayers(const uint8_t* caption)
{
    shadedTentaclesAt({320, 200, 20});
    addImageInterleaved(imgBackdropB, 0, 0);
    addImageShl(caption, 0, 0, 1);
}

void drawPlaneCaptionFour()
{
    drawFadedPlanes(5);
    drawPlaneCaptionLayers(imgCaption04);
}

void drawPlaneCaptionFive()
{
    drawFadedPlanes(4);
    drawPlaneCaptionLayers(imgCaption05);
}

void drawPlaneCaptionSix()
{
    drawFadedPlanes(2);
    shadedTentaclesAt({320, 200, 20});
    addImageShl(imgCaption06, 0, 0, 1);
    spikePairAt({160, 350, 320}, {160, 255, 300});
}

void drawPlaneCaptionSeven()
{
    drawFadedPlanes(3);
    addImageInterleaved(imgBackdropC, 0, 0);
    shadedTentaclesAt({320, 200, 20});
    addImageShl(imgCaption07, 0, 0, 2);
}

void drawPlaneCaptionEight()
{
    drawFadedPlanes(6);
    shadedTentaclesAt({320, 200, 20});
    addImageShl(imgCaption08, 0, 0, 2);
    spikePairAt({50, 350, 130}, {50, 255, 120});
}

void drawPlaneLogo()
{
    drawPlanes();
    boxBlur(5);
    addImageInterleaved(imgBackdropB, 0, 0);
    addImageShl(imgLogo, 160, 50, 0);
    flatTentaclesAt({320, 255, 30}, 40);
    flatTentaclesAt({320, 255, -20}, 0);
}

void drawPlaneCaptionNine()
{
    drawFadedPlanes(3);
    addImageInterleaved(imgBackdropC, 0, 0);
    shadedTentaclesAt({200, 200, 0});
    addImageShl(imgCaption09, 0, 0, 2);
    spikePairAt({70, 360, 320}, {70, 360, 300});
}

// The second shaded pass is brighter and fades faster with depth; those settings stay for
// every later shaded pass of the show.
static void drawPlaneGreetings(const uint8_t* greetings)
{
    drawFadedPlanes(6);
    shadedTentaclesAt({200, 200, 0});
    addImageInterleaved(imgBackdropC, 0, 0);
    params3D.shadeBase = 10.0;
    params3D.shadeFalloff = 0.4;
    placeObject({70, 360, 200});
    params3D.lineColour = 0;
    drawTentaclesShaded();
    addImageShl(greetings, 0, 0, 2);
}

void drawPlaneGreetingsOne() { drawPlaneGreetings(imgGreetings1); }

void drawPlaneGreetingsTwo() { drawPlaneGreetings(imgGreetings2); }

void drawTunnelCaptionTen()
{
    applyZoomFeedback();
    scaleWork75();
    buildDeformTables(buildTunnelGrid);
    renderDeformLit(texMottled, 0, 0);
    boxBlur(2);
    addImageInterleaved(imgBackdropD, 0, 0);
    scaleWork60();
    addImageShl(imgCaption10, 0, 0, 2);
    drawObjectGroup();
}

void drawTunnelCaptionEleven()
{
    applyZoomFeedback();
    buildDeformTables(buildTunnelGrid);
    renderDeformLit(texMottled, 0, 0);
    boxBlur(2);
    scaleWork60();
    addImageInterleaved(imgBackdropD, 0, 0);
    addImageShl(imgCaption11, 160, 0, 2);
    drawObjectGroup();
}

void drawTunnelCaptionTwelve()
{
    applyZoomFeedback();
    buildDeformTables(buildTunnelGrid);
    renderDeformFog(texMottled, 0, 0);
    scaleWork60();
    drawTentaclesLeft();
    boxBlur(2);
    addImageShl(imgLogo, 160, 30, 2);
    addImageShl(imgCaption12, 160, 200, 1);
}

void drawDecay()
{
    applyZoomFeedback();
    scaleWork75();
    boxBlur(2);
}

// The tentacles' centre lies below the picture, so only the object's upper part shows.
void drawObjectGroup()
{
    shadedTentaclesAt({100, 500, 0});
    spikePairAt({30, 150, 280}, {20, 150, 350});
}

void drawTentaclesLeft() { shadedTentaclesAt({0, 200, -40}); }

// ---- Overlay routines ----
// Sprite pixels land in palette entries 64..255; key 255 never occurs in a sprite.
void overlaySpriteOne() { blitSpriteScreen(imgSprite1, 255, 180, 255); }

void overlaySpriteTwo() { blitSpriteScreen(imgSprite2, 400, 160, 255); }

void overlaySpriteThree() { blitSpriteScreen(imgSprite3, 400, 160, 255); }
