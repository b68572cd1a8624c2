// The web display: each frame turned through its palette into RGBA pixels and drawn on the page's 2D canvas at its size.
#include "platform/display.h"

#include <emscripten.h>

#include <cstddef>

#include "core/core.h"
#include "platform/web/web.h"

int64_t webFramesShown = 0;

static bool displayIsOpen = false;                             // displayOpen succeeded, displayClose has not run since
static uint32_t canvasPixels[kDisplayWidth * kDisplayHeight];  // the frame as RGBA bytes, handed to the canvas

// clang-format off
// The page's canvas with a 2D context; 0 when the page gave none or the browser refuses one.
EM_JS(int, webCanvasOpen, (int width, int height), {
    var canvas = Module['canvas'];
    if (!canvas || typeof canvas.getContext !== 'function') {
        return 0;
    }
    var context = canvas.getContext('2d', {alpha: false});
    if (!context) {
        return 0;
    }
    var frame = document.createElement('canvas');
    frame.width = width;
    frame.height = height;
    Module['quellCanvasContext'] = context;
    Module['quellFrameContext'] = frame.getContext('2d', {alpha: false});
    Module['quellCanvasImage'] = null;
    return 1;
});

// Puts the RGBA pixels on a canvas of the picture's own size, then draws that onto the page's
// canvas at whatever size the page gave it, by nearest: a whole multiple, or the same size. The
// image is a view of the program's memory, made once and made again only if that memory was
// replaced (it never grows, but a view must not outlive it).
EM_JS(void, webCanvasPut, (const uint32_t* pixels, int width, int height), {
    var image = Module['quellCanvasImage'];
    if (!image || image.data.buffer !== HEAPU8.buffer || image.quellAddress !== pixels) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
        image.quellAddress = pixels;
        Module['quellCanvasImage'] = image;
    }
    var frame = Module['quellFrameContext'];
    frame.putImageData(image, 0, 0);
    var context = Module['quellCanvasContext'];
    var canvas = context.canvas;
    context.imageSmoothingEnabled = false;
    context.drawImage(frame.canvas, 0, 0, canvas.width, canvas.height);
});

EM_JS(void, webCanvasClose, (), {
    Module['quellCanvasImage'] = null;
    Module['quellCanvasContext'] = null;
    Module['quellFrameContext'] = null;
});
// clang-format on

bool displayOpen()
{
    // The page places and sizes its canvas (the scaling); full screen is the viewer's to ask for.
    if (displayIsOpen || webCanvasOpen(kDisplayWidth, kDisplayHeight) == 0)
        return false;
    displayIsOpen = true;
    return true;
}

// The page's canvas and its CSS size scale the picture. A 2D canvas keeps no memory of ours, so it is never lost.
DisplayResult displayPresent(const uint8_t* pixels, int32_t pitch, const HardwareColour palette[256])
{
    if (!displayIsOpen)
        return DisplayResult::failed;
    uint32_t colourOf[256];  // RGBA, red in the lowest byte
    for (int i = 0; i < 256; ++i)
        colourOf[i] =
            0xFF000000u | (uint32_t{palette[i].blue} << 16) | (uint32_t{palette[i].green} << 8) | palette[i].red;
    for (int y = 0; y < kDisplayHeight; ++y) {
        const uint8_t* in = pixels + static_cast<size_t>(y) * pitch;
        uint32_t* out = canvasPixels + y * kDisplayWidth;
        for (int x = 0; x < kDisplayWidth; ++x)
            out[x] = colourOf[in[x]];
    }
    webCanvasPut(canvasPixels, kDisplayWidth, kDisplayHeight);
    ++webFramesShown;
    return DisplayResult::ok;
}

DisplayResult displayRestore() { return displayIsOpen ? DisplayResult::ok : DisplayResult::failed; }

void displayClose()
{
    if (!displayIsOpen)
        return;
    webCanvasClose();
    displayIsOpen = false;
}
