// The site in headless Chromium: the playing page (start, picture, keys, another showing), a site
// without its song, the page's parameters and programs that cannot start, and the capture mode over
// the whole show, whose hash lines it leaves in OUT-DIR/show-hashes-web.txt for the web stage to hold
// against the web golden file.
//   node browser_test.mjs BASE-URL OUT-DIR
// BASE-URL serves site/ (the built site) and nosong/ (the same without question.xm).
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Browser } from './chromium.mjs';

const [base, out] = process.argv.slice(2, 4);
const kLoadMs = 60000;      // the programs compiled and a fresh instance made
const kCaptureMs = 480000;  // the whole show in the capture mode
const kShowFrames = 20000;  // more than the show has: it ends by itself
const kSettleMs = 20000;    // a row of the parameters' table has come to its end by then

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Screen pixels of the canvas brighter than near-black, and the canvas's size.
const kLitPixels = `(() => {
    const canvas = document.getElementById('show');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let lit = 0;
    for (let i = 0; i < data.length; i += 4) {
        if (data[i] + data[i + 1] + data[i + 2] > 60) lit++;
    }
    return { lit, width: canvas.width, height: canvas.height };
})()`;
// A checksum of the canvas's pixels: equal checksums a second apart mean the picture stood still.
const kCanvasSum = `(() => {
    const canvas = document.getElementById('show');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let sum = 0;
    for (let i = 0; i < data.length; i += 4) sum = (sum * 31 + data[i] + 7 * data[i + 1] + 13 * data[i + 2]) >>> 0;
    return sum;
})()`;
// The page as a background tab shows it to its listeners (a headless tab is never really hidden).
const pretendHidden = (hidden) => `(() => {
    Object.defineProperty(document, 'hidden', { value: ${hidden}, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: '${hidden ? 'hidden' : 'visible'}', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
})()`;
// Every audio context the page makes, kept where the test can read its state and its clock.
const kWatchAudio = `(() => {
    const Original = window.AudioContext;
    window.quellTestAudio = [];
    window.AudioContext = class extends Original {
        constructor(...settings) {
            super(...settings);
            window.quellTestAudio.push(this);
        }
    };
})()`;
const kAudio = `(() => {
    const contexts = window.quellTestAudio;
    const last = contexts[contexts.length - 1];
    return last ? { count: contexts.length, state: last.state, seconds: last.currentTime } : { count: 0 };
})()`;
const kMessages = `document.getElementById('messages').innerText`;
const kPlaying = `document.body.classList.contains('playing') && document.getElementById('start').hidden &&
                  document.getElementById('ended').hidden`;

function check(condition, what) {
    if (!condition) {
        throw new Error(what);
    }
}

function describeErrors(page) {
    return page.errors().map((entry) => '  ' + entry.text).join('\n');
}

const tests = [];
function test(name, body) {
    tests.push({ name, body });
}

