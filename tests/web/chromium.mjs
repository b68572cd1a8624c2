// A small driver for headless Chromium over the DevTools protocol on a pipe: pages, script, clicks,
// screenshots, the page's console and requests answered in its place. No package of its own: Node's child processes and JSON.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const kCallTimeoutMs = 60000;  // longest wait for one protocol answer

export class Browser {
    // Starts Chromium headless with a new empty profile; `binary` defaults to Debian's chromium.
    static async launch(binary = 'chromium') {
        const profile = mkdtempSync(join(tmpdir(), 'quell-chromium-'));
        const args = [
            '--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync',
            '--user-data-dir=' + profile, '--remote-debugging-pipe', '--window-size=1024,768',
            // Pages reach the test's server by its address; every host name resolves to nothing,
            // so that no part of the browser talks to anything beyond this machine.
            '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1', '--no-pings', '--disable-domain-reliability',
            '--disable-client-side-phishing-detection', '--disable-features=Translate,OptimizationHints,MediaRouter',
        ];
        // The sandbox needs user namespaces that root may not use; ordinary users keep it.
        if (process.getuid && process.getuid() === 0) {
            args.push('--no-sandbox');
        }
        args.push('about:blank');
        const child = spawn(binary, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
        const browser = new Browser(child, profile);
        await browser.call('Target.setDiscoverTargets', { discover: true });
        return browser;
    }

    constructor(child, profile) {
        this.child = child;
        this.profile = profile;
        this.nextId = 1;
        this.pending = new Map();  // id -> { resolve, reject, timer }
        this.listeners = [];       // (method, params, sessionId) => void
        this.stderr = '';
        this.exited = false;
        let buffered = Buffer.alloc(0);
        child.stdio[4].on('data', (chunk) => {
            buffered = Buffer.concat([buffered, chunk]);
            let end;
            while ((end = buffered.indexOf(0)) >= 0) {
                const text = buffered.subarray(0, end).toString('utf8');
                buffered = buffered.subarray(end + 1);
                this.receive(JSON.parse(text));
            }
        });
        child.stderr.on('data', (chunk) => {
            // The last few kilobytes are enough to say why it failed.
            this.stderr = (this.stderr + chunk.toString('utf8')).slice(-8192);
        });
        child.on('exit', (code, signal) => {
            this.exited = true;
            for (const { reject, timer } of this.pending.values()) {
                clearTimeout(timer);
                reject(new Error('chromium exited (' + (signal || code) + '):\n' + this.stderr));
            }
            this.pending.clear();
        });
    }

    receive(message) {
        if (message.id !== undefined) {
            const waiting = this.pending.get(message.id);
            if (!waiting) {
                return;
            }
            this.pending.delete(message.id);
            clearTimeout(waiting.timer);
            if (message.error) {
                waiting.reject(new Error(waiting.method + ': ' + message.error.message));
            } else {
                waiting.resolve(message.result);
            }
            return;
        }
        for (const listener of this.listeners) {
            listener(message.method, message.params, message.sessionId);
        }
    }

    call(method, params = {}, sessionId = undefined) {
        if (this.exited) {
            return Promise.reject(new Error('chromium is not running:\n' + this.stderr));
        }
        const id = this.nextId++;
        const message = { id, method, params };
        if (sessionId) {
            message.sessionId = sessionId;
        }
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => {
                this.pending.delete(id);
                reject(new Error(method + ': no answer in ' + kCallTimeoutMs + ' ms'));
            }, kCallTimeoutMs);
            this.pending.set(id, { resolve, reject, timer, method });
            this.child.stdio[3].write(JSON.stringify(message) + '\0');
        });
    }

    // A new tab with the console collected from its start.
    async newPage() {
        const { targetId } = await this.call('Target.createTarget', { url: 'about:blank' });
        const { sessionId } = await this.call('Target.attachToTarget', { targetId, flatten: true });
        const page = new Page(this, sessionId, targetId);
        await page.call('Page.enable');
        await page.call('Runtime.enable');
        await page.call('Log.enable');
        return page;
    }

    async close() {
        if (!this.exited) {
            const gone = new Promise((resolve) => this.child.once('exit', resolve));
            this.call('Browser.close').catch(() => {});
            const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
            await gone;
            clearTimeout(timer);
        }
        rmSync(this.profile, { recursive: true, force: true });
    }
}

