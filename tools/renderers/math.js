'use strict';
// The TeX math helper: reads one JSON request a line on stdin and answers one
// JSON line on stdout. Every TeX package is configured here at start; there is
// no loader, so a formula can't make it read a file or fetch anything.
//   node math.js MODULES_FOLDER
// Request: {"id": 1, "tex": "x^2", "display": false, "color": "#rrggbb", "svg": true}
// Answer:  {"id": 1, "width": w, "height": h, "depth": d, "svg": "<svg …>"}
//          (ems; "svg" only when asked) or {"id": 1, "error": "TeX error at N: …"}

const path = require('path');
const readline = require('readline');

const modules = process.argv[2];
const mj = (file) => require(path.join(modules, 'mathjax-full', 'js', file));

const { mathjax } = mj('mathjax.js');
const { TeX } = mj('input/tex.js');
const { SVG } = mj('output/svg.js');
const { liteAdaptor } = mj('adaptors/liteAdaptor.js');
const { RegisterHTMLHandler } = mj('handlers/html.js');
const { AllPackages } = mj('input/tex/AllPackages.js');
const { default: NewcommandUtil } = mj('input/tex/newcommand/NewcommandUtil.js');
const { NEW_OPS: AMS_NEW_OPS } = mj('input/tex/ams/AmsMethods.js');
const { PAIREDDELIMS: PAIRED_DELIMITERS } = mj('input/tex/mathtools/MathtoolsConfiguration.js');

// Left out: the ones that would hide errors (a broken formula must say why)
// and the one that writes links, classes and styles into the output.
const LEFT_OUT = new Set(['noerrors', 'noundefined', 'html', 'require', 'autoload']);
const packages = AllPackages.filter((name) => !LEFT_OUT.has(name));

const adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);
// Macros come from notes and from plugins: a definition that calls itself,
// or one that doubles at each step, fails at these bounds on the number of
// expansions and on the size of the text they make, not at the time-out.
// Named here so they hold whatever the package defaults become; no package
// given lets a formula change options (setoptions isn't among them).
const tex = new TeX({
    packages,
    maxMacros: 1000,
    maxBuffer: 5 * 1024,
    formatError: (_jax, error) => {
        throw error;
    },
});
// fontCache "none": every glyph is a path of its own, no <use> of shared defs.
const svg = new SVG({ fontCache: 'none' });
const doc = mathjax.document('', { InputJax: tex, OutputJax: svg });

const UNITS_PER_EM = 16;
const PADDING = 1;
const STROKE = 1.5;

function round(v) {
    return Math.round(v * 1000) / 1000;
}

// One helper draws every formula of every note, and TeX keeps what a formula
// defines (\def, \newcommand, \let, \newenvironment, \DeclareMathOperator,
// \DeclarePairedDelimiter) and the labels it sets for the formulas after it.
// A formula is drawn from its own text alone: the macros a note or a plugin
// gives come with each request, so one note's definitions never reach
// another's formulas, and a label used in two notes is no "multiply defined"
// error.
const DEFINED = [
    NewcommandUtil.NEW_COMMAND,
    NewcommandUtil.NEW_ENVIRONMENT,
    NewcommandUtil.NEW_DELIMITER,
    AMS_NEW_OPS,
    PAIRED_DELIMITERS,
];
function forget() {
    for (const name of DEFINED) {
        const map = tex.parseOptions.handlers.retrieve(name);
        if (map && map.map instanceof Map) map.map.clear();
    }
    tex.reset();
}

function typeset(request) {
    forget();
    const node = doc.convert(String(request.tex), { display: !!request.display, em: UNITS_PER_EM, ex: 8, containerWidth: 1280 });
    const inner = adaptor.firstChild(node);
    const box = String(adaptor.getAttribute(inner, 'viewBox')).trim().split(/\s+/).map(Number);
    if (box.length !== 4 || box.some((v) => !Number.isFinite(v))) throw new Error("This formula can't be drawn");
    // MathJax's view box is in thousandths of an em, its top edge the height
    // above the baseline.
    const answer = { id: request.id, width: box[2] / 1000, height: -box[1] / 1000, depth: (box[3] + box[1]) / 1000 };
    if (!request.svg) return answer;
    const color = /^#[0-9a-f]{6}$/i.test(String(request.color)) ? request.color : '#000000';
    const pad = (PADDING * 1000) / UNITS_PER_EM;
    const view = [box[0] - pad, box[1] - pad, box[2] + 2 * pad, box[3] + 2 * pad].map(round).join(' ');
    const w = round((box[2] / 1000) * UNITS_PER_EM + 2 * PADDING);
    const h = round((box[3] / 1000) * UNITS_PER_EM + 2 * PADDING);
    let body = '';
    for (const child of adaptor.childNodes(inner)) body += adaptor.outerHTML(child);
    body = body.replace(/currentColor/g, color);
    // Rules and lines are stroked at 1.5 output units; glyph outlines fill.
    const stroke = round((STROKE * 1000) / UNITS_PER_EM);
    answer.svg = `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="${w}" height="${h}" viewBox="${view}" fill="${color}" stroke="${color}" stroke-width="${stroke}">${body}</svg>`;
    return answer;
}

function message(error) {
    const text = error && error.message !== undefined ? String(error.message) : String(error);
    return `TeX error at 0: ${text}`;
}

const input = readline.createInterface({ input: process.stdin, terminal: false });
input.on('line', (line) => {
    let request;
    try {
        request = JSON.parse(line);
    } catch (_error) {
        process.stdout.write(JSON.stringify({ id: null, error: 'TeX error at 0: unreadable request' }) + '\n');
        return;
    }
    let answer;
    try {
        answer = typeset(request);
    } catch (error) {
        answer = { id: request.id, error: message(error) };
    }
    process.stdout.write(JSON.stringify(answer) + '\n');
});
input.on('close', () => process.exit(0));