test('the playing page: click, picture, keys, another showing, a background tab', async (browser) => {
    const page = await browser.newPage();
    await page.addInitScript(kWatchAudio);
    await page.goto(base + '/site/index.html');
    await page.waitFor(`!document.getElementById('start').disabled`, kLoadMs);
    await page.click(512, 384);
    await page.waitFor(kPlaying, 5000);
    await sleep(4000);
    const shown = await page.evaluate(kLitPixels);
    // The song plays through the browser's audio: the click's context runs and its clock moves.
    const audio = await page.evaluate(kAudio);
    check(audio.count === 1 && audio.state === 'running' && audio.seconds > 2,
          'the audio does not play: ' + JSON.stringify(audio));
    writeFileSync(join(out, 'playing.png'), await page.screenshot());
    check(shown.width === 640 && shown.height === 480, 'the canvas is ' + shown.width + ' x ' + shown.height);
    check(shown.lit >= 2000, 'the canvas is black after 4 s of the show (' + shown.lit + ' lit pixels)');
    check((await page.evaluate(kMessages)).trim() === '', 'the page shows a message: ' + await page.evaluate(kMessages));

    // The system's keys and chords end nothing (tests/keys/keys.txt has them all, for the translation;
    // a chord the browser acts on, Ctrl+T, would take the page away from the test).
    for (const [key, code, keyCode, modifiers] of [['Shift', 'ShiftLeft', 16, 8], ['Alt', 'AltLeft', 18, 1],
                                                   ['AudioVolumeUp', 'AudioVolumeUp', 175, 0],
                                                   ['MediaPlayPause', 'MediaPlayPause', 179, 0],
                                                   ['Tab', 'Tab', 9, 1], ['Control', 'ControlLeft', 17, 2]]) {
        await page.key(key, code, keyCode, modifiers);
        await sleep(300);
        check(await page.evaluate(kPlaying), key + ' with modifiers ' + modifiers + ' ended the show');
    }

    // F switches full screen, as F11 and Alt+Enter do: the show goes on.
    await page.key('f', 'KeyF', 70);
    await sleep(500);
    check(await page.evaluate(kPlaying), 'F ended the show');
    const fullScreen = await page.evaluate('document.fullscreenElement !== null');
    await page.key('Escape', 'Escape', 27);
    await sleep(500);
    check(await page.evaluate(kPlaying), 'Escape ' + (fullScreen ? 'in full screen ' : '') + 'ended the show');
    await page.evaluate('document.fullscreenElement ? document.exitFullscreen() : null');
    await sleep(700);

    // Any other key ends it, and the page offers another showing, which plays from the start.
    await page.key('a', 'KeyA', 65);
    await page.waitFor(`!document.getElementById('ended').hidden && !document.getElementById('again').disabled`,
                       kLoadMs);
    check((await page.evaluate(`window.quellTestAudio[0].state`)) === 'closed',
          'the ended showing keeps its audio context open');
    const button = await page.evaluate(`(() => {
        const box = document.getElementById('again').getBoundingClientRect();
        return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    })()`);
    await page.click(button.x, button.y);
    await page.waitFor(kPlaying, 5000);
    await sleep(3000);
    const again = await page.evaluate(kLitPixels);
    check(again.lit >= 2000, 'the second showing is black after 3 s (' + again.lit + ' lit pixels)');
    const againAudio = await page.evaluate(kAudio);
    check(againAudio.count === 2 && againAudio.state === 'running' && againAudio.seconds > 1,
          'the second showing\'s audio does not play: ' + JSON.stringify(againAudio));

    // A background tab: the picture stands still, and moves on once the tab is shown again.
    // A background tab: the picture and the audio stand still, and go on once the tab is shown again.
    await page.evaluate(pretendHidden(true));
    await sleep(300);
    const hiddenSum = await page.evaluate(kCanvasSum);
    const hiddenAudio = await page.evaluate(kAudio);
    await sleep(1500);
    check(await page.evaluate(kCanvasSum) === hiddenSum, 'the picture changed while the page was hidden');
    const stillAudio = await page.evaluate(kAudio);
    check(stillAudio.state === 'suspended' && stillAudio.seconds === hiddenAudio.seconds,
          'the audio went on while the page was hidden: ' + JSON.stringify([hiddenAudio, stillAudio]));
    check(await page.evaluate(kPlaying), 'hiding the page ended the show');
    await page.evaluate(pretendHidden(false));
    await sleep(1500);
    check(await page.evaluate(kCanvasSum) !== hiddenSum, 'the picture stands still after the page was shown again');
    const backAudio = await page.evaluate(kAudio);
    check(backAudio.state === 'running' && backAudio.seconds > stillAudio.seconds,
          'the audio does not go on after the page was shown again: ' + JSON.stringify(backAudio));
    check(page.errors().length === 0, 'the console has errors:\n' + describeErrors(page));
    return 'fullscreen by F: ' + (fullScreen ? 'yes' : 'not offered headless') + '; lit pixels ' + shown.lit +
           ', again ' + again.lit;
});

// The canvas's place, size and smoothing, in CSS pixels of a viewport of 1024 x 768 at one device
// pixel a CSS pixel, for each ?scaling= (tests/platform/scaling_cases.txt holds the maths itself).
const kCanvasPlace = `(() => {
    const canvas = document.getElementById('show');
    const box = canvas.getBoundingClientRect();
    return [box.x, box.y, box.width, box.height, canvas.width, canvas.height, canvas.classList.contains('filtered')]
        .join(' ');
})()`;
const kScalingCases = [
    { query: '', place: '0 0 1024 768 640 480 true' },
    { query: '?scaling=sharp', place: '0 0 1024 768 640 480 true' },
    { query: '?scaling=integer', place: '192 144 640 480 640 480 false' },
    { query: '?scaling=nearest', place: '0 0 1024 768 640 480 false' },
    { query: '?scaling=blurry', place: '0 0 1024 768 640 480 true',
      message: "scaling wants sharp, integer or nearest, not 'blurry'" },
];

