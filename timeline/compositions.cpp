// Draw and overlay routines: the ordered effect operations and object passes that compose each picture.
#include "assets/assets.h"
#include "effects/effects.h"
#include "engine3d/engine3d.h"
#include "timeline/timeline.h"

// ---- Object passes ----
// Places the projection centre at (x, y) in WorkBuffer pixels and sets the depth offset.
static void placeObject(double x, double y, double depth)
{
    params3D.screenCentreX = x;
    params3D.screenCentreY = y;
    params3D.depthOffset = depth;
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

// A black pass nearer the viewer, then a pass of colour 255 ten pixels to the right.
static void spikePairOne()
{
    params3D.depthOffset += 20.0;
    spikePass(0);
    params3D.depthOffset -= 20.0;
    params3D.screenCentreX += 10.0;
    spikePass(255);
    params3D.screenCentreX -= 10.0;
}

// A black pass further away, then a pass of colour 255 ten pixels to the right.
static void spikePairTwo()
{
    params3D.depthOffset -= 20.0;
    spikePass(0);
    params3D.depthOffset += 20.0;
    params3D.screenCentreX += 10.0;
    spikePass(255);
    params3D.screenCentreX -= 10.0;
}

// Centre moved to (480, 220) for good; black pass 20 nearer, bright pass 10 further than set.
static void spikePairThree()
{
    params3D.screenCentreY = 220.0;
    params3D.screenCentreX = 480.0;
    params3D.depthOffset -= 20.0;
    spikePass(0);
    params3D.depthOffset += 30.0;
    spikePass(255);
}

// As pair three, keeping the column that earlier frames left.
static void spikePairFour()
{
    params3D.screenCentreY = 220.0;
    params3D.depthOffset -= 20.0;
    spikePass(0);
    params3D.depthOffset += 30.0;
    spikePass(255);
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
// Prologue steps 2 and 3: the grid of this frame and its three per-pixel tables.
static void buildDeformTables(void (*buildGrid)())
{
    buildGrid();
    expandGridLayer(0);
    expandGridLayer(1);
    expandGridLayer(2);
}

// The start shared by the block-tunnel routines: zoom, tunnel, fade, blur. The fogged texture
// serves entries 7 and 8, the lit one entries 9 to 15.
static void drawBlockTunnelFog()
{
    applyZoomFeedback();
    buildDeformTables(buildTunnelGrid);
    renderDeformFogShift(texBlocks, 0, 0, 1);
    scaleWork75();
    boxBlur(5);
}

static void drawBlockTunnelLit()
{
    applyZoomFeedback();
    buildDeformTables(buildTunnelGrid);
    renderDeformLit(texBlocks, 0, 0);
    scaleWork75();
    boxBlur(5);
}

void drawTunnelCaptionThree()
{
    drawBlockTunnelFog();
    addImageInterleaved(imgBackdropA, 0, 0);
    addImageShl(imgCaption03, 0, 0, 1);
    spikePairOne();
}

void drawTunnelObjects()
{
    drawBlockTunnelFog();
    addImageInterleaved(imgBackdropA, 0, 0);
    spikePairTwo();
}

static void drawTunnelPanel(const uint8_t* panel)
{
    drawBlockTunnelLit();
    addImageInterleaved(imgBackdropA, 0, 0);
    addTextImage(panel, 50, 80, 32, 0);
    spikePairThree();
}

void drawTunnelPanelOne()
{
    drawTunnelPanel(imgTextPanel1);
}

void drawTunnelPanelTwo()
{
    drawTunnelPanel(imgTextPanel2);
}

void drawTunnelPanelThree()
{
    drawTunnelPanel(imgTextPanel3);
}

void drawTunnelPlain()
{
    drawBlockTunnelLit();
    addImageInterleaved(imgBackdropA, 0, 0);
    spikePairFour();
}

void drawTunnelBright()
{
    drawBlockTunnelLit();
    addImageInterleavedShl(imgBackdropA, 0, 0, 1);
    spikePairFour();
}

// Zoom and fogged planes; every plane routine then fades (all but drawPlaneLogo) and blurs.
static void drawPlanes()
{
    applyZoomFeedback();
    buildDeformTables(buildPlaneGrid);
    renderDeformFog(texMottled, 0, 0);
}

static void drawPlaneCaptionLayers(const uint8_t* caption)
{
    placeObject(320, 200, 20);
    drawTentaclesShaded();
    addImageInterleaved(imgBackdropB, 0, 0);
    addImageShl(caption, 0, 0, 1);
}

void drawPlaneCaptionFour()
{
    drawPlanes();
    scaleWork75();
    boxBlur(5);
    drawPlaneCaptionLayers(imgCaption04);
}

void drawPlaneCaptionFive()
{
    drawPlanes();
    scaleWork75();
    boxBlur(4);
    drawPlaneCaptionLayers(imgCaption05);
}

void drawPlaneCaptionSix()
{
    drawPlanes();
    scaleWork75();
    boxBlur(2);
    placeObject(320, 200, 20);
    drawTentaclesShaded();
    addImageShl(imgCaption06, 0, 0, 1);
    placeObject(160, 350, 320);
    spikePass(0);
    placeObject(160, 255, 300);
    spikePass(255);
}

void drawPlaneCaptionSeven()
{
    drawPlanes();
    scaleWork75();
    boxBlur(3);
    addImageInterleaved(imgBackdropC, 0, 0);
    placeObject(320, 200, 20);
    drawTentaclesShaded();
    addImageShl(imgCaption07, 0, 0, 2);
}

void drawPlaneCaptionEight()
{
    drawPlanes();
    scaleWork75();
    boxBlur(6);
    placeObject(320, 200, 20);
    drawTentaclesShaded();
    addImageShl(imgCaption08, 0, 0, 2);
    placeObject(50, 350, 130);
    spikePass(0);
    placeObject(50, 255, 120);
    spikePass(255);
}

void drawPlaneLogo()
{
    drawPlanes();
    boxBlur(5);
    addImageInterleaved(imgBackdropB, 0, 0);
    addImageShl(imgLogo, 160, 50, 0);
    placeObject(320, 255, 30);
    flatTentaclePass(40);
    placeObject(320, 255, -20);
    flatTentaclePass(0);
}

void drawPlaneCaptionNine()
{
    drawPlanes();
    scaleWork75();
    boxBlur(3);
    addImageInterleaved(imgBackdropC, 0, 0);
    placeObject(200, 200, 0);
    drawTentaclesShaded();
    addImageShl(imgCaption09, 0, 0, 2);
    placeObject(70, 360, 320);
    spikePass(0);
    placeObject(70, 360, 300);
    spikePass(255);
}

// The second shaded pass is brighter and fades faster with depth; those settings stay for
// every later shaded pass of the show.
static void drawPlaneGreetings(const uint8_t* greetings)
{
    drawPlanes();
    scaleWork75();
    boxBlur(6);
    placeObject(200, 200, 0);
    drawTentaclesShaded();
    addImageInterleaved(imgBackdropC, 0, 0);
    params3D.shadeBase = 10.0;
    params3D.shadeFalloff = 0.4;
    placeObject(70, 360, 200);
    params3D.lineColour = 0;
    drawTentaclesShaded();
    addImageShl(greetings, 0, 0, 2);
}

void drawPlaneGreetingsOne()
{
    drawPlaneGreetings(imgGreetings1);
}

void drawPlaneGreetingsTwo()
{
    drawPlaneGreetings(imgGreetings2);
}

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
    placeObject(100, 500, 0);
    drawTentaclesShaded();
    placeObject(30, 150, 280);
    spikePass(0);
    placeObject(20, 150, 350);
    spikePass(255);
}

void drawTentaclesLeft()
{
    placeObject(0, 200, -40);
    drawTentaclesShaded();
}

// ---- Overlay routines ----
// Sprite pixels land in palette entries 64..255; key 255 never occurs in a sprite.
void overlaySpriteOne()
{
    blitSpriteScreen(imgSprite1, 255, 180, 255);
}

void overlaySpriteTwo()
{
    blitSpriteScreen(imgSprite2, 400, 160, 255);
}

void overlaySpriteThree()
{
    blitSpriteScreen(imgSprite3, 400, 160, 255);
}
