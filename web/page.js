// The page: loads the show's program and the song, starts a fresh instance on a click, offers
// another showing at the end, full screen on request; with ?frames=N it runs the capture program.
'use strict';

(function () {
    const kMostFrames = 200000;   // as the capture program allows
    const kRestingMs = 2000;      // the full-screen button hides this long after the pointer stopped

    const canvas = document.getElementById('show');
    const startScreen = document.getElementById('start');
    const startLabel = document.getElementById('start-label');
    const endedScreen = document.getElementById('ended');
    const againButton = document.getElementById('again');
    const fullScreenButton = document.getElementById('fullscreen');
    const messages = document.getElementById('messages');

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

    // A failure of the page itself (a program that does not load): said in the page and on the console.
    function pageFailure(what, error) {
        console.error(what, error);
        showMessage('Quell Ostrin', what + (error && error.message ? ': ' + error.message : ''));
    }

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
        clearTimeout(restingTimer);
        restingTimer = setTimeout(() => fullScreenButton.classList.add('resting'), kRestingMs);
    });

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
    function newInstance(factory, program, song, callbacks) {
        const settings = Object.assign({
            canvas: canvas,
            showMessage: showMessage,
            toggleFullScreen: toggleFullScreen,
            instantiateWasm: (imports, receive) => {
                WebAssembly.instantiate(program, imports).then((instance) => receive(instance, program));
                return {};
            },
        }, callbacks);
        return factory(settings).then((instance) => {
            if (song) {
                instance.FS.writeFile('question.xm', song);
            }
            return instance;
        });
    }

    // ---- The show ----
    async function runShow() {
        let factory, program, song;
        try {
            [program, song] = await Promise.all([compileProgram('quell-ostrin.wasm'), loadSong(),
                                                 loadScript('quell-ostrin.js')]);
            factory = window.createQuellShow;
        } catch (error) {
            startLabel.textContent = 'unavailable';
            pageFailure('The show could not be loaded', error);
            return;
        }

        let next = null;  // the instance for the next showing, made ahead so that a click starts it at once
        const prepare = () => {
            next = newInstance(factory, program, song, { onShowEnded: ended });
            return next;
        };

        function ended() {
            document.body.classList.remove('playing');
            againButton.disabled = true;
            endedScreen.hidden = false;
            prepare().then(() => {
                againButton.disabled = false;
            }, (error) => pageFailure('The show could not be loaded', error));
        }

        // Inside the viewer's click: the browser lets the audio start only from one.
        function start(instance) {
            clearMessages();
            startScreen.hidden = true;
            endedScreen.hidden = true;
            document.body.classList.add('playing');
            instance._quellShowStart();
        }

        // The prepared instance is let go of once started, so that an ended showing's memory goes.
        function startNext() {
            const ready = next;
            next = null;
            ready.then(start);
        }

        try {
            await prepare();
        } catch (error) {
            startLabel.textContent = 'unavailable';
            pageFailure('The show could not be loaded', error);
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
    async function runCapture(framesText, everyText) {
        startScreen.hidden = true;
        fullScreenButton.hidden = true;
        const panel = document.getElementById('capture');
        const progress = document.getElementById('progress');
        panel.hidden = false;
        const frames = Number(framesText);
        const every = everyText === null ? 1 : Number(everyText);
        if (!Number.isInteger(frames) || frames < 1 || frames > kMostFrames || !Number.isInteger(every) || every < 1) {
            progress.textContent = 'frames wants a whole number from 1 to ' + kMostFrames +
                ' and every a whole number from 1 on (for example ?frames=600&every=30)';
            return;
        }
        let instance;
        try {
            const [program, song] = await Promise.all([compileProgram('quell-frames.wasm'), loadSong(),
                                                       loadScript('quell-frames.js')]);
            instance = await newInstance(window.createQuellFrames, program, song, {
                onFramesProgress: (done) => { progress.textContent = 'frame ' + done + ' of at most ' + frames; },
                onFramesDone: (lines, done, ms, code) => {
                    progress.textContent = done + ' frames' + (code === 0 ? '' : ', the show ended with ' + code);
                    document.getElementById('timing').textContent = done + ' frames in ' + ms.toFixed(0) +
                        ' ms of work: ' + (done > 0 ? (ms / done).toFixed(3) : '-') + ' ms per frame';
                    document.getElementById('hashes').textContent = lines;
                    document.title = 'done';
                },
            });
        } catch (error) {
            progress.textContent = 'the capture could not be loaded';
            pageFailure('The capture could not be loaded', error);
            return;
        }
        progress.textContent = 'frame 0 of at most ' + frames;
        instance._quellFramesStart(frames, every);
    }

    const parameters = new URLSearchParams(location.search);
    if (parameters.has('frames')) {
        runCapture(parameters.get('frames'), parameters.get('every'));
    } else {
        runShow();
    }
})();