test('the picture\'s scaling: ?scaling= and the window\'s size place the canvas; sharp draws whole multiples',
     async (browser) => {
    for (const c of kScalingCases) {
        const page = await browser.newPage();
        await page.call('Emulation.setDeviceMetricsOverride', { width: 1024, height: 768, deviceScaleFactor: 1,
                                                                mobile: false });
        await page.goto(base + '/site/index.html' + c.query);
        await page.waitFor(`!document.getElementById('start').disabled`, kLoadMs);
        const place = await page.evaluate(kCanvasPlace);
        check(place === c.place, c.query + ': the canvas is at ' + place + ', not ' + c.place);
        const messages = await page.evaluate(kMessages);
        check(c.message ? messages.includes(c.message) : messages.trim() === '',
              c.query + ': the page says ' + JSON.stringify(messages));
        await page.close();
    }
    // At 1920 x 1080 sharp draws the frame 2 x 2 onto a 1280 x 960 canvas, which the browser smooths
    // to 1440 x 1080: every source pixel is four canvas pixels of one colour.
    const page = await browser.newPage();
    await page.goto(base + '/site/index.html');
    await page.waitFor(`!document.getElementById('start').disabled`, kLoadMs);
    await page.call('Emulation.setDeviceMetricsOverride', { width: 1920, height: 1080, deviceScaleFactor: 1, mobile: false });
    await page.waitFor(`${kCanvasPlace} === '240 0 1440 1080 1280 960 true'`, 5000);
    await page.click(960, 540);
    await page.waitFor(kPlaying, 5000);
    await sleep(3000);
    const blocks = await page.evaluate(`(() => {
        const canvas = document.getElementById('show');
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let uneven = 0, differing = 0;
        const at = (x, y) => data[(y * canvas.width + x) * 4] << 16 | data[(y * canvas.width + x) * 4 + 1] << 8 |
                             data[(y * canvas.width + x) * 4 + 2];
        for (let y = 0; y < canvas.height; y += 2) {
            for (let x = 0; x < canvas.width; x += 2) {
                const c = at(x, y);
                if (at(x + 1, y) !== c || at(x, y + 1) !== c || at(x + 1, y + 1) !== c) uneven++;
                if (x > 0 && at(x - 2, y) !== c) differing++;
            }
        }
        return { uneven, differing };
    })()`);
    check(blocks.uneven === 0 && blocks.differing > 1000,
          'the sharp canvas is not made of 2 x 2 blocks: ' + JSON.stringify(blocks));
    await page.close();
    return kScalingCases.length + ' queries placed; at 1920 x 1080 the canvas is 2 x 2 blocks (' + blocks.differing +
           ' edges between colours)';
});

