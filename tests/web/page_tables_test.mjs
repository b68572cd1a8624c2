// The page's key translation (platform/web/keys.js) and rectangle maths (web/scaling.js) held to the
// cases the desktop's tests read: tests/keys/keys.txt and tests/platform/scaling_cases.txt.
//   node page_tables_test.mjs SOURCE-DIR
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import vm from 'node:vm';

const root = process.argv[2];
let failures = 0;
function check(condition, what) {
    if (!condition) {
        console.error('FAIL: ' + what);
        failures++;
    }
}

// The rows of a table file: its lines without comments, split by `separator`, trimmed.
function rows(path, separator) {
    return readFileSync(join(root, path), 'utf8').split('\n')
        .filter((line) => line.trim() !== '' && !line.startsWith('#'))
        .map((line) => line.split(separator).map((field) => field.trim()).filter((field) => field !== ''));
}

// The key codes platform/window.h names.
const codes = {};
for (const match of readFileSync(join(root, 'platform/window.h'), 'utf8')
    .matchAll(/constexpr int32_t (kKey\w+) = (\d+|kKeyF1 \+ \d+);/g)) {
    const value = match[2];
    codes[match[1]] = value.startsWith('kKeyF1') ? codes.kKeyF1 + Number(value.split('+')[1]) : Number(value);
}
const codeOf = (name) => (/^'.'$/.test(name) ? name.charCodeAt(1) : codes[name]);

const keySandbox = { Module: {} };
vm.runInNewContext(readFileSync(join(root, 'platform/web/keys.js'), 'utf8'), keySandbox);
const keyOf = keySandbox.Module.quellKeyOf;
const bits = { shift: 1, ctrl: 2, alt: 4, meta: 8 };
const keyRows = rows('tests/keys/keys.txt', '|');
check(keyRows.length >= 20, 'keys.txt has ' + keyRows.length + ' cases');
for (const [what, , domKey, held, code] of keyRows) {
    const names = held === '-' ? [] : held.split('+');
    const event = {
        key: domKey === '(space)' ? ' ' : domKey,
        shiftKey: names.includes('shift'), ctrlKey: names.includes('ctrl'),
        altKey: names.includes('alt'), metaKey: names.includes('meta'),
    };
    const got = keyOf(event);
    const modifiers = names.reduce((sum, name) => sum | bits[name], 0);
    check(codeOf(code) !== undefined, what + ': window.h has no ' + code);
    check(got.code === codeOf(code), what + ': code ' + got.code + ', not ' + code + ' (' + codeOf(code) + ')');
    check(got.modifiers === modifiers, what + ': modifiers ' + got.modifiers + ', not ' + modifiers);
}

const scalingSandbox = {};
vm.runInNewContext(readFileSync(join(root, 'web/scaling.js'), 'utf8'), scalingSandbox);
const scalingRows = rows('tests/platform/scaling_cases.txt', /\s+/);
check(scalingRows.length >= 18, 'scaling_cases.txt has ' + scalingRows.length + ' cases');
for (const [scaling, ...numbers] of scalingRows) {
    const [width, height, scale, x, y, w, h, filtered] = numbers.map(Number);
    const got = scalingSandbox.quellPictureArea(scaling, width, height);
    const expected = { scale, x, y, width: w, height: h, filtered: filtered === 1 };
    check(JSON.stringify(got) === JSON.stringify(expected),
          scaling + ' ' + width + ' x ' + height + ': ' + JSON.stringify(got) + ', not ' + JSON.stringify(expected));
}

console.log('page tables: ' + keyRows.length + ' keys, ' + scalingRows.length + ' scalings, ' + failures + ' failures');
process.exit(failures === 0 ? 0 : 1);
