'use strict';
// The Typst helper: compiles one block a request with the Typst compiler
// and answers its SVG or its diagnostics. The block is one file in memory in
// an empty workspace folder made for this helper; the fonts come as file
// bytes and a compiler is made anew only when their generation changes. The
// application starts it with the sealed world preloaded: no date, no network,
// and package folders that are the empty workspace.
//   node typst.js MODULES_FOLDER WORKSPACE_FOLDER
// Request: {"id": 1, "generation": 3, "source": "…"}, with "fonts": ["base64", …]
//          when the helper asked for them
// Answer:  {"id": 1, "svg": "<svg …>"}
//          or {"id": 1, "diagnostics": [{"message": "…", "line": 0-based or null}]}
//          or {"id": 1, "fonts_wanted": true} (resend with the fonts)

const path = require('path');
const readline = require('readline');

const [modules, workspace] = process.argv.slice(2);
const { NodeCompiler } = require(path.join(modules, '@myriaddreamin', 'typst-ts-node-compiler'));

const MAIN = path.join(workspace, 'main.typ');
// Memoised results not used in this many compilations are dropped.
const KEEP = 30;

let compiler = null;
let generation = null;

// The workspace's path is this machine's, not the note's: a message names
// what the block asked for without it.
function withoutWorkspace(text) {
    return String(text).split(workspace + path.sep).join('').split(workspace).join('');
}

function diagnosticsOf(error) {
    if (!error) return [];
    let list = [];
    try {
        list = compiler.fetchDiagnostics(error);
    } catch (_error) {
        list = error.shortDiagnostics || [];
    }
    const out = [];
    for (const d of list) {
        if (d.severity !== undefined && d.severity !== 1 && d.severity !== 'error') continue;
        const inMain = d.path === MAIN;
        const line = inMain && d.range && d.range.start ? d.range.start.line : null;
        out.push({ message: withoutWorkspace(d.message), line });
    }
    return out;
}

function compile(request) {
    if (Array.isArray(request.fonts)) {
        const blobs = request.fonts.map((text) => Buffer.from(String(text), 'base64'));
        compiler = NodeCompiler.create({ workspace, fontArgs: [{ fontBlobs: blobs }] });
        generation = request.generation;
    }
    if (!compiler || generation !== request.generation) return { fonts_wanted: true };
    if (request.source === undefined) return { ok: true };
    const source = String(request.source);
    compiler.addSource(MAIN, source);
    let result;
    try {
        result = compiler.compile({ mainFilePath: MAIN });
    } finally {
        compiler.evictCache(KEEP);
    }
    const doc = result.result;
    if (!doc || result.hasError()) {
        return { diagnostics: diagnosticsOf(result.takeDiagnostics() || result.takeError()) };
    }
    return { svg: compiler.plainSvg(doc) };
}

const input = readline.createInterface({ input: process.stdin, terminal: false });
input.on('line', (line) => {
    let request;
    try {
        request = JSON.parse(line);
    } catch (_error) {
        process.stdout.write(JSON.stringify({ id: null, diagnostics: [] }) + '\n');
        return;
    }
    let answer;
    try {
        answer = compile(request);
    } catch (error) {
        answer = { diagnostics: [{ message: withoutWorkspace((error && error.message) || error), line: null }] };
    }
    answer.id = request.id;
    process.stdout.write(JSON.stringify(answer) + '\n');
});
input.on('close', () => process.exit(0));