// The viewer's page: a start part-way, the parts as chapter links, pause by Space and by the bar,
// a chapter link while playing, the volume and its mute, and a malformed start said in the page.
test('the viewer\'s page: ?from, chapters, pause, volume', async (browser) => {
    const page = await browser.newPage();
    await page.goto(base + '/site/index.html?from=6:300');
    await page.waitFor(`!document.getElementById('start').disabled`, kLoadMs);
    const chapters = await page.evaluate(`Array.from(document.querySelectorAll('#chapters a'),
        (link) => [link.getAttribute('href'), link.textContent])`);
    check(chapters.length === 32, 'the page lists ' + chapters.length + ' parts');
    check(chapters[9][0] === '#from=6:0' && chapters[9][1].includes('sceneTunnelPanelOne') &&
          chapters[31][0] === '#from=33:0', 'the parts are not the timeline\'s: ' + JSON.stringify(chapters[9]));
    await page.click(512, 384);
    await page.waitFor(kPlaying, 5000);
    check((await page.evaluate(kMessages)).includes("from wants POS:ROW, each from 0 to 255"),
          'a malformed ?from is not said: ' + await page.evaluate(kMessages));
    await page.evaluate(`document.querySelector('#messages button').click()`);

    // The tunnel part, by its link: made ahead, then shown; the picture moves.
    await page.evaluate(`location.hash = 'from=6:0'`);
    await sleep(6000);
    const moving = await page.evaluate(kCanvasSum);
    await sleep(500);
    check(await page.evaluate(kCanvasSum) !== moving, 'the picture stands still after a chapter link');
    writeFileSync(join(out, 'chapter.png'), await page.screenshot());

    // Space pauses the picture and the show goes on being shown; Space again goes on.
    await page.key(' ', 'Space', 32);
    await sleep(500);
    const paused = await page.evaluate(kCanvasSum);
    await sleep(1000);
    check(await page.evaluate(kCanvasSum) === paused, 'the picture moved while paused');
    check(await page.evaluate(kPlaying), 'Space ended the show');
    await page.key(' ', 'Space', 32);
    await sleep(1000);
    check(await page.evaluate(kCanvasSum) !== paused, 'the picture stands still after the second Space');
    // The bar's pause button does the same.
    await page.evaluate(`document.getElementById('pause').click()`);
    await sleep(500);
    const barPaused = await page.evaluate(kCanvasSum);
    await sleep(1000);
    check(await page.evaluate(kCanvasSum) === barPaused, 'the picture moved after the bar\'s pause');
    await page.evaluate(`document.getElementById('pause').click()`);

    // The volume and the mute reach the program without a fault.
    await page.evaluate(`(() => {
        const volume = document.getElementById('volume');
        volume.value = '-40';
        volume.dispatchEvent(new Event('input'));
        const mute = document.getElementById('mute');
        mute.checked = true;
        mute.dispatchEvent(new Event('change'));
    })()`);
    await sleep(500);
    check(await page.evaluate(kPlaying), 'the volume ended the show');
    check(page.errors().length === 0, 'the console has errors:\n' + describeErrors(page));
    return 'parts ' + chapters.length + ', first ' + chapters[0][1];
});

test('a site without its song says "Module not found." in the page', async (browser) => {
    const page = await browser.newPage();
    await page.goto(base + '/nosong/index.html');
    await page.waitFor(`!document.getElementById('start').disabled`, kLoadMs);
    await page.click(512, 384);
    await page.waitFor(`${kMessages}.includes('Module not found.')`, 10000);
    await sleep(1000);
    writeFileSync(join(out, 'nosong.png'), await page.screenshot());
    check(await page.evaluate(kPlaying), 'the show did not go on without its song');
    const shown = await page.evaluate(kLitPixels);
    check(shown.lit > 0, 'the opening scene shows nothing without the song');
    return (await page.evaluate(kMessages)).replace(/\s+/g, ' ').trim();
});

// The capture program's own answer to numbers, from a fresh instance in the page: 2 when it refuses them.
const programAnswer = (frames, every) => `new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'quell-frames.js';
    script.onload = () => createQuellFrames({}).then((program) => resolve(program._quellFramesStart(${frames}, ${every})),
                                                     reject);
    script.onerror = () => reject(new Error('cannot load quell-frames.js'));
    document.head.append(script);
})`;

// query: after index.html; reroute: [suffix, answer] of Page.reroute; progress: how the capture panel's
// line starts; label and message: the start screen's label and a text of the page's message boxes;
// lines: hash lines given; program: numbers the capture program itself must refuse as the page does.
const kParameterCases = [
    { query: '?frames=10&every=2147483648', progress: "every wants a number from 1 to 2147483647, not '2147483648'",
      program: [10, 2147483648] },
    { query: '?frames=10&every=1e300', progress: "every wants a number from 1 to 2147483647, not '1e300'",
      program: [10, 1e300] },
    { query: '?frames=10&every=0', progress: "every wants a number from 1 to 2147483647, not '0'", program: [10, 0] },
    { query: '?frames=200001', progress: "frames wants a number from 1 to 200000, not '200001'", program: [200001, 1] },
    { query: '?frames=0&every=5', progress: "frames wants a number from 1 to 200000, not '0'", program: [0, 5] },
    // Texts that are no whole number: the program would take 2.5 as 2 and 4294967297 as 1.
    { query: '?frames=2.5', progress: "frames wants a number from 1 to 200000, not '2.5'" },
    { query: '?frames=', progress: "frames wants a number from 1 to 200000, not ''" },
    { query: '?frames=3&every=4294967297', progress: "every wants a number from 1 to 2147483647, not '4294967297'" },
    { query: '?frames=3&every=2147483647', progress: '3 frames', lines: 1 },
    { query: '?frames=3', reroute: ['/quell-frames.wasm', { file: 'quell-ostrin.wasm' }],
      progress: 'the capture cannot start', message: 'The capture cannot start' },
    { query: '?frames=3', reroute: ['/quell-frames.wasm', { status: 404 }], progress: 'the capture cannot start',
      message: 'cannot load quell-frames.wasm (404)' },
    { query: '', reroute: ['/quell-ostrin.wasm', { file: 'quell-frames.wasm' }], label: 'cannot start',
      message: 'The show cannot start' },
];

