// The page: loads the show's program and the song, starts a fresh instance on a click (at ?from=POS:ROW
// or #from=POS:ROW), offers another showing at the end, full screen on request, a control bar with
// pause, the parts as chapters and the volume, and the picture scaled as ?scaling= says (sharp,
// integer or nearest, as the desktop's --scaling); with ?frames=N it runs the capture program.
'use strict';

(function () {
    const kMostFrames = 200000;      // as the capture program allows (its kMostFrames)
    const kMostEvery = 2147483647;   // as the capture program allows: its `every` is a 32-bit int
    const kRestingMs = 2000;      // the full-screen button hides this long after the pointer stopped

    const canvas = document.getElementById('show');
    const startScreen = document.getElementById('start');
    const startLabel = document.getElementById('start-label');
    const endedScreen = document.getElementById('ended');
    const againButton = document.getElementById('again');
    const fullScreenButton = document.getElementById('fullscreen');
    const messages = document.getElementById('messages');
    const controls = document.getElementById('controls');
    const volumeInput = document.getElementById('volume');
    const muteInput = document.getElementById('mute');
    const chapterList = document.getElementById('chapters');

    // ---- Message boxes ----
    // The show's boxes (caption, text), as the desktop shows them; OK takes one away.
    function showMessage(caption, text) {
        const box = document.createElement('div');
        box.className = 'message';
        box.setAttribute('role', 'alert');
        const heading = document.createElement('strong');
        heading.textContent = caption;
        const body = document.createElement('span');
        body.textContent = text;
        const ok = document.createElement('button');
        ok.type = 'button';
        ok.textContent = 'OK';
        ok.addEventListener('click', () => box.remove());
        box.append(heading, body, document.createElement('br'), ok);
        messages.append(box);
    }

    function clearMessages() {
        messages.replaceChildren();
    }

    // A failure of the page itself (a program that cannot start): said in the page and on the console.
    function pageFailure(what, error) {
        console.error(what, error);
        showMessage('Quell Ostrin', what + (error && error.message ? ': ' + error.message : ''));
    }

    // ---- Scaling ----
    // The canvas is placed on the largest area web/scaling.js gives for the window in device
    // pixels. The show draws its frame onto the canvas at the canvas's own size, by nearest: for
    // sharp that size is the whole multiple, and the browser's smooth scaling of the canvas then
    // blends only the pixels' edges; otherwise it is 640 x 480 and the browser scales by nearest.
    const parameters = new URLSearchParams(location.search);
    let scaling = parameters.get('scaling') || 'sharp';
    const scalingRefusal = window.quellScalings.includes(scaling) ? '' :
        'scaling wants sharp, integer or nearest, not \'' + scaling + '\': the picture is sharp';
    if (scalingRefusal) {
        scaling = 'sharp';
    }

    function placePicture() {
        const ratio = window.devicePixelRatio || 1;
        const area = window.quellPictureArea(scaling, Math.round(window.innerWidth * ratio),
                                             Math.round(window.innerHeight * ratio));
        const style = canvas.style;
        style.left = area.x / ratio + 'px';
        style.top = area.y / ratio + 'px';
        style.width = area.width / ratio + 'px';
        style.height = area.height / ratio + 'px';
        canvas.classList.toggle('filtered', area.filtered);
        const width = 640 * area.scale, height = 480 * area.scale;
        // A new size clears the canvas: only when it changes, and the next frame draws it again.
        if (canvas.width !== width || canvas.height !== height) {
            canvas.width = width;
            canvas.height = height;
        }
    }
    placePicture();
    window.addEventListener('resize', placePicture);
    document.addEventListener('fullscreenchange', placePicture);

    // ---- Full screen ----
    function toggleFullScreen() {
        if (document.fullscreenElement) {
            document.exitFullscreen().catch(() => {});
        } else if (document.documentElement.requestFullscreen) {
            document.documentElement.requestFullscreen().catch(() => {});
        }
    }
    fullScreenButton.addEventListener('click', (event) => {
        event.stopPropagation();
        fullScreenButton.blur();  // a later Enter or Space must reach the show, not press the button again
        toggleFullScreen();
    });
    // While the show plays its own listener takes F; before and after it, the page does.
    document.addEventListener('keydown', (event) => {
        if (!document.body.classList.contains('playing') && (event.key === 'f' || event.key === 'F') &&
            !event.ctrlKey && !event.altKey && !event.metaKey) {
            event.preventDefault();
            toggleFullScreen();
        }
    });
    let restingTimer = 0;
    document.addEventListener('mousemove', () => {
        fullScreenButton.classList.remove('resting');
        controls.classList.remove('resting');
        clearTimeout(restingTimer);
        restingTimer = setTimeout(() => {
            fullScreenButton.classList.add('resting');
            controls.classList.add('resting');
        }, kRestingMs);
    });

    // ---- Start anywhere: ?from=POS:ROW, #from=POS:ROW ----
    // The song key POS << 8 | ROW that a text names, or why it is refused: the program's own ranges.
    function songKeyOf(text) {
        const match = /^([0-9]{1,3}):([0-9]{1,3})$/.exec(text);
        if (match && Number(match[1]) <= 255 && Number(match[2]) <= 255) {
            return { key: Number(match[1]) << 8 | Number(match[2]) };
        }
        return { refusal: 'from wants POS:ROW, each from 0 to 255 (for example ?from=6:0), not \'' + text + '\'' };
    }

    // The start the address asks for: the fragment's (a chapter link) before the query's; 0 without either.
    function requestedStart() {
        const fragment = new URLSearchParams(location.hash.slice(1));
        const query = new URLSearchParams(location.search);
        const text = fragment.has('from') ? fragment.get('from') : query.get('from');
        return text === null ? { key: 0 } : songKeyOf(text);
    }

    function keyText(key) {
        return (key >> 8) + ':' + (key & 255);
    }

    // ---- Loading ----
    function loadScript(source) {
        return new Promise((resolve, reject) => {
            const script = document.createElement('script');
            script.src = source;
            script.onload = resolve;
            script.onerror = () => reject(new Error('cannot load ' + source));
            document.head.append(script);
        });
    }

    // The song's bytes, or null when the site has none: the show then says "Module not found." itself.
    async function loadSong() {
        try {
            const response = await fetch('question.xm');
            return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
        } catch (error) {
            return null;
        }
    }

    async function compileProgram(name) {
        const response = await fetch(name);
        if (!response.ok) {
            throw new Error('cannot load ' + name + ' (' + response.status + ')');
        }
        return WebAssembly.compile(await response.arrayBuffer());
    }

    // A fresh instance of a program compiled once, with the song in its files and the page's callbacks.
    // It fails, rather than waits for ever, when the program cannot start: a .wasm that is not its
    // .js's own (the instantiation's link error), a script that defines no factory, a start-up abort.
    function newInstance(factory, program, song, callbacks) {
        return new Promise((resolve, reject) => {
            const settings = Object.assign({
                canvas: canvas,
                showMessage: showMessage,
                toggleFullScreen: toggleFullScreen,
                instantiateWasm: (imports, receive) => {
                    WebAssembly.instantiate(program, imports).then((instance) => receive(instance, program))
                        .catch(reject);
                    return {};
                },
                onAbort: (what) => reject(new Error(String(what))),
            }, callbacks);
            factory(settings).then(resolve, reject);
        }).then((instance) => {
            if (song) {
                instance.FS.writeFile('question.xm', song);
            }
            return instance;
        });
    }

    // ---- The show ----
    function cannotStart(error) {
        startLabel.textContent = 'cannot start';
        pageFailure('The show cannot start', error);
    }

    async function runShow() {
        let factory, program, song;
        try {
            [program, song] = await Promise.all([compileProgram('quell-ostrin.wasm'), loadSong(),
                                                 loadScript('quell-ostrin.js')]);
            factory = window.createQuellShow;
        } catch (error) {
            cannotStart(error);
            return;
        }

        let next = null;  // the instance for the next showing, made ahead so that a click starts it at once
        let current = null;  // the instance that shows now; null before and after a showing
        const prepare = () => {
            next = newInstance(factory, program, song, { onShowEnded: ended });
            return next;
        };

        function ended() {
            current = null;
            controls.hidden = true;
            document.body.classList.remove('playing');
            againButton.disabled = true;
            endedScreen.hidden = false;
            prepare().then(() => {
                againButton.disabled = false;
            }, (error) => pageFailure('The show cannot start', error));
        }

        // Inside the viewer's click: the browser lets the audio start only from one.
        function start(instance) {
            const from = requestedStart();
            clearMessages();
            if (from.refusal) {
                showMessage('Quell Ostrin', from.refusal + '; starting from the beginning');
            }
            startScreen.hidden = true;
            endedScreen.hidden = true;
            document.body.classList.add('playing');
            current = instance;
            controls.hidden = false;
            setVolume();
            instance._quellShowStart(from.key || 0);
        }

        // ---- The control bar ----
        function setVolume() {
            if (current) {
                current._quellShowVolume(Number(volumeInput.value) * 100, muteInput.checked ? 1 : 0);
            }
        }
        volumeInput.addEventListener('input', setVolume);
        muteInput.addEventListener('change', setVolume);
        // A button keeps no focus, so that Space and the arrows reach the show and not the button again.
        function control(id, action) {
            document.getElementById(id).addEventListener('click', (event) => {
                event.currentTarget.blur();
                if (current) {
                    action(current);
                }
            });
        }
        control('pause', (show) => show._quellShowPause());
        control('previous', (show) => show._quellShowStep(-1));
        control('next', (show) => show._quellShowStep(1));
        control('restart', (show) => show._quellShowSeek(0));
        // A chapter link while the show plays goes there; before a showing it names where the next starts.
        window.addEventListener('hashchange', () => {
            const from = requestedStart();
            if (current && from.key !== undefined) {
                current._quellShowSeek(from.key);
            }
        });

        // The parts, from the program's own timeline: one link per entry, by scene name.
        function listChapters(instance) {
            const count = instance._quellChapterCount();
            for (let entry = 0; entry < count; ++entry) {
                const key = instance._quellChapterKey(entry);
                const link = document.createElement('a');
                link.href = '#from=' + keyText(key);
                link.textContent = keyText(key) + '  ' + instance.UTF8ToString(instance._quellChapterName(entry));
                const item = document.createElement('li');
                item.append(link);
                chapterList.append(item);
            }
        }

        // The prepared instance is let go of once started, so that an ended showing's memory goes.
        function startNext() {
            const ready = next;
            next = null;
            ready.then(start);
        }

        try {
            listChapters(await prepare());
        } catch (error) {
            cannotStart(error);
            return;
        }
        startLabel.textContent = 'click to start';
        startScreen.disabled = false;
        startScreen.focus();
        startScreen.addEventListener('click', startNext, { once: true });
        againButton.addEventListener('click', () => {
            if (next && !againButton.disabled) {
                startNext();
            }
        });
    }

    // ---- Capture: ?frames=N[&every=K] ----
    // The number a parameter's text names, or why it is refused: decimal digits from low to high,
    // the capture program's own ranges, so that it never refuses what the page passes on.
    function parameterValue(name, text, low, high) {
        const value = /^[0-9]+$/.test(text) ? Number(text) : NaN;
        if (value >= low && value <= high) {
            return { value };
        }
        return { refusal: name + ' wants a number from ' + low + ' to ' + high + ', not \'' + text + '\'' +
                          ' (for example ?frames=600&every=30)' };
    }

    async function runCapture(framesText, everyText) {
        startScreen.hidden = true;
        fullScreenButton.hidden = true;
        const panel = document.getElementById('capture');
        const progress = document.getElementById('progress');
        panel.hidden = false;
        const frames = parameterValue('frames', framesText, 1, kMostFrames);
        const every = everyText === null ? { value: 1 } : parameterValue('every', everyText, 1, kMostEvery);
        if (frames.refusal || every.refusal) {
            progress.textContent = frames.refusal || every.refusal;
            return;
        }
        try {
            const [program, song] = await Promise.all([compileProgram('quell-frames.wasm'), loadSong(),
                                                       loadScript('quell-frames.js')]);
            const instance = await newInstance(window.createQuellFrames, program, song, {
                onFramesProgress: (done) => { progress.textContent = 'frame ' + done + ' of at most ' + frames.value; },
                onFramesDone: (lines, done, ms, code) => {
                    progress.textContent = done + ' frames' + (code === 0 ? '' : ', the show ended with ' + code);
                    document.getElementById('timing').textContent = done + ' frames in ' + ms.toFixed(0) +
                        ' ms of work: ' + (done > 0 ? (ms / done).toFixed(3) : '-') + ' ms per frame';
                    document.getElementById('hashes').textContent = lines;
                    document.title = 'done';
                },
            });
            progress.textContent = 'frame 0 of at most ' + frames.value;
            // 2: numbers out of the program's range, which the check above is to keep from happening.
            if (instance._quellFramesStart(frames.value, every.value) === 2) {
                progress.textContent = 'the capture program refuses frames=' + frames.value + '&every=' + every.value;
            }
        } catch (error) {
            progress.textContent = 'the capture cannot start';
            pageFailure('The capture cannot start', error);
        }
    }

    if (scalingRefusal) {
        showMessage('Quell Ostrin', scalingRefusal);
    }
    if (parameters.has('frames')) {
        runCapture(parameters.get('frames'), parameters.get('every'));
    } else {
        runShow();
    }
})();