export class Page {
    constructor(browser, sessionId, targetId) {
        this.browser = browser;
        this.sessionId = sessionId;
        this.targetId = targetId;
        this.console = [];  // { level, text } of every console message, exception and log entry
        this.loaded = null;
        this.routes = [];   // { suffix, answer } of reroute()
        browser.listeners.push((method, params, session) => {
            if (session !== sessionId) {
                return;
            }
            if (method === 'Runtime.consoleAPICalled') {
                const text = params.args.map((arg) => arg.value !== undefined ? String(arg.value)
                                                                              : arg.description || arg.type).join(' ');
                this.console.push({ level: params.type === 'assert' ? 'error' : params.type, text });
            } else if (method === 'Runtime.exceptionThrown') {
                const details = params.exceptionDetails;
                this.console.push({ level: 'error', text: (details.exception && details.exception.description) ||
                                                          details.text });
            } else if (method === 'Log.entryAdded') {
                this.console.push({ level: params.entry.level, text: params.entry.text + ' ' + (params.entry.url || '') });
            } else if (method === 'Page.loadEventFired' && this.loaded) {
                this.loaded();
            } else if (method === 'Fetch.requestPaused') {
                this.answerRequest(params).catch((error) => this.console.push({ level: 'error', text: error.message }));
            }
        });
    }

    call(method, params = {}) {
        return this.browser.call(method, params, this.sessionId);
    }

    // From the next request on, a URL ending in `suffix` is answered as `answer` says: { file: name }
    // fetches that file of the same folder instead, { status: code } gives an empty answer with it.
    async reroute(suffix, answer) {
        this.routes.push({ suffix, answer });
        await this.call('Fetch.enable', { patterns: this.routes.map((route) => ({ urlPattern: '*' + route.suffix })) });
    }

    async answerRequest({ requestId, request }) {
        const route = this.routes.find((entry) => request.url.endsWith(entry.suffix));
        if (!route) {
            await this.call('Fetch.continueRequest', { requestId });
        } else if (route.answer.file) {
            await this.call('Fetch.continueRequest', { requestId, url: new URL(route.answer.file, request.url).href });
        } else {
            await this.call('Fetch.fulfillRequest', { requestId, responseCode: route.answer.status, body: '' });
        }
    }

    async close() {
        await this.browser.call('Target.closeTarget', { targetId: this.targetId });
    }

    errors() {
        return this.console.filter((entry) => entry.level === 'error');
    }

    async goto(url) {
        const loaded = new Promise((resolve) => { this.loaded = resolve; });
        const answer = await this.call('Page.navigate', { url });
        if (answer.errorText) {
            throw new Error('cannot open ' + url + ': ' + answer.errorText);
        }
        await loaded;
    }

    // A script run in every document of this tab before the page's own, from the next navigation on.
    async addInitScript(source) {
        await this.call('Page.addScriptToEvaluateOnNewDocument', { source });
    }

    // The value of a script expression (promises awaited); a thrown error becomes ours.
    async evaluate(expression) {
        const answer = await this.call('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
        if (answer.exceptionDetails) {
            throw new Error('in the page: ' + ((answer.exceptionDetails.exception &&
                                                 answer.exceptionDetails.exception.description) ||
                                                answer.exceptionDetails.text));
        }
        return answer.result.value;
    }

    // Waits until the expression is true; throws after timeoutMs, saying what it waited for.
    async waitFor(expression, timeoutMs, pollMs = 250) {
        const deadline = Date.now() + timeoutMs;
        for (;;) {
            if (await this.evaluate(expression)) {
                return;
            }
            if (Date.now() > deadline) {
                throw new Error('waited ' + timeoutMs + ' ms for ' + expression);
            }
            await new Promise((resolve) => setTimeout(resolve, pollMs));
        }
    }

    // A left click at page coordinates, as the viewer's own (the browser counts it as a gesture).
    async click(x, y) {
        await this.call('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
        await this.call('Input.dispatchMouseEvent', { type: 'mousePressed', x, y, button: 'left', clickCount: 1 });
        await this.call('Input.dispatchMouseEvent', { type: 'mouseReleased', x, y, button: 'left', clickCount: 1 });
    }

    // modifiers: the keys held, as the protocol counts them (Alt 1, Ctrl 2, Meta 4, Shift 8).
    async key(key, code, keyCode, modifiers = 0) {
        const base = { key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode, modifiers };
        await this.call('Input.dispatchKeyEvent', Object.assign({ type: 'rawKeyDown' }, base));
        await this.call('Input.dispatchKeyEvent', Object.assign({ type: 'keyUp' }, base));
    }

    // A PNG of the viewport, as bytes.
    async screenshot() {
        const { data } = await this.call('Page.captureScreenshot', { format: 'png' });
        return Buffer.from(data, 'base64');
    }
}