test('the page\'s parameters are refused as the program refuses them, and a program that cannot start says so',
     async (browser) => {
    const kProgress = `document.getElementById('progress').textContent`;
    const kLabel = `document.getElementById('start-label').textContent`;
    const faults = [];
    for (const row of kParameterCases) {
        const page = await browser.newPage();
        try {
            if (row.reroute) {
                await page.reroute(...row.reroute);
            }
            await page.goto(base + '/site/index.html' + row.query);
            const wanted = [];
            if (row.progress !== undefined) {
                wanted.push(`${kProgress}.startsWith(${JSON.stringify(row.progress)})`);
            }
            if (row.label !== undefined) {
                wanted.push(`${kLabel} === ${JSON.stringify(row.label)}`);
            }
            if (row.message !== undefined) {
                wanted.push(`${kMessages}.includes(${JSON.stringify(row.message)})`);
            }
            if (row.lines !== undefined) {
                wanted.push(`document.title === 'done'`);
            }
            try {
                await page.waitFor(wanted.join(' && '), kSettleMs);
            } catch (error) {
                const shown = await page.evaluate(`({ progress: ${kProgress}, label: ${kLabel}, messages: ${kMessages} })`);
                throw new Error('shows ' + JSON.stringify(shown));
            }
            if (row.lines !== undefined) {
                const lines = (await page.evaluate(`document.getElementById('hashes').textContent`)).split('\n');
                check(lines.length - 1 === row.lines, 'gives ' + (lines.length - 1) + ' hash lines');
                check(page.errors().length === 0, 'the console has errors:\n' + describeErrors(page));
            }
            if (row.program !== undefined) {
                const answer = await page.evaluate(programAnswer(...row.program));
                check(answer === 2, 'the capture program answers ' + answer + ' to ' + row.program.join(', '));
            }
        } catch (error) {
            faults.push(row.query + (row.reroute ? ' (' + row.reroute[0] + ' rerouted)' : '') + ': ' + error.message);
        } finally {
            await page.close();
        }
    }
    check(faults.length === 0, faults.length + ' of ' + kParameterCases.length + ' rows fail:\n  ' + faults.join('\n  '));
    return kParameterCases.length + ' rows';
});

test('the capture mode over the whole show gives its hash lines', async (browser) => {
    const page = await browser.newPage();
    await page.goto(base + '/site/index.html?frames=' + kShowFrames + '&every=30');
    await page.waitFor(`document.title === 'done'`, kCaptureMs, 1000);
    const lines = await page.evaluate(`document.getElementById('hashes').textContent`);
    const timing = await page.evaluate(`document.getElementById('timing').textContent`);
    writeFileSync(join(out, 'show-hashes-web.txt'), lines);
    check(page.errors().length === 0, 'the console has errors:\n' + describeErrors(page));
    return (lines.split('\n').length - 1) + ' lines in ' + join(out, 'show-hashes-web.txt') + '; ' + timing;
});

let passed = 0;
let failed = 0;
const browser = await Browser.launch();
try {
    for (const { name, body } of tests) {
        const started = Date.now();
        try {
            const note = await body(browser);
            ++passed;
            console.log('ok: ' + name + ' (' + ((Date.now() - started) / 1000).toFixed(1) + ' s): ' + note);
        } catch (error) {
            ++failed;
            console.log('FAILED: ' + name + ' (' + ((Date.now() - started) / 1000).toFixed(1) + ' s): ' +
                        error.message);
        }
    }
} finally {
    await browser.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
