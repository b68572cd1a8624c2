// Where the page puts the 640 x 480 picture: the desktop's rectangle maths (platform/common/scaling.h), mirrored.
'use strict';

(function (scope) {
    const kWidth = 640;   // the picture's columns
    const kHeight = 480;  // its rows

    // The whole factor and the destination, in device pixels, of the picture on an output of
    // width x height device pixels; `scaling` is 'sharp', 'integer' or 'nearest'. As scalePicture:
    // tests/web/scaling_test.mjs holds both to tests/platform/scaling_cases.txt.
    function pictureArea(scaling, outputWidth, outputHeight) {
        const w = outputWidth > 0 ? Math.floor(outputWidth) : 1;
        const h = outputHeight > 0 ? Math.floor(outputHeight) : 1;
        let factor = Math.min(Math.floor(w / kWidth), Math.floor(h / kHeight));
        let fitWidth = w;
        let fitHeight = Math.floor(w * kHeight / kWidth);
        if (fitHeight > h) {
            fitHeight = h;
            fitWidth = Math.floor(h * kWidth / kHeight);
        }
        if (scaling === 'integer' && factor >= 1) {
            const width = kWidth * factor, height = kHeight * factor;
            return { scale: factor, x: Math.floor((w - width) / 2), y: Math.floor((h - height) / 2),
                     width, height, filtered: false };
        }
        factor = Math.max(factor, 1);
        return { scale: scaling === 'sharp' ? factor : 1, x: Math.floor((w - fitWidth) / 2),
                 y: Math.floor((h - fitHeight) / 2), width: fitWidth, height: fitHeight,
                 filtered: scaling === 'sharp' };
    }

    scope.quellPictureArea = pictureArea;
    scope.quellScalings = ['sharp', 'integer', 'nearest'];
})(typeof window !== 'undefined' ? window : globalThis);
