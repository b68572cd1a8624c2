// The web display: each frame turned through its palette into RGBA pixels and put on the page's 2D canvas.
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
EM_JS(int, webCanvasOpen, (), {
    var canvas = Module['canvas'];
    if (!canvas || typeof canvas.getContext !== 'function') {
        return 0;
    }
    var context = canvas.getContext('2d', {alpha: false});
    if (!context) {
        return 0;
    }
    Module['quellCanvasContext'] = context;
    Module['quellCanvasImage'] = null;
    return 1;
});

EM_JS(void, webCanvasSetSize, (int width, int height), {
    var canvas = Module['canvas'];
    canvas.width = width;
    canvas.height = height;
});

// Puts the RGBA pixels on the canvas. The image is a view of the program's memory, made once and
// made again only if that memory was replaced (it never grows, but a view must not outlive it).
EM_JS(void, webCanvasPut, (const uint32_t* pixels, int width, int height), {
    var image = Module['quellCanvasImage'];
    if (!image || image.data.buffer !== HEAPU8.buffer || image.quellAddress !== pixels) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
        image.quellAddress = pixels;
        Module['quellCanvasImage'] = image;
    }
    Module['quellCanvasContext'].putImageData(image, 0, 0);
});

EM_JS(void, webCanvasClose, (), {
    Module['quellCanvasImage'] = null;
    Module['quellCanvasContext'] = null;
});
// clang-format on

bool displayOpen()
{
    if (displayIsOpen || webCanvasOpen() == 0)
        return false;
    // The page is the show's whole stage; full screen is the viewer's to ask for (button, F key).
    webCanvasSetSize(kDisplayWidth, kDisplayHeight);
    displayIsOpen = true;
    return true;
}

// The canvas's CSS size scales the picture. A 2D canvas keeps no memory of ours, so it is never lost.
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
